/*
 * Qt Test cases for the configurator's form with no modem: field display, page switching, and
 * loading and saving configuration files through file dialogs that FileDialogAnswer fills in. HOME
 * points at a temporary folder before the prototype is made, and the test files are written to a
 * second temporary folder. Each case builds a fresh Configurator, usually loads fullFile() first
 * to enable the controls, then checks the shown values, the status and error spies, and what the
 * next dialog preselects. The failure cases use a pipe, a symlink, a huge file and a lowered
 * file-size limit.
 */
#include "Configurator.h"
#include "FileDialogAnswer.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

// The configurator's form without a modem: what a value looks like in its
// field, page switching, and configuration files through the file dialogs.
class ParamdeskFormTest : public QObject
{
    Q_OBJECT

private:
    // Becomes HOME, so the prototype's configuration folder is made inside it and goes away with
    // it.
    QTemporaryDir home;
    // Holds the configuration files the cases write and the dialogs pick.
    QTemporaryDir files;
    // The load dialog must open here, and a cancelled save must leave it with no files.
    QString configFolder;

    // What a parameter field shows, as text.
    static QString shown(QWidget* field)
    {
        // A spin box gives its value, and a combo box gives its index rather than the item text.
        if (auto* spinBox = qobject_cast<QSpinBox*>(field))
            return QString::number(spinBox->value());
        if (auto* comboBox = qobject_cast<QComboBox*>(field))
            return QString::number(comboBox->currentIndex());
        if (auto* lineEdit = qobject_cast<QLineEdit*>(field))
            return lineEdit->text();
        // Any other field is taken to be a QLabel, such as the read-only dropCounterLabel.
        return qobject_cast<QLabel*>(field)->text();
    }

    QString writeFile(const QString& name, const QByteArray& content) const
    {
        const QString path = files.filePath(name);
        QFile file(path);
        // Only warns, so a failed write shows up later as a mismatched field or error text.
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            qWarning("cannot write %s", qPrintable(path));
        return path;
    }

    static QByteArray readFile(const QString& path)
    {
        QFile file(path);
        // Text mode turns "\r\n" into "\n", and an unreadable file gives empty bytes, so a missing
        // file compares as empty.
        return file.open(QIODevice::ReadOnly | QIODevice::Text) ? file.readAll() : QByteArray();
    }

    // Opens the file dialog with `button` and answers it with `path` (empty: cancel).
    static void answerDialog(const Configurator& configurator, const char* button, const QString& path,
                             FileDialogAnswer** seen = nullptr)
    {
        // Made before the click, so its timer is already polling when the click opens the modal
        // dialog.
        auto* answer = new FileDialogAnswer(path);
        configurator.click(button);
        // `answered` is set only when the timer found a modal QFileDialog, so false means the
        // button opened none.
        QVERIFY2(answer->answered, "no file dialog opened");
        // With `seen`, the caller gets the answer, reads what the dialog offered, and deletes it.
        if (seen)
            *seen = answer;
        else
            delete answer;
    }

    static bool controlsEnabled(const Configurator& configurator)
    {
        // These five controls start disabled and are enabled only once a configuration has been
        // taken.
        for (const char* name : { "treeWidget", "stackedWidget", "uploadButton", "storeSettingsButton",
                                  "saveConfigurationButton" }) {
            if (!configurator.widget<QWidget>(name)->isEnabled())
                return false;
        }
        return true;
    }

