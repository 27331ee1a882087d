/*
 * Exercises service recording in-process, with MainWindow and mock connections. The record button,
 * its status label and its settings menu are found by object name, and results are checked in the
 * store and in the pcapng files written. initTestCase points user-scope INI settings at a private
 * temporary folder, and init empties that store before each test. The helpers list recordings by
 * name and collect the bytes sent into one file. The last test instead launches the program binary
 * with its config folder set through the environment.
 */
#include "AbstractConnection.h"
#include "AbstractService.h"
#include "MainWindow.h"
#include "MockConnection.h"
#include "Modem.h"
#include "PcapngReader.h"
#include "ServiceWidget.h"

#include <QDir>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QSpinBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

// Only regular files ending in .pcapng, sorted by name; a folder that does not exist yields an
// empty list, which the polls below treat as "not yet".
QStringList recordings(const QString& folder)
{
    return QDir(folder).entryList({ "*.pcapng" }, QDir::Files, QDir::Name);
}

// The bytes the host wrote, as one file holds them.
QByteArray sentIn(const QString& path)
{
    // A file that cannot be opened returns its error text in angle brackets, so a comparison fails
    // with the reason visible instead of passing on empty bytes.
    PcapngReader reader(path);
    if (reader.open() != PcapngReader::Status::Ok)
        return "<" + reader.errorText().toUtf8() + ">";
    QByteArray sent;
    PcapngReader::Record record;
    // Reads until next() stops returning Ok and keeps only records of the Sent kind, appended in
    // file order, so received traffic never enters the result.
    while (reader.next(record) == PcapngReader::Status::Ok)
        if (record.kind == PcapngReader::Record::Kind::Sent)
            sent += record.bytes;
    return sent;
}

} // namespace

