/*
 * Exercises the USBL tracking window by calling usblAvailableSlot directly and then reading back
 * its widgets, its plot curves and its log file. Each test gets a fresh temporary directory as
 * HOME and a new USBLTracking built after HOME is set, so the default log path lands under that
 * directory. The helpers find child widgets by object name and tell plot curves apart only by pen
 * colour: blue for history, red for the newest position, gray for the newest while the link is
 * down, black for the own modem, and PointColour for typed points. A German default locale stays
 * in force for the whole run, except while customPoint types its fields.
 */
#include "ClippedWidgets.h"
#include "MainService.h"
#include "MessageLog.h"
#include "Modem.h"
#include "PaintCounter.h"
#include "QuietLog.h"
#include "RecordingConnection.h"
#include "USBLTracking.h"
#include "USBLTrackingPlot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <qwt_plot_curve.h>

#include <limits>

namespace {
// A link whose address a test chooses.
class NamedConnection : public RecordingConnection
{
public:
    // Keeps the text that displayAddress will report, so a test can choose the link name that a
    // log file is named after.
    explicit NamedConnection(const QString& shown)
        : shown(shown)
    {
    }
    QString displayAddress() const override { return shown; }

private:
    const QString shown;
};

// Computed once when the program starts, in yyyy-MM-dd form, which is how the date appears in the
// expected log file names.
const QString Today = QDate::currentDate().toString(Qt::ISODate);
} // namespace

// The service fed fixes as its main service's modem delivers them, with its
// home folder in a temporary place: log file, fix line, controls.
class UsblTrackingTest : public QObject
{
    Q_OBJECT

private:
    // Held by pointer so that cleanup can delete the service first and the directory its log lives
    // in afterwards.
    QScopedPointer<QTemporaryDir> home;
    QScopedPointer<USBLTracking> service;

    // findChild searches the whole widget tree by object name; a missing widget stops the entire
    // run with qFatal rather than failing a single test with a null pointer.
    template <typename T>
    T* child(const char* name) const
    {
        T* widget = service->findChild<T*>(name);
        if (!widget)
            qFatal("no %s", name);
        return widget;
    }

    // The plot and the two log controls, looked up by object name on each call.
    USBLTrackingPlot* plot() const { return child<USBLTrackingPlot>("usblTrackingPlot"); }
    QCheckBox* logTo() const { return child<QCheckBox>("logToCheckBox"); }
    QLineEdit* logPath() const { return child<QLineEdit>("logToLineEdit"); }
    // The log a window without a main service proposes.
    QString defaultLog() const { return home->filePath("T4R-OXA/Logs/usbl-" + Today + ".log"); }
    // As read, whatever spaces keep its figures whole.
    QString readoutText() const { return child<QLabel>("readoutLabel")->text().replace(QChar::Nbsp, ' '); }
    // Reads the label that the plot's own pointLabel gives the i-th typed point.
    QString pointsName(int i) const { return plot()->pointLabel(i); }
    QVector<QPointF> userPoints() const { return dots(QColor(USBLTrackingPlot::PointColour)); }

    // value() turns missing entries into empty strings, so a list like { "5", "5" } leaves Z
    // empty. "pushButton" is the button that adds the typed point.
    void typePoint(const QStringList& fields) const
    {
        child<QLineEdit>("customPointXLineEdit")->setText(fields.value(0));
        child<QLineEdit>("customPointYLineEdit")->setText(fields.value(1));
        child<QLineEdit>("customPointZLineEdit")->setText(fields.value(2));
        child<QPushButton>("pushButton")->click();
    }

    // Concatenates the samples of every curve whose pen colour equals the given one exactly, in
    // the plot's item order; a colour that is not drawn gives an empty vector.
    QVector<QPointF> dots(const QColor& colour) const
    {
        QVector<QPointF> points;
        for (QwtPlotItem* item : plot()->itemList(QwtPlotItem::Rtti_PlotCurve)) {
            auto* curve = static_cast<QwtPlotCurve*>(item);
            if (curve->pen().color() == colour) {
                for (size_t i = 0; i < curve->dataSize(); ++i)
                    points << curve->sample(i);
            }
        }
        return points;
    }

