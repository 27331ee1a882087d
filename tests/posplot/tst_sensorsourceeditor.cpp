/*
 * Tests SensorSourceEditor, run offscreen, and SensorSource persistence. Each source from
 * sources() is set in the editor and read back, then saved to and loaded from an INI file in a
 * temporary folder. Broken stored values must fall back to the defaults. The problems and
 * portFollowsKind tests find the editor's child widgets by object name and edit them as a user
 * would, then check the reported problem and the port that follows the kind.
 */
#include "ClippedWidgets.h"
#include "SensorSourceEditor.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// Lets SensorSource serve as a QTest data column and be read with QFETCH.
Q_DECLARE_METATYPE(SensorSource)

namespace {
SensorSource make(SensorSource::Kind kind, const QString& host, quint16 port, const QString& device, int baud)
{
    SensorSource source;
    source.kind = kind;
    source.host = host;
    source.port = port;
    source.device = device;
    source.baudRate = baud;
    return source;
}
} // namespace

// The source editor (offscreen) and the settings the source is kept in.
class SensorSourceEditorTest : public QObject
{
    Q_OBJECT

private:
    // qFatal stops the whole run when an object name is not found, so a renamed widget fails at
    // once instead of through a null pointer.
    template <typename T>
    static T* child(const QWidget& editor, const char* name)
    {
        T* widget = editor.findChild<T*>(name);
        if (!widget)
            qFatal("no %s", name);
        return widget;
    }