// The record button of the service window, its settings, profiles and the
// command line, with the test plug-ins and a store of the test's own.
class ServicesRecordingTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;

    // Resolves to the temporary folder only after initTestCase has called setPath; it is built
    // fresh on every call.
    static QSettings store() { return QSettings(QSettings::IniFormat, QSettings::UserScope, "Halvane", "T4R OXA"); }
    static ServiceWidget* widgetOf(QMdiSubWindow* window) { return qobject_cast<ServiceWidget*>(window->widget()); }
    static QToolButton* recordButton(QMdiSubWindow* window)
    {
        return window->findChild<QToolButton*>("recordToolButton");
    }
    static QString statusLine(QMdiSubWindow* window)
    {
        return window->findChild<QLabel*>("statusBarLabel")->text();
    }
    static MockConnection* mockOf(QMdiSubWindow* window)
    {
        // Null when the service's connection is not a MockConnection, so only services opened on
        // "mock" may use it.
        return qobject_cast<MockConnection*>(widgetOf(window)->service()->modem->connection());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // Both calls must precede any MainWindow so the program reads and writes this private
        // store and never the user's own.
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    }

    void init()
    {
        QSettings s = store();
        // Each test starts from an empty store that holds only the config version.
        s.clear();
        s.setValue("config_version", "1.1");
    }

    // The button records the link into the chosen folder and says where; a
    // folder that cannot be made releases the button and says why, and the
    // link goes on.
    void buttonRecordsOrSaysWhyNot_data()
    {
        QTest::addColumn<bool>("usable");
        QTest::newRow("usable folder") << true;
        // A folder below a regular file can never be created, because one of its parents is a
        // file.
        QTest::newRow("folder under a regular file") << false;
    }
    void buttonRecordsOrSaysWhyNot()
    {
        QFETCH(bool, usable);
        // The empty file is what makes the unusable folder path fail.
        QTemporaryDir files;
        QFile regular(files.filePath("file"));
        QVERIFY(regular.open(QIODevice::WriteOnly));
        regular.close();
        const QString folder = usable ? files.filePath("recordings") : regular.fileName() + "/recordings";
        // Set before the window exists so the service reads this folder when recording starts.
        store().setValue("recording/folder", folder);

        MainWindow w;
        QMdiSubWindow* window = w.createService(w.findService("Fake service"), "mock", "bench");
        QVERIFY(window);
        QToolButton* button = recordButton(window);
        QVERIFY(button);
        QVERIFY(!button->isChecked());
        button->click();
        if (!usable) {
            // Polled, since the button may be released only after the failed attempt has been
            // handled.
            QTRY_VERIFY(!button->isChecked());
            QVERIFY2(statusLine(window).startsWith("Recording stopped: cannot make the folder "),
                     qPrintable(statusLine(window)));
            QVERIFY(!widgetOf(window)->isRecording());
            // The link still writes, and returns 2 for the two bytes, after recording failed.
            QCOMPARE(mockOf(window)->write("AT"), qint64(2));
            return;
        }
        QVERIFY(widgetOf(window)->isRecording());
        // The file may appear only after the click is handled.
        QTRY_COMPARE(recordings(folder).size(), 1);
        // value(0, "none") keeps an empty list from indexing out of range.
        const QString path = QDir(folder).filePath(recordings(folder).value(0, "none"));
        QCOMPARE(statusLine(window), "Recording to " + QDir::toNativeSeparators(path));
        QCOMPARE(mockOf(window)->write("hello"), qint64(5));
        button->click();
        QCOMPARE(statusLine(window), QString("Recording ended"));
        // "hello" must be the last bytes sent; after "later" is written it must still be last,
        // showing the stopped recording took nothing more.
        QVERIFY(sentIn(path).endsWith("hello"));
        // Off means off: later traffic stays out of the file.
        mockOf(window)->write("later");
        QVERIFY(sentIn(path).endsWith("hello"));
    }

    // The button's state is kept with each service of a profile and comes
    // back with it.
    void profileKeepsTheButton()
    {
        QTemporaryDir files;
        store().setValue("recording/folder", files.path());
        MainWindow w;
        QMdiSubWindow* recorded = w.createService(w.findService("Fake service"), "mock", "one");
        QMdiSubWindow* plain = w.createService(w.findService("Fake service"), "mock", "two");
        QVERIFY(recorded && plain);
        recordButton(recorded)->click();
        w.saveProfile("p");
        // The record flag is stored per entry: entry 1 is the recorded service and entry 2 the
        // plain one.
        QCOMPARE(store().value("p/services/1/record").toBool(), true);
        QCOMPARE(store().value("p/services/2/record").toBool(), false);

        // Loading replaces the open windows, so two windows remain, not four, and recording
        // resumes only on the first.
        w.loadProfile("p");
        const QList<QMdiSubWindow*> windows = w.findChild<QMdiArea*>("mdiArea")->subWindowList(QMdiArea::CreationOrder);
        QCOMPARE(windows.size(), 2);
        QCOMPARE(widgetOf(windows.at(0))->service()->modem->connection()->address(), QString("one"));
        QVERIFY(widgetOf(windows.at(0))->isRecording());
        QVERIFY(!widgetOf(windows.at(1))->isRecording());
    }

    // The settings dialog behind the button's menu keeps folder and size.
    void settingsDialogSavesFolderAndSize()
    {
        MainWindow w;
        QMdiSubWindow* window = w.createService(w.findService("Fake service"), "mock", "bench");
        QVERIFY(window);
        // The settings action is taken to be the first entry of the button's menu.
        QAction* settings = recordButton(window)->menu()->actions().value(0);
        QVERIFY(settings);
        // Queued with zero delay so it runs inside the modal dialog's event loop that trigger()
        // starts; called directly, trigger() would block with nobody to answer.
        QTimer::singleShot(0, [&] {
            QDialog* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->findChild<QLineEdit*>("folderLineEdit")->setText(dir.filePath("chosen"));
            dialog->findChild<QSpinBox*>("sizeSpinBox")->setValue(7);
            dialog->accept();
        });
        settings->trigger();
        // Accepting the dialog writes both values straight to the store.
        QCOMPARE(store().value("recording/folder").toString(), dir.filePath("chosen"));
        QCOMPARE(store().value("recording/maxMegabytes").toInt(), 7);
    }

    // `--record=DIR` records every link of the program, here the one its
    // last layout brings back, into DIR.
    void commandLineRecordsEveryLink()
    {
        QTemporaryDir config;
        {
            // Written where the child process looks once XDG_CONFIG_HOME points at this folder,
            // holding one mock service as the last layout.
            QSettings s(config.filePath("Halvane/T4R OXA.conf"), QSettings::IniFormat);
            s.setValue("config_version", "1.1");
            s.setValue("__last_layout/services/1/name", "Fake service");
            s.setValue("__last_layout/services/1/interface", "mock");
            s.setValue("__last_layout/services/1/address", "bench");
            s.setValue("__last_layout/services/size", 1);
        }
        const QString folder = config.filePath("recorded");
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", config.path());
        program.setProcessEnvironment(env);
        // The program binary is expected next to the test executable.
        program.start(QCoreApplication::applicationDirPath() + "/oxadesk", { "--record=" + folder });
        QVERIFY(program.waitForStarted());
        // The file appears only after the restored service has opened its link and started
        // recording.
        QTRY_COMPARE_WITH_TIMEOUT(recordings(folder).size(), 1, 10000);
        // The file name begins with the interface and the address, here "mock" and "bench".
        QVERIFY2(recordings(folder).first().startsWith("mock-bench-"), qPrintable(recordings(folder).first()));
        program.terminate();
        QVERIFY(program.waitForFinished(5000));
    }
};

QTEST_MAIN(ServicesRecordingTest)
#include "tst_services_recording.moc"