    // Reads the file as Latin-1 and drops empty lines. A file that cannot be opened yields
    // "<missing>" instead of an empty list, so a test expecting no lines still fails when the log
    // was never created.
    static QStringList lines(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return { "<missing>" };
        return QString::fromLatin1(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    // Answers the folder dialog the browse button opens once it shows.
    static void answerFolderDialog(const QString& folder)
    {
        // click() on the browse button blocks inside the dialog's exec, so this re-arms itself
        // every 10 ms until a QFileDialog is the active modal widget. An empty folder stands for
        // Cancel and rejects the dialog; otherwise the directory is set before accepting, so that
        // it becomes the choice.
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(10, [folder] { answerFolderDialog(folder); });
            return;
        }
        if (folder.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->setDirectory(folder);
        static_cast<QDialog*>(dialog)->accept();
    }

private slots:
    // Because this setting lasts for the whole run, every fix-line expectation below uses '.',
    // while the readout expectations use ','.
    void initTestCase()
    {
        // Fix lines are read by other programs: never a decimal comma.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }

    // HOME has to be set before the service is constructed, because the service proposes its
    // default log path at construction; defaultLogFolderIsCreated reads that path without doing
    // anything first.
    void init()
    {
        home.reset(new QTemporaryDir);
        qputenv("HOME", home->path().toLocal8Bit());
        service.reset(new USBLTracking);
    }

    // Destroys the service before the temporary directory that holds its log files.
    void cleanup()
    {
        service.reset();
        home.reset();
    }

    // Keys 1234 and 1230 are fixed, and the coordinates are printed with six significant digits in
    // the shorter of plain or exponent notation, without trailing zeros. For example, 0.1234567
    // becomes 0.123457, 123456.7 becomes 123457, 1.5e-5 becomes 1.5e-05, 1234567 becomes
    // 1.23457e+06 and -40.0 becomes -40.
    void fixLineFormat_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<double>("z");
        QTest::addColumn<QString>("line");

        QTest::newRow("example") << 12.5 << -3.25 << -40.0 << "1234,1230,12.5,-3.25,-40";
        QTest::newRow("six significant digits")
            << 0.1234567 << 123456.7 << 1.5e-5 << "1234,1230,0.123457,123457,1.5e-05";
        QTest::newRow("scientific when shorter")
            << 1234567.0 << 1e6 << 100000.0 << "1234,1230,1.23457e+06,1e+06,100000";
        QTest::newRow("zeros") << 0.0 << -0.5 << 0.0 << "1234,1230,0,-0.5,0";
    }

    // Checking the box opens the default log, and a single slot call must write exactly one line
    // in '.' notation, even though the German locale is in force.
    void fixLineFormat()
    {
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(double, z);
        QFETCH(QString, line);

        logTo()->setChecked(true);
        service->usblAvailableSlot(1234, 1230, x, y, z);
        QCOMPARE(lines(defaultLog()), QStringList { line });
    }

    // Before any check the path field already proposes the default log, yet not even the T4R-OXA
    // folder exists. Checking the box creates folders and file and reports "Creating new dir:",
    // and while logging runs the path field and the browse button are disabled.
    void defaultLogFolderIsCreated()
    {
        QCOMPARE(logPath()->text(), QDir::toNativeSeparators(defaultLog()));
        QVERIFY(!QFileInfo::exists(home->filePath("T4R-OXA")));
        // Created just before the box is checked, so that the folder-creation message is among the
        // messages it captures.
        MessageLog log;
        logTo()->setChecked(true);
        QVERIFY(QFileInfo(defaultLog()).isFile());
        QVERIFY(log.containsPart("Creating new dir:"));
        QVERIFY(!logPath()->isEnabled());
        QVERIFY(!child<QPushButton>("logToBrowseButton")->isEnabled());
    }

    // Only repeats in a row are dropped. 5,5 logs once; 0 never logs; 5,0,5 logs once, because a
    // zero does not replace the remembered key; 5,6,5 logs all three.
    void fixKeys_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QStringList>("logged");

        QTest::newRow("duplicate") << QList<int> { 5, 5 } << QStringList { "5,9,1,2,3" };
        QTest::newRow("zero is no fix") << QList<int> { 0 } << QStringList {};
        QTest::newRow("zero leaves the last key") << QList<int> { 5, 0, 5 } << QStringList { "5,9,1,2,3" };
        QTest::newRow("a key may come back") << QList<int> { 5, 6, 5 }
                                             << QStringList { "5,9,1,2,3", "6,9,1,2,3", "5,9,1,2,3" };
    }

    // Besides the log, the plot has to hold exactly one point per logged line, split between the
    // red newest point and the blue history.
    void fixKeys()
    {
        QFETCH(QList<int>, keys);
        QFETCH(QStringList, logged);

        logTo()->setChecked(true);
        for (int key : keys)
            service->usblAvailableSlot(key, 9, 1, 2, 3);
        QCOMPARE(lines(defaultLog()), logged);
        QCOMPARE(dots(Qt::blue).size() + dots(Qt::red).size(), logged.size());
    }

    // The plot takes every fix whether or not logging is on. When the second fix arrives, the
    // first one moves to the blue history and the second becomes red.
    void fixWhileLoggingIsOffIsPlottedNotLogged()
    {
        logTo()->setChecked(true);
        service->usblAvailableSlot(1, 2, 10, 20, 30);
        logTo()->setChecked(false);
        service->usblAvailableSlot(2, 2, 11, 21, 31);
        QCOMPARE(lines(defaultLog()), QStringList { "1,2,10,20,30" });
        QCOMPARE(dots(Qt::blue), QVector<QPointF> { QPointF(10, 20) });
        QCOMPARE(dots(Qt::red), QVector<QPointF> { QPointF(11, 21) });
    }

    // Each off-then-on cycle moves a non-empty log aside under the next number. The first check
    // creates .log with key 1; the second moves it to .1.log and writes key 2; the third moves
    // that to .2.log and writes key 3. The next check moves key 3 to .3.log and leaves an empty
    // .log, so the final check must not produce .4.log.
    void restartedLogKeepsThePreviousTrack()
    {
        const QString logs = home->filePath("T4R-OXA/Logs/usbl-" + Today);
        for (int key = 1; key <= 3; ++key) {
            logTo()->setChecked(true);
            service->usblAvailableSlot(key, 2, 0, 0, 0);
            logTo()->setChecked(false);
        }
        QCOMPARE(lines(logs + ".1.log"), QStringList { "1,2,0,0,0" });
        QCOMPARE(lines(logs + ".2.log"), QStringList { "2,2,0,0,0" });
        QCOMPARE(lines(logs + ".log"), QStringList { "3,2,0,0,0" });

        // An empty log is not worth a numbered copy.
        logTo()->setChecked(true);
        logTo()->setChecked(false);
        logTo()->setChecked(true);
        QVERIFY(!QFileInfo::exists(logs + ".4.log"));
    }

    // Each window proposes a log of its own, named after its link; a log that
    // another window writes is never restarted, which would move its track aside.
    void twoWindowsKeepToTheirOwnLogs()
    {
        MainService first;
        MainService second;
        MainService third;
        first.setModem(new Modem(new NamedConnection("127.0.0.1:9200")));
        second.setModem(new Modem(new NamedConnection("127.0.0.1:9201")));
        third.setModem(new Modem(new NamedConnection("127.0.0.1:9200")));
        USBLTracking other;
        USBLTracking another;
        QuietLog quiet("oxa.posplot"); // the live output's port is taken by the first window
        first.setUSBLTrackingService(service.data());
        second.setUSBLTrackingService(&other);
        // The link-named log is expected only after reset(), which follows setUSBLTrackingService.
        service->reset();
        other.reset();
        auto* otherPath = other.findChild<QLineEdit*>("logToLineEdit");
        auto* otherLogTo = other.findChild<QCheckBox*>("logToCheckBox");
        const QString logs = home->filePath("T4R-OXA/Logs/");
        const QString firstLog = logs + "usbl-127.0.0.1-9200-" + Today + ".log";
        QCOMPARE(logPath()->text(), QDir::toNativeSeparators(firstLog));
        QCOMPARE(otherPath->text(), QDir::toNativeSeparators(logs + "usbl-127.0.0.1-9201-" + Today + ".log"));

        logTo()->setChecked(true);
        service->usblAvailableSlot(1, 2, 3, 4, 5);
        QSignalSpy errors(&other, &AbstractService::error);
        // Points the second window at the file the first window is writing. The check must bounce
        // back to unchecked with exactly one error, and the first window's file must keep both
        // lines and stay the only file in the folder, with no numbered copy.
        otherPath->setText(logPath()->text());
        otherLogTo->setChecked(true);
        QVERIFY(!otherLogTo->isChecked());
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.at(0).at(0).toString().contains("Another USBL window"),
                 qPrintable(errors.at(0).at(0).toString()));
        service->usblAvailableSlot(2, 2, 3, 4, 5);
        QCOMPARE(lines(firstLog), (QStringList { "1,2,3,4,5", "2,2,3,4,5" }));
        QCOMPARE(QDir(logs).entryList(QDir::Files), QStringList { QFileInfo(firstLog).fileName() });

        // A window on a link of the same name proposes another log while the
        // first one writes there.
        third.setUSBLTrackingService(&another);
        // The file the first window is writing is taken, so the proposal for the same link name
        // gets a "-2" suffix.
        another.reset();
        QCOMPARE(another.findChild<QLineEdit*>("logToLineEdit")->text(),
                 QDir::toNativeSeparators(logs + "usbl-127.0.0.1-9200-" + Today + "-2.log"));

        // Once the first window stopped, the log is anyone's.
        logTo()->setChecked(false);
        otherLogTo->setChecked(true);
        QVERIFY(otherLogTo->isChecked());
        QCOMPARE(errors.size(), 1);
        QCOMPARE(lines(logs + "usbl-127.0.0.1-9200-" + Today + ".1.log"), (QStringList { "1,2,3,4,5", "2,2,3,4,5" }));
    }