    // Selecting all, pressing Delete and then typing key by key emits the edit signals that a
    // user's typing does, which setText would not.
    static void retype(QLineEdit* edit, const QString& text)
    {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

    // Each row sets every field, including those its kind hides: the serial row still has a host
    // and port, the others a baud rate.
    static void sources()
    {
        QTest::addColumn<SensorSource>("source");
        QTest::newRow("gpsd") << make(SensorSource::Gpsd, "gps.ship.local", 2948, QString(), 4800);
        QTest::newRow("tcp") << make(SensorSource::NmeaTcp, "10.0.0.7", 10110, QString(), 4800);
        QTest::newRow("udp on all networks") << make(SensorSource::NmeaUdp, "0.0.0.0", 10111, QString(), 4800);
        QTest::newRow("serial") << make(SensorSource::NmeaSerial, "127.0.0.1", 2947, "/dev/ttyUSB3", 38400);
    }

private slots:
    void roundTrip_data() { sources(); }

    void roundTrip()
    {
        QFETCH(SensorSource, source);
        SensorSourceEditor editor;
        editor.setSource(source);
        // Setting a source and reading it back must give an equal source with no problem reported.
        QCOMPARE(editor.source(), source);
        QCOMPARE(editor.problem(), QString());
        QVERIFY(child<QLabel>(editor, "sensorProblemLabel")->isHidden());
        // Only the fields of the chosen kind are offered.
        const bool serial = source.kind == SensorSource::NmeaSerial;
        QCOMPARE(child<QLineEdit>(editor, "sensorPortLineEdit")->isHidden(), serial);
        QCOMPARE(child<QComboBox>(editor, "sensorDeviceComboBox")->isHidden(), !serial);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        // Once the editor is shown, clippedWidgets must return an empty list for it.
        QCOMPARE(clippedWidgets(&editor), QStringList());
    }

    void settings_data() { sources(); }

    void settings()
    {
        QFETCH(SensorSource, source);
        QTemporaryDir dir;
        // The INI file lives in a temporary folder, so the user's own settings are never touched.
        QSettings store(dir.filePath("oxa.ini"), QSettings::IniFormat);
        source.save(store);
        QCOMPARE(SensorSource::load(store), source);
    }

    // What the store holds broken keeps the defaults, not a port 0 or a kind out of range.
    void brokenSettings()
    {
        QTemporaryDir dir;
        QSettings store(dir.filePath("oxa.ini"), QSettings::IniFormat);
        // All three values are unusable: a kind name that matches no kind, a port above 65535 and
        // a negative baud rate.
        store.setValue("vesselSensors/kind", "carrier-pigeon");
        store.setValue("vesselSensors/port", "99999");
        store.setValue("vesselSensors/baudRate", "-3");
        QCOMPARE(SensorSource::load(store), SensorSource());
        // These lines pin what the fallback is: the Gpsd kind with host 127.0.0.1.
        QCOMPARE(SensorSource().kind, SensorSource::Gpsd);
        QCOMPARE(SensorSource().host, QString("127.0.0.1"));
    }

    void problems_data()
    {
        // The kind is used as the combo index, so the order of SensorSource::Kind must match the
        // order of the kind combo's items.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("baud");
        QTest::addColumn<QString>("problem");   // a part of it; empty for none
        QTest::newRow("good tcp") << int(SensorSource::NmeaTcp) << "gnss.local" << "10110" << "" << "" << "";
        QTest::newRow("port not a number") << int(SensorSource::NmeaTcp) << "gnss.local" << "ten" << "" << "" << "port must be";
        QTest::newRow("port too big") << int(SensorSource::Gpsd) << "127.0.0.1" << "70000" << "" << "" << "port must be";
        QTest::newRow("port 0") << int(SensorSource::Gpsd) << "127.0.0.1" << "0" << "" << "" << "port must be";
        QTest::newRow("port empty") << int(SensorSource::NmeaTcp) << "127.0.0.1" << "" << "" << "" << "port must be";
        QTest::newRow("no host") << int(SensorSource::Gpsd) << "" << "2947" << "" << "" << "host name";
        // For UDP the host must be an address of this computer, so a host name is reported as a
        // problem.
        QTest::newRow("udp on a name") << int(SensorSource::NmeaUdp) << "gnss.local" << "10110" << "" << "" << "address of this computer";
        QTest::newRow("udp port bad") << int(SensorSource::NmeaUdp) << "127.0.0.1" << "-1" << "" << "" << "port must be";
        // A serial source with empty host and port reports no problem, because the fields its kind
        // hides are not checked.
        QTest::newRow("good serial") << int(SensorSource::NmeaSerial) << "" << "" << "/dev/ttyS0" << "9600" << "";
        QTest::newRow("serial, no device") << int(SensorSource::NmeaSerial) << "" << "" << "" << "9600" << "serial device";
        QTest::newRow("serial, bad baud") << int(SensorSource::NmeaSerial) << "" << "" << "/dev/ttyS0" << "fast" << "baud rate";
    }

    // Typed as a user would: the trouble is said below the fields.
    void problems()
    {
        QFETCH(int, kind);
        QFETCH(QString, host);
        QFETCH(QString, port);
        QFETCH(QString, device);
        QFETCH(QString, baud);
        QFETCH(QString, problem);
        SensorSourceEditor editor;
        // The editor is shown so that the label's isVisible below reflects whether the problem is
        // actually displayed.
        editor.show();
        QSignalSpy changed(&editor, &SensorSourceEditor::changed);
        child<QComboBox>(editor, "sensorKindComboBox")->setCurrentIndex(kind);
        retype(child<QLineEdit>(editor, "sensorHostLineEdit"), host);
        retype(child<QLineEdit>(editor, "sensorPortLineEdit"), port);
        child<QComboBox>(editor, "sensorDeviceComboBox")->setCurrentText(device);
        child<QComboBox>(editor, "sensorBaudComboBox")->setCurrentText(baud);
        // At least one of the edits above must have emitted changed.
        QVERIFY(!changed.isEmpty());

        const QLabel* said = child<QLabel>(editor, "sensorProblemLabel");
        QCOMPARE(editor.problem().isEmpty(), problem.isEmpty());
        QVERIFY2(editor.problem().contains(problem), qPrintable(editor.problem()));
        QCOMPARE(said->text(), editor.problem());
        // The label shows exactly editor.problem() and is visible only when there is a problem.
        QCOMPARE(said->isVisible(), !problem.isEmpty());
        if (problem.isEmpty())
            QCOMPARE(int(editor.source().kind), kind);
    }

    // The usual port follows the kind; one the user typed stays.
    void portFollowsKind()
    {
        SensorSourceEditor editor;
        auto* kind = child<QComboBox>(editor, "sensorKindComboBox");
        auto* port = child<QLineEdit>(editor, "sensorPortLineEdit");
        // A new editor starts with the gpsd kind and port 2947; switching to UDP replaces the port
        // with 10110, and switching back restores 2947.
        QCOMPARE(port->text(), QString("2947"));
        kind->setCurrentIndex(SensorSource::NmeaUdp);
        QCOMPARE(port->text(), QString("10110"));
        kind->setCurrentIndex(SensorSource::Gpsd);
        QCOMPARE(port->text(), QString("2947"));
        retype(port, "3000");
        // A port the user typed, here 3000, is kept when the kind changes to TCP.
        kind->setCurrentIndex(SensorSource::NmeaTcp);
        QCOMPARE(editor.source().port, quint16(3000));
    }
};

QTEST_MAIN(SensorSourceEditorTest)
#include "tst_sensorsourceeditor.moc"