    static const QByteArray& fullFile()
    {
        // Fourteen lines, one per writable key; AL = 4 is the value that unusableFilesAreReported
        // expects to survive a failed action.
        static const QByteArray text = "L = 2\nG = 1\nC = 3\nAR = 9\nAL = 4\nZC = 7\nZP = 300\nRC = 12\nRT = 4000\n"
                                       "ZL = 2048\nM = 2\nZI = 120\nZH = 30\nCA = 1480\n";
        return text;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid() && files.isValid());
        // The prototype prepares its folder under the home folder when it is made.
        qputenv("HOME", home.path().toLocal8Bit());
        configFolder = home.path() + "/T4R-OXA/Configs";
        // Absent before and present after prototype() proves that the prototype made the folder.
        QVERIFY(!QDir(configFolder).exists());
        AbstractService* prototype = Configurator::prototype();
        QVERIFY2(prototype, "libparamdesk.so is not in the services folder");
        QVERIFY(QDir(configFolder).exists());
        QCOMPARE(prototype->name, QString("Modem configurator"));
        QVERIFY(!prototype->subService);
        QVERIFY(!prototype->supportsTracking());
    }

    // A fresh form allows only download and load, and shows page 0 (Status).
    void startsWithOnlyDownloadAndLoad()
    {
        Configurator configurator;
        QVERIFY(configurator.service->isEnabled());
        QVERIFY(configurator.widget<QWidget>("downloadButton")->isEnabled());
        QVERIFY(configurator.widget<QWidget>("loadConfigurationButton")->isEnabled());
        for (const char* name : { "treeWidget", "stackedWidget", "uploadButton", "storeSettingsButton",
                                  "saveConfigurationButton" })
            QVERIFY2(!configurator.widget<QWidget>(name)->isEnabled(), name);
        QCOMPARE(configurator.widget<QStackedWidget>("stackedWidget")->currentIndex(), 0);
    }

    void treeItemShowsItsPage_data()
    {
        // Each row maps a tree item's text to the stacked page it shows; that page's group box
        // carries the same title.
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("page");
        QTest::newRow("Status") << "Status" << 0;
        QTest::newRow("Acoustic connection") << "Acoustic connection" << 1;
        QTest::newRow("Regime control") << "Regime control" << 2;
        QTest::newRow("Data control") << "Data control" << 3;
    }

    void treeItemShowsItsPage()
    {
        QFETCH(QString, item);
        QFETCH(int, page);
        Configurator configurator;
        // The tree stays disabled until a configuration is loaded, so the full file is loaded
        // first.
        answerDialog(configurator, "loadConfigurationButton", writeFile("page.t4r", fullFile()));
        auto* tree = configurator.widget<QTreeWidget>("treeWidget");
        auto* stack = configurator.widget<QStackedWidget>("stackedWidget");
        // Shown and exposed so that visualItemRect and the mouse click use real geometry.
        configurator.service->show();
        QVERIFY(QTest::qWaitForWindowExposed(configurator.service.get()));
        // Away from the page first, so that every row shows a change.
        stack->setCurrentIndex(page == 0 ? 1 : 0);
        const QList<QTreeWidgetItem*> found = tree->findItems(item, Qt::MatchExactly);
        QCOMPARE(found.size(), 1);
        // Clicks the centre of the item as a user would, instead of setting the current item.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(found.first()).center());
        QCOMPARE(stack->currentIndex(), page);
        QCOMPARE(stack->currentWidget()->findChild<QGroupBox*>()->title(), item);
    }

    // Each file is loaded into a fresh form; a row whose line is skipped
    // leaves the field as the form starts and the controls disabled. Whatever
    // the form does not show as the file says is named in one message.
    void loadedLineShowsInField_data()
    {
        // `taken` is whether the controls are enabled after the load. `report` is the text after
        // "Configuration was loaded with changes: ", and empty means a clean load.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("report");
        QTest::newRow("spaced") << QByteArray("AL = 3\n") << "localAddressSpinBox" << "3" << true << "";
        QTest::newRow("no spaces") << QByteArray("AL=3\n") << "localAddressSpinBox" << "3" << true << "";
        QTest::newRow("many spaces") << QByteArray("AL   =   3\n") << "localAddressSpinBox" << "3" << true << "";
        QTest::newRow("tabs") << QByteArray("AL\t=\t3\n") << "localAddressSpinBox" << "3" << true << "";
        QTest::newRow("windows line ends") << QByteArray("AL = 3\r\nAR = 5\r\n") << "remoteAddressSpinBox" << "5" << true << "";
        // The key keeps its leading space, so " AL" is unknown, nothing is taken, and the field
        // stays 0.
        QTest::newRow("leading space") << QByteArray(" AL = 3\n") << "localAddressSpinBox" << "0" << false
                                       << "\" AL\" is unknown";
        QTest::newRow("unknown key") << QByteArray("X = 1\n") << "localAddressSpinBox" << "0" << false << "\"X\" is unknown";
        // A file with nothing in it takes nothing but reports nothing either.
        QTest::newRow("empty line") << QByteArray("\n") << "localAddressSpinBox" << "0" << false << "";
        // The first line sets 2; the second has no "=" and is reported by its line number.
        QTest::newRow("no equals sign") << QByteArray("AL = 2\nAL 3\n") << "localAddressSpinBox" << "2" << true
                                        << "line 2 is no setting";
        // An empty value is not taken, so the pool size field stays empty and, with no other line,
        // the controls stay disabled.
        QTest::newRow("empty value") << QByteArray("ZL = \n") << "poolSizeLineEdit" << "" << false
                                     << "ZL has no value, left as it was";
        // 40 is above the spin box's range and shows as its maximum, 15.
        QTest::newRow("above range") << QByteArray("AL = 40\n") << "localAddressSpinBox" << "15" << true
                                     << "AL = 40 clamped to 15";
        QTest::newRow("below range") << QByteArray("ZC = 0\n") << "clusterSizeSpinBox" << "1" << true
                                     << "ZC = 0 clamped to 1";
        // A value that is not a number leaves the spin box showing 50, and the report says so.
        QTest::newRow("not a number") << QByteArray("ZP = fast\n") << "packetTimeSpinBox" << "50" << true
                                      << "ZP = fast is not a number, shows 50";
        // The "[*]" marker before the number is dropped; 3 is taken without a report.
        QTest::newRow("changed marker") << QByteArray("L = [*]3\n") << "sourceLevelSpinBox" << "3" << true << "";
        QTest::newRow("gain index") << QByteArray("G = 1\n") << "gainComboBox" << "1" << true << "";
        // Index 7 is past the combo box's items and comes down to the last index, 1.
        QTest::newRow("gain index beyond items") << QByteArray("G = 7\n") << "gainComboBox" << "1" << true
                                                 << "G = 7 clamped to 1";
        QTest::newRow("regime with name") << QByteArray("M = 2 (passive)\n") << "operationRegimeComboBox" << "2" << true << "";
        QTest::newRow("text field") << QByteArray("ZI = 600\n") << "idleTimeoutLineEdit" << "600" << true << "";
        // Only the first "=" splits, so the value is "a=b"; the text field shows it but reports it
        // as no number.
        QTest::newRow("value with equals sign") << QByteArray("ZH = a=b\n") << "holdTimeoutLineEdit" << "a=b" << true
                                                << "ZH = a=b is not a number";
        // A read-only key still shows in its label and counts as taken.
        QTest::newRow("read-only key") << QByteArray("ZD = 99\n") << "dropCounterLabel" << "99" << true << "";
        QTest::newRow("after a long line") << QByteArray(50000, 'x') + "\nAL = 3\n" << "localAddressSpinBox" << "3" << true
                                           << "line 1 is no setting";
        // Reports are joined with "; " in file order; ZC = 99 shows as the maximum, 31.
        QTest::newRow("several at once") << QByteArray("ZC = 99\nL = 7\nCA = abc\nFOO = 1\n") << "clusterSizeSpinBox"
                                         << "31" << true
                                         << "ZC = 99 clamped to 31; L = 7 clamped to 3; CA = abc is not a number; \"FOO\" is unknown";
    }

    void loadedLineShowsInField()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        QFETCH(bool, taken);
        QFETCH(QString, report);
        Configurator configurator;
        const QString path = writeFile("line.t4r", content);
        answerDialog(configurator, "loadConfigurationButton", path);
        QCOMPARE(shown(configurator.widget<QWidget>(qPrintable(field))), expected);
        QCOMPARE(controlsEnabled(configurator), taken);
        // A clean load gives exactly one success status and no error; a changed load gives one
        // error and no status.
        if (report.isEmpty()) {
            QCOMPARE(configurator.errors->count(), 0);
            QCOMPARE(configurator.statusTexts(), QStringList { "Configuration was successfully loaded" });
        } else {
            QCOMPARE(configurator.errors->count(), 1);
            QCOMPARE(configurator.lastError(), "Configuration was loaded with changes: " + report);
            QCOMPARE(configurator.statusTexts(), QStringList());
        }
    }

    void saveWritesEveryWritableSetting()
    {
        Configurator configurator;
        FileDialogAnswer* dialog = nullptr;
        answerDialog(configurator, "loadConfigurationButton", writeFile("all.t4r", fullFile()), &dialog);
        // Loading opens the configuration folder and asks for an existing file.
        QCOMPARE(dialog->acceptMode, QFileDialog::AcceptOpen);
        QCOMPARE(dialog->fileMode, QFileDialog::ExistingFile);
        QCOMPARE(dialog->directory, configFolder);
        QCOMPARE(dialog->nameFilters, (QStringList { "T4R configs (*.t4r)", "Any Files (*)" }));
        delete dialog;
        // Changed before saving, so the file must hold shown values, including a text value that
        // is not a number.
        configurator.widget<QSpinBox>("localAddressSpinBox")->setValue(7);
        configurator.widget<QLineEdit>("holdTimeoutLineEdit")->setText("a=b");

        // Without a suffix the dialog adds "t4r"; the dialog starts at the file last loaded.
        answerDialog(configurator, "saveConfigurationButton", files.filePath("saved"), &dialog);
        QCOMPARE(dialog->acceptMode, QFileDialog::AcceptSave);
        QCOMPARE(dialog->defaultSuffix, QString("t4r"));
        QCOMPARE(dialog->nameFilters, (QStringList { "T4R configs (*.t4r)", "Any Files (*)" }));
        QCOMPARE(dialog->preselected, QStringList { files.filePath("all.t4r") });
        delete dialog;
        QCOMPARE(configurator.statusTexts().last(), QString("Configuration was successfully saved"));
        QCOMPARE(configurator.errors->count(), 0);

        // SkipEmptyParts drops the empty piece after the last newline.
        const QStringList lines = QString::fromLatin1(readFile(files.filePath("saved.t4r"))).split('\n', Qt::SkipEmptyParts);
        // Fourteen writable keys; the read-only ZD is not saved.
        QCOMPARE(lines.size(), 14);
        QMap<QString, QString> saved;
        for (const QString& line : lines) {
            // Every line must be an upper-case key, " = " and a value.
            const QRegularExpressionMatch match = QRegularExpression("^([A-Z]+) = (.*)$").match(line);
            QVERIFY2(match.hasMatch(), qPrintable(line));
            saved.insert(match.captured(1), match.captured(2));
        }
        // QMap keys come out sorted, hence the alphabetical list.
        QCOMPARE(saved.keys(), (QStringList { "AL", "AR", "C", "CA", "G", "L", "M", "RC", "RT", "ZC", "ZH", "ZI", "ZL", "ZP" }));
        QCOMPARE(saved.value("AL"), QString("7"));
        QCOMPARE(saved.value("M"), QString("2"));
        QCOMPARE(saved.value("ZH"), QString("a=b"));

        // What was saved comes back as it was shown.
        Configurator other;
        // Loading the saved file into a new form must show the same values as the form that saved
        // it.
        answerDialog(other, "loadConfigurationButton", files.filePath("saved.t4r"));
        for (const char* name : { "localAddressSpinBox", "gainComboBox", "operationRegimeComboBox",
                                     "holdTimeoutLineEdit", "soundSpeedLineEdit", "retrainTimeoutSpinBox" })
            QCOMPARE(shown(other.widget<QWidget>(name)), shown(configurator.widget<QWidget>(name)));
    }

    void unusableFilesAreReported_data()
    {
        QTest::addColumn<QString>("button");
        // A path without a leading '/' is a name inside `files`. Load errors read "Cannot read
        // <path>: <reason>" and save errors "Cannot write file <path>: <reason>.".
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("error");
        // A folder that does not exist under `files`.
        const QString missing = QDir::cleanPath(files.path() + "/missing/cfg.t4r");
        QTest::newRow("load missing") << "loadConfigurationButton" << missing
                                      << "Cannot read " + missing + ": No such file or directory";
        QTest::newRow("load binary") << "loadConfigurationButton" << "binary.t4r"
                                     << "Cannot read " + files.filePath("binary.t4r") + ": the file is not a text file";
        // The file is grown to 100 MiB, well past the 65536-byte limit named in the message.
        QTest::newRow("load huge") << "loadConfigurationButton" << "huge.t4r"
                                   << "Cannot read " + files.filePath("huge.t4r")
                + ": the file is larger than 65536 bytes, too large for a configuration";
        // An absolute path, kept as it is, to a device that never ends.
        QTest::newRow("load endless device") << "loadConfigurationButton" << "/dev/zero"
                                             << "Cannot read /dev/zero: not a regular file";
        QTest::newRow("load pipe") << "loadConfigurationButton" << "pipe.t4r"
                                   << "Cannot read " + files.filePath("pipe.t4r") + ": not a regular file";
        QTest::newRow("save in missing folder") << "saveConfigurationButton" << missing
                                                << "Cannot write file " + missing + ": No such file or directory.";
        QTest::newRow("save over a pipe") << "saveConfigurationButton" << "pipe.t4r"
                                          << "Cannot write file " + files.filePath("pipe.t4r") + ": not a regular file.";
        QTest::newRow("save through a link to a pipe") << "saveConfigurationButton" << "link.t4r"
                                                       << "Cannot write file " + files.filePath("link.t4r") + ": not a regular file.";
    }

    void unusableFilesAreReported()
    {
        QFETCH(QString, button);
        QFETCH(QString, path);
        QFETCH(QString, error);
        QByteArray binary("AL = 3\n");
        binary.append('\0');
        // A valid first line followed by a NUL and non-text bytes.
        writeFile("binary.t4r", binary + "\x01\x02\xff\n");
        {
            QFile huge(files.filePath("huge.t4r"));
            // resize() extends the 7 written bytes to 100 MiB.
            QVERIFY(huge.open(QIODevice::WriteOnly) && huge.write("AL = 3\n") > 0 && huge.resize(100 * 1024 * 1024));
        }
        // Opening a pipe for reading waits for a writer that never comes;
        // saving would put a plain file in its place.
        QFile::remove(files.filePath("pipe.t4r"));
        // The old pipe is removed first because this runs once per data row and mkfifo fails on an
        // existing path.
        QCOMPARE(::mkfifo(QFile::encodeName(files.filePath("pipe.t4r")).constData(), 0600), 0);
        QFile::remove(files.filePath("link.t4r"));
        // A symlink to the pipe, for saving through a link.
        QVERIFY(QFile::link(files.filePath("pipe.t4r"), files.filePath("link.t4r")));
        if (!path.startsWith('/'))
            path = files.filePath(path);

        Configurator configurator;
        // A good load first, so the case can check that the failure keeps its field values and its
        // place as the last file.
        answerDialog(configurator, "loadConfigurationButton", writeFile("start.t4r", fullFile()));
        // Cleared so statusTexts() holds only what the failing action emits.
        configurator.statuses->clear();
        answerDialog(configurator, qPrintable(button), path);
        QCOMPARE(configurator.lastError(), error);
        QCOMPARE(configurator.statusTexts(), QStringList());
        // Still 4, the AL from fullFile().
        QCOMPARE(shown(configurator.widget<QWidget>("localAddressSpinBox")), QString("4"));
        // The next dialog starts where the last good file was.
        FileDialogAnswer* dialog = nullptr;
        // Cancelled at once; this dialog is opened only to see what it preselects.
        answerDialog(configurator, "loadConfigurationButton", QString(), &dialog);
        QCOMPARE(dialog->preselected, QStringList { files.filePath("start.t4r") });
        delete dialog;
    }

    // A write that fails part way (here the process may write no more than
    // a few bytes to any file) leaves the configuration that was there.
    void failedSaveKeepsTheOldFile()
    {
        const QString path = writeFile("kept.t4r", fullFile());
        Configurator configurator;
        answerDialog(configurator, "loadConfigurationButton", path);
        configurator.widget<QSpinBox>("localAddressSpinBox")->setValue(7);

        // `unlimited` holds the current limits so they can be put back after the save.
        rlimit unlimited {};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &unlimited), 0);
        rlimit small = unlimited;
        small.rlim_cur = 16;
        // Past the limit a write fails instead of ending the process.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit drops, to 16 bytes, far below the length of fullFile(), and it can
        // be raised again.
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        answerDialog(configurator, "saveConfigurationButton", path);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &unlimited), 0);
        // The earlier SIGXFSZ handler is put back once the limit is lifted.
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY2(configurator.lastError().startsWith("Cannot write file " + path + ": "),
                 qPrintable(configurator.lastError()));
        QCOMPARE(readFile(path), fullFile());
        // Hidden files count too, so nothing else starting with "kept" may be left beside the
        // file.
        QCOMPARE(QDir(files.path()).entryList({ "kept*" }, QDir::Files | QDir::Hidden), QStringList { "kept.t4r" });
    }

    void cancelledDialogsChangeNothing_data()
    {
        QTest::addColumn<QString>("button");
        // Cancelling either file dialog must leave the form, the files and the last-file memory as
        // they were.
        QTest::newRow("load") << "loadConfigurationButton";
        QTest::newRow("save") << "saveConfigurationButton";
    }

    void cancelledDialogsChangeNothing()
    {
        QFETCH(QString, button);
        Configurator configurator;
        answerDialog(configurator, "loadConfigurationButton", writeFile("cancel.t4r", fullFile()));
        // An unsaved change that a cancelled load must not overwrite.
        configurator.widget<QSpinBox>("localAddressSpinBox")->setValue(9);
        configurator.statuses->clear();
        const QByteArray before = readFile(files.filePath("cancel.t4r"));

        answerDialog(configurator, qPrintable(button), QString());
        QCOMPARE(configurator.statuses->count(), 0);
        QCOMPARE(configurator.errors->count(), 0);
        QCOMPARE(shown(configurator.widget<QWidget>("localAddressSpinBox")), QString("9"));
        QCOMPARE(readFile(files.filePath("cancel.t4r")), before);
        // A cancelled save writes nothing into the configuration folder either.
        QCOMPARE(QDir(configFolder).entryList(QDir::Files), QStringList());
        FileDialogAnswer* dialog = nullptr;
        answerDialog(configurator, "loadConfigurationButton", QString(), &dialog);
        // The next dialog still starts at the file loaded before the cancel.
        QCOMPARE(dialog->preselected, QStringList { files.filePath("cancel.t4r") });
        delete dialog;
    }
};

// Includes the QtWidgets headers, so QTEST_MAIN builds a QApplication, which the dialogs and
// widgets need.
QTEST_MAIN(ParamdeskFormTest)
#include "tst_paramdesk_form.moc"