    // Every label, button and box readable and nothing over another, from the
    // narrowest width offered to the window's own size, with the longer axis
    // names of motion compensation and a readout and fix age at their longest.
    void nothingIsClipped_data()
    {
        // A width of 0 means the window's own sizeHint is used instead of a fixed width.
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("compensation");
        QTest::newRow("560 wide") << 560 << false;
        QTest::newRow("560 wide, motion compensation") << 560 << true;
        QTest::newRow("own size") << 0 << false;
        QTest::newRow("own size, motion compensation") << 0 << true;
    }

    // The huge coordinates make the readout as long as the test knows how to make it. The infinite
    // fix is refused, so the fix-age text also carries a refused count.
    void nothingIsClipped()
    {
        QFETCH(int, width);
        QFETCH(bool, compensation);
        QuietLog quiet("oxa.posplot");
        child<QCheckBox>("motionCompensationCheckBox")->setChecked(compensation);
        service->usblAvailableSlot(1, 2, -12345.67, 23456.78, -1234.56);
        service->usblAvailableSlot(2, 2, qInf(), 0, 0);
        service->show();
        QVERIFY(QTest::qWaitForWindowExposed(service.data()));
        // The height is at least 700 at the narrow width, so only the width is under test.
        const QSize size = width > 0 ? QSize(width, qMax(service->sizeHint().height(), 700)) : service->sizeHint();
        service->resize(size);
        // Waits for the window system to apply the size, then activates the layout so the child
        // geometry matches that size before the widgets are checked.
        QTRY_COMPARE(service->size(), size);
        service->layout()->activate();
        const QStringList clipped = clippedWidgets(service.data());
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join('\n')));
    }

    // The path given is the home directory itself, which cannot be opened as a file. The box has
    // to fall back to unchecked and the field stay editable, with one error naming the path and a
    // "Can't open file:" message. The directory must still be a directory afterwards.
    void logThatCannotBeOpenedIsReported()
    {
        QSignalSpy errors(service.data(), &AbstractService::error);
        MessageLog log;
        logPath()->setText(QDir::toNativeSeparators(home->path()));
        logTo()->setChecked(true);

        QVERIFY(!logTo()->isChecked());
        QVERIFY(logPath()->isEnabled());
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors.at(0).at(0).toString().contains(QDir::toNativeSeparators(home->path())));
        QVERIFY(log.containsPart("Can't open file:"));
        QVERIFY(QFileInfo(home->path()).isDir());
    }

    // The field is joined to home, so an empty field names home itself, a folder; choosing a new
    // folder then gives it the default file name. In the cancel row, fileName is not used.
    void browsingPicksTheFolderOfTheLog_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("fileName");

        QTest::newRow("keeps the file name") << "track.txt" << true << "track.txt";
        QTest::newRow("a folder gets the default name") << "" << true << "usbl-" + Today + ".log";
        QTest::newRow("cancel changes nothing") << "track.txt" << false << "";
    }

    // The zero-delay timer runs once the dialog's exec starts an event loop, and
    // answerFolderDialog keeps polling until the dialog is modal.
    void browsingPicksTheFolderOfTheLog()
    {
        QFETCH(QString, field);
        QFETCH(bool, accept);
        QFETCH(QString, fileName);

        const QString before = QDir::toNativeSeparators(home->filePath(field));
        logPath()->setText(before);
        const QString folder = home->filePath("chosen");
        QVERIFY(QDir().mkpath(folder));
        QTimer::singleShot(0, [folder, accept] { answerFolderDialog(accept ? folder : QString()); });
        child<QPushButton>("logToBrowseButton")->click();

        if (!accept) {
            QCOMPARE(logPath()->text(), before);
            return;
        }
        // Accepting keeps the typed file name but swaps in the chosen folder, in native separators
        // for both the text and the tooltip, and logging there then creates the file.
        const QString path = QDir::toNativeSeparators(folder + "/" + fileName);
        QCOMPARE(logPath()->text(), path);
        QCOMPARE(logPath()->toolTip(), path);
        logTo()->setChecked(true);
        QVERIFY(logTo()->isChecked());
        QVERIFY(QFileInfo(path).isFile());
    }

    // Starts from one fix, one typed point and the third axis pair. Compensation renames all three
    // pairs in geographic terms, goes back to the first pair and titles the axes in metres, and it
    // clears typed points and fixes, leaving only the black own-modem mark at the origin.
    void motionCompensationRelabelsAndClears()
    {
        auto* pairs = child<QComboBox>("axisesComboBox");
        auto* compensation = child<QCheckBox>("motionCompensationCheckBox");
        service->usblAvailableSlot(1, 2, 10, 20, 30);
        typePoint({ "5", "5", "5" });
        QCOMPARE(userPoints().size(), 1);
        pairs->setCurrentIndex(2);

        compensation->setChecked(true);
        QStringList items;
        for (int i = 0; i < pairs->count(); ++i)
            items << pairs->itemText(i);
        const QStringList compensated { "West<->East South<->North", "West<->East Altitude", "South<->North Altitude" };
        QCOMPARE(items, compensated);
        QCOMPARE(pairs->currentIndex(), 0);
        QCOMPARE(plot()->axisTitle(QwtPlot::xBottom).text(), QString("West<->East, m"));
        QCOMPARE(plot()->axisTitle(QwtPlot::yLeft).text(), QString("South<->North, m"));
        // The two frames never mix: the user's points were in the other one.
        QCOMPARE(dots(Qt::black), QVector<QPointF> { QPointF(0, 0) });
        QVERIFY(userPoints().isEmpty());
        QVERIFY(dots(Qt::red).isEmpty());
        // With German number formatting, the fix at 3, 4, 0 then reads as East 3,00 m, North 4,00
        // m, Altitude 0,00 m; turning compensation off restores "X Y" and keeps three pairs.
        service->usblAvailableSlot(2, 2, 3, 4, 0);
        QVERIFY2(readoutText().contains("East 3,00 m, North 4,00 m, Altitude 0,00 m"), qPrintable(readoutText()));

        compensation->setChecked(false);
        QCOMPARE(pairs->itemText(0), QString("X Y"));
        QCOMPARE(pairs->count(), 3);
    }

    // Under the German locale of this test: a decimal comma, as the user writes.
    void readout_data()
    {
        // Bearing is measured clockwise from +Y: (10,0) gives 90°, (0,-10) gives 180° and (-10,0)
        // gives 270°. Range includes depth: (3,4,-12) gives √(9+16+144) = 13, with bearing
        // atan2(3,4) = 36.87°, shown as 36,9.
        QTest::addColumn<QPointF>("xy");
        QTest::addColumn<double>("z");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ahead") << QPointF(0, 10) << 0.0 << "Range 10,00 m, bearing 0,0\u00b0 | X 0,00 m, Y 10,00 m, Z 0,00 m";
        QTest::newRow("right") << QPointF(10, 0) << 0.0 << "Range 10,00 m, bearing 90,0\u00b0";
        QTest::newRow("behind") << QPointF(0, -10) << 0.0 << "bearing 180,0\u00b0";
        QTest::newRow("left") << QPointF(-10, 0) << 0.0 << "bearing 270,0\u00b0";
        QTest::newRow("slant range, deep") << QPointF(3, 4) << -12.0
                                           << "Range 13,00 m, bearing 36,9\u00b0 | X 3,00 m, Y 4,00 m, Z -12,00 m";
    }

    // Before any fix the readout says "No position yet". The check is contains(), so a row may
    // give just part of the text.
    void readout()
    {
        QFETCH(QPointF, xy);
        QFETCH(double, z);
        QFETCH(QString, shown);
        QCOMPARE(readoutText(), QString("No position yet"));
        service->usblAvailableSlot(1, 2, xy.x(), xy.y(), z);
        const QString text = readoutText();
        QVERIFY2(text.contains(shown), qPrintable(text));
    }

    void customPoint_data()
    {
        // Under de_DE both "-60,5" and "-60.5" are read, and so is "4,25" as 4.25; under en_US
        // "-60,5" is refused. An empty Z still yields a point, but "abc" in Y does not.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QVector<QPointF>>("shown"); // on X Y; none when refused
        const QVector<QPointF> none;
        QTest::newRow("decimal comma in a comma locale")
            << "de_DE" << QStringList { "-60,5", "4", "" } << QVector<QPointF> { QPointF(-60.5, 4) };
        QTest::newRow("decimal point in a comma locale")
            << "de_DE" << QStringList { "-60.5", "4,25", "1" } << QVector<QPointF> { QPointF(-60.5, 4.25) };
        QTest::newRow("decimal point") << "en_US" << QStringList { "-3.5", "4.25", "" }
                                       << QVector<QPointF> { QPointF(-3.5, 4.25) };
        QTest::newRow("comma where the point is the custom") << "en_US" << QStringList { "-60,5", "4", "" } << none;
        QTest::newRow("not a number") << "de_DE" << QStringList { "1", "abc", "2" } << none;
    }

    // A number is read as the user meant it, or refused with a message that
    // names the field; never a silent 0.
    void customPoint()
    {
        // The locale is changed only while the fields are typed and is restored before the checks,
        // so the later tests still run under German.
        QFETCH(QString, locale);
        QFETCH(QStringList, fields);
        QFETCH(QVector<QPointF>, shown);
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        QSignalSpy errors(service.data(), &AbstractService::error);
        typePoint(fields);
        QLocale::setDefault(before);

        QCOMPARE(userPoints(), shown);
        QCOMPARE(errors.size(), shown.isEmpty() ? 1 : 0);
        // The row whose first field is "1" is the "abc" row, whose message must name Y; the other
        // refused row must name X with the text as typed.
        if (shown.isEmpty())
            QVERIFY2(errors.at(0).at(0).toString().contains(fields.at(0) == "1" ? "Y = \"abc\"" : "X = \"-60,5\""),
                     qPrintable(errors.at(0).at(0).toString()));
        // The own modem's mark is not one of them.
        QCOMPARE(dots(Qt::black), QVector<QPointF> { QPointF(0, 0) });
    }

    // Typed points are labelled P1, P2 in the order they are added. Clear removes the red and blue
    // fixes but keeps the typed points and their labels. Clear points removes the typed points and
    // labels but keeps the newest fix and the black mark, and numbering starts again at P1.
    void userPointsAreLabelledAndClearedApart()
    {
        auto* clear = child<QPushButton>("clearPushButton");
        auto* clearPoints = child<QPushButton>("clearPointsPushButton");
        typePoint({ "1", "2", "0" });
        typePoint({ "-3", "4", "0" });
        service->usblAvailableSlot(1, 2, 10, 20, 30);
        service->usblAvailableSlot(2, 2, 11, 21, 31);
        QCOMPARE(pointsName(0), QString("P1"));
        QCOMPARE(pointsName(1), QString("P2"));

        clear->click();
        QVERIFY(dots(Qt::red).isEmpty());
        QVERIFY(dots(Qt::blue).isEmpty());
        QCOMPARE(userPoints(), (QVector<QPointF> { QPointF(1, 2), QPointF(-3, 4) }));
        QCOMPARE(pointsName(1), QString("P2"));

        service->usblAvailableSlot(3, 2, 12, 22, 32);
        clearPoints->click();
        QVERIFY(userPoints().isEmpty());
        QVERIFY(pointsName(0).isEmpty());
        QCOMPARE(dots(Qt::red), QVector<QPointF> { QPointF(12, 22) });
        QCOMPARE(dots(Qt::black), QVector<QPointF> { QPointF(0, 0) });

        typePoint({ "5", "5", "0" });
        QCOMPARE(pointsName(0), QString("P1"));
    }

    // The length counts the newest point too: 60 fixes with length 50 give 49 blue and 1 red.
    // Unchecking hides the history and disables the length box, but keeps it, so checking again
    // shows 49 once more, and a length of 10 shows 9.
    void historyControls()
    {
        auto* history = child<QCheckBox>("checkBox");
        auto* length = child<QComboBox>("historyComboBox");
        QCOMPARE(length->currentText(), QString("50"));
        for (int key = 1; key <= 60; ++key)
            service->usblAvailableSlot(key, 2, key, key, key);
        QCOMPARE(dots(Qt::blue).size(), 49);

        history->setChecked(false);
        QVERIFY(!length->isEnabled());
        QVERIFY(dots(Qt::blue).isEmpty());
        QCOMPARE(dots(Qt::red), QVector<QPointF> { QPointF(60, 60) });

        history->setChecked(true);
        QCOMPARE(dots(Qt::blue).size(), 49);
        length->setCurrentText("10");
        QCOMPARE(dots(Qt::blue).size(), 9);
    }

    // Corrupt answers must neither reach the plot (one infinite value makes
    // the axes unusable) nor the log; they are counted where the user sees them.
    void unusableFixesAreCountedNotShown_data()
    {
        // Every row has a non-finite value or a magnitude above 10000 km, which is 1e7 m; for
        // instance, -1.5e7 is 15000 km, and 1e308 is finite but far beyond that limit.
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<double>("z");
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << 1.0 << 2.0;
        QTest::newRow("inf") << 1.0 << inf << 2.0;
        QTest::newRow("-inf depth") << 1.0 << 2.0 << -inf;
        QTest::newRow("1e308") << 1e308 << 1.0 << 2.0;
        QTest::newRow("beyond 10000 km") << 1.0 << -1.5e7 << 2.0;
    }

    // A good fix comes first, then the bad one twice with the same key, and the second of these
    // does not add to the count. The log, the red point and the readout's Z still show the good
    // fix, and the fix-age label shows the refused count. A later good fix becomes red as usual.
    void unusableFixesAreCountedNotShown()
    {
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(double, z);

        logTo()->setChecked(true);
        service->usblAvailableSlot(1, 2, 10, 20, 30);
        service->usblAvailableSlot(2, 2, x, y, z);
        service->usblAvailableSlot(2, 2, x, y, z); // the same answer again: counted once
        QCOMPARE(service->droppedFixes(), 1);
        QCOMPARE(lines(defaultLog()), QStringList { "1,2,10,20,30" });
        QCOMPARE(dots(Qt::red), QVector<QPointF> { QPointF(10, 20) });
        QVERIFY(dots(Qt::blue).isEmpty());
        QVERIFY(readoutText().endsWith("Z 30,00 m"));
        QVERIFY2(child<QLabel>("fixAgeLabel")->text().contains("1 fixes refused"),
                 qPrintable(child<QLabel>("fixAgeLabel")->text()));

        service->usblAvailableSlot(3, 2, 11, 21, 31);
        QCOMPARE(dots(Qt::red), QVector<QPointF> { QPointF(11, 21) });
    }

    // Only X is filled in; "inf" gives one error and no point.
    void unusableCustomPointIsRefused()
    {
        QSignalSpy errors(service.data(), &AbstractService::error);
        child<QLineEdit>("customPointXLineEdit")->setText("inf");
        child<QPushButton>("pushButton")->click();
        QCOMPARE(errors.size(), 1);
        QVERIFY(userPoints().isEmpty());
    }

    // Fixes faster than anyone can look: every one is kept and sent on, but
    // the plot is drawn a few times a second, not once per fix.
    void aStreamOfFixesIsDrawnAFewTimesASecond()
    {
        // For one second, fixes are fed as fast as possible while events are processed between
        // them. The wait of two replot intervals then lets a pending replot happen before paints
        // are counted.
        QuietLog quiet("oxa.posplot");
        service->resize(700, 700);
        service->show();
        QVERIFY(QTest::qWaitForWindowExposed(service.data()));
        QWidget* canvas = plot()->canvas();
        PaintCounter paints;
        canvas->installEventFilter(&paints);

        QElapsedTimer clock;
        clock.start();
        int key = 0;
        while (clock.elapsed() < 1000) {
            ++key;
            service->usblAvailableSlot(key, 2, key % 100, key % 37, 0);
            QCoreApplication::processEvents();
        }
        QTest::qWait(2 * USBLTrackingPlot::MinReplotIntervalMs);
        const qint64 elapsed = clock.elapsed();
        QVERIFY2(key > 100, qPrintable(QString("only %1 fixes").arg(key)));
        // Paints are capped at one per interval plus two. For instance, if the interval were 100
        // ms and 1200 ms had passed, at most 14 paints would be allowed, however many fixes there
        // were.
        QVERIFY2(paints.count <= elapsed / USBLTrackingPlot::MinReplotIntervalMs + 2,
                 qPrintable(QString("%1 paints for %2 fixes in %3 ms").arg(paints.count).arg(key).arg(elapsed)));
        // The last picture shows the last fix.
        QCOMPARE(dots(Qt::red), QVector<QPointF> { QPointF(key % 100, key % 37) });
        QVERIFY(paints.count >= 1);
    }

    // While the main service's link is down, the newest fix is shown as old
    // and no poll goes out; the next fix after the link is back is current.
    void linkDownGreysTheLastFixAndStopsPolling()
    {
        // Poll traffic shows up in the connection's recorded writes. statusSlot is invoked by
        // name, so the test does not wait for its timer.
        MainService main;
        auto* connection = new RecordingConnection;
        main.setModem(new Modem(connection));
        main.start();
        QVERIFY(main.isLinkUp());
        main.setUSBLTrackingService(service.data());
        service->reset();
        service->usblAvailableSlot(1, 2, 10, 20, 30);
        QVERIFY(QMetaObject::invokeMethod(service.data(), "statusSlot"));
        QVERIFY(connection->allWritten().contains("+++AT?UP"));
        QCOMPARE(dots(Qt::red), QVector<QPointF> { QPointF(10, 20) });

        // After close(), statusSlot must write nothing. The last fix moves from red to gray, and
        // the fix-age label says the link is down, giving the fix's age in whole seconds.
        connection->close();
        connection->writes.clear();
        QVERIFY(QMetaObject::invokeMethod(service.data(), "statusSlot"));
        QCOMPARE(connection->allWritten(), QByteArray());
        QVERIFY(dots(Qt::red).isEmpty());
        QCOMPARE(dots(Qt::gray), QVector<QPointF> { QPointF(10, 20) });
        const QString age = child<QLabel>("fixAgeLabel")->text();
        QVERIFY2(age.contains("Link down") && age.contains("Last fix 0 s ago"), qPrintable(age));

        // Reopening brings the poll back, and the same fix is drawn red again without a new fix
        // arriving.
        QVERIFY(connection->open());
        QVERIFY(QMetaObject::invokeMethod(service.data(), "statusSlot"));
        QVERIFY(connection->allWritten().contains("+++AT?UP"));
        QCOMPARE(dots(Qt::red), QVector<QPointF> { QPointF(10, 20) });
        QVERIFY(!child<QLabel>("fixAgeLabel")->text().contains("Link down"));
    }

    void indicatorShowsANewFixFor700Ms()
    {
        auto* indicator = child<QLabel>("updatedLabel");
        // Both images are scaled to 22 by 22 so they can be compared with the label's pixmap, and
        // they must differ, or else the test could not tell them apart.
        const QImage online = QPixmap(":/online.png").scaled(22, 22).toImage();
        const QImage idle = QPixmap(":/idle.png").scaled(22, 22).toImage();
        QVERIFY(!online.isNull() && online != idle);
        QCOMPARE(indicator->pixmap(Qt::ReturnByValue).toImage(), idle);

        QElapsedTimer clock;
        clock.start();
        service->usblAvailableSlot(1, 2, 0, 0, 0);
        QCOMPARE(indicator->pixmap(Qt::ReturnByValue).toImage(), online);
        // The indicator goes back to idle within 3 s, but no earlier than 650 ms, which leaves 50
        // ms of slack below 700.
        QTRY_COMPARE_WITH_TIMEOUT(indicator->pixmap(Qt::ReturnByValue).toImage(), idle, 3000);
        QVERIFY(clock.elapsed() >= 650);
    }
};

// QTEST_MAIN provides main(). The moc include after it is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_MAIN(UsblTrackingTest)
#include "tst_usbltracking.moc"
