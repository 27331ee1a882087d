#include "MessageLog.h"
#include "PtyPair.h"
#include "Serial485Connection.h"
#include "SerialConnection.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <termios.h>

class ConnectionTestAccess
{
public:
    static QSerialPort* port(SerialConnection& c) { return c.port; }
    static void ageActivity(AbstractConnection& c, qint64 ms) { c.lastActivity -= ms; }
    static void poll(AbstractConnection& c) { c.poll(); }
};

namespace {

// The far end of the line, at the fixed frame the pair passes bytes with.
std::unique_ptr<QSerialPort> openPeer(const QString& name)
{
    std::unique_ptr<QSerialPort> peer(new QSerialPort(name));
    return peer->open(QIODevice::ReadWrite) ? std::move(peer) : nullptr;
}

// What the peer receives within `msecs`, keeping the event loop running so
// the connection's own port gets its buffered bytes out.
QByteArray readFor(QSerialPort& peer, int msecs, int atLeast)
{
    QByteArray got;
    QElapsedTimer t;
    t.start();
    while (got.size() < atLeast && t.elapsed() < msecs) {
        QTest::qWait(10);
        got += peer.readAll();
    }
    return got;
}

} // namespace

class SerialConnectionTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PtyPair> line;

private slots:
    // Off by default; the write checks read it.
    void initTestCase() { QLoggingCategory::setFilterRules("oxa.connection.trace.debug=true"); }

    void init()
    {
        line.reset(new PtyPair);
        QVERIFY2(line->start(), "socat could not make a pseudo-terminal pair");
    }
    void cleanup() { line.reset(); }

    // The address's baud and frame fields reach the port. Baud rate and stop
    // bits are read back from the device's terminal settings; character size
    // and parity from the port, since a pseudo-terminal forces 8 bits and no
    // parity on its side.
    void settingsReachTheLine_data()
    {
        QTest::addColumn<QString>("fields");
        QTest::addColumn<int>("speed");
        QTest::addColumn<QSerialPort::DataBits>("dataBits");
        QTest::addColumn<QSerialPort::Parity>("parity");
        QTest::addColumn<bool>("twoStopBits");
        QTest::newRow("defaults") << "" << int(B9600) << QSerialPort::Data8 << QSerialPort::NoParity << false;
        QTest::newRow("baud only") << ":b115200" << int(B115200) << QSerialPort::Data8 << QSerialPort::NoParity
                                   << false;
        QTest::newRow("frame only") << ":7,e,2" << int(B9600) << QSerialPort::Data7 << QSerialPort::EvenParity
                                    << true;
        QTest::newRow("later baud wins") << ":b19200:8,n,1:b4800" << int(B4800) << QSerialPort::Data8
                                         << QSerialPort::NoParity << false;
        QTest::newRow("later frame wins") << ":6,e,2:b57600:5,o,1" << int(B57600) << QSerialPort::Data5
                                          << QSerialPort::OddParity << false;
        QTest::newRow("mark") << ":b38400:8,m,1" << int(B38400) << QSerialPort::Data8 << QSerialPort::MarkParity
                              << false;
        QTest::newRow("space") << ":6,s,2" << int(B9600) << QSerialPort::Data6 << QSerialPort::SpaceParity << true;
        QTest::newRow("uppercase parity") << ":8,E,1" << int(B9600) << QSerialPort::Data8
                                          << QSerialPort::EvenParity << false;
    }
    void settingsReachTheLine()
    {
        QFETCH(QString, fields);
        QFETCH(int, speed);
        QFETCH(QSerialPort::DataBits, dataBits);
        QFETCH(QSerialPort::Parity, parity);
        QFETCH(bool, twoStopBits);
        SerialConnection c(line->a() + fields);
        QVERIFY(c.open());
        QSerialPort* port = ConnectionTestAccess::port(c);
        termios tio;
        QCOMPARE(tcgetattr(port->handle(), &tio), 0);
        QCOMPARE(int(cfgetospeed(&tio)), speed);
        QCOMPARE(int(cfgetispeed(&tio)), speed);
        QCOMPARE(bool(tio.c_cflag & CSTOPB), twoStopBits);
        QCOMPARE(port->dataBits(), dataBits);
        QCOMPARE(port->parity(), parity);
    }

    // What the port cannot take exactly fails open(), never falls back to
    // some other setting; the device is left free for the next try.
    void unusableSettingsFailOpen_data()
    {
        QTest::addColumn<QString>("fields");
        QTest::newRow("baud not a number") << ":b96OO";
        QTest::newRow("empty baud") << ":b";
        QTest::newRow("negative baud") << ":b-9600";
        QTest::newRow("zero baud") << ":b0";
        QTest::newRow("parity letter") << ":8,q,1";
        QTest::newRow("parity word") << ":8,none,1";
        QTest::newRow("nine data bits") << ":9,n,1";
        QTest::newRow("four data bits") << ":4,n,1";
        QTest::newRow("three stop bits") << ":8,n,3";
        QTest::newRow("too few frame fields") << ":8,n";
        QTest::newRow("too many frame fields") << ":8,n,1,x";
        QTest::newRow("uppercase B is a frame") << ":B9600";
#ifndef Q_OS_WIN
        // Serial ports here have no one-and-a-half stop bits.
        QTest::newRow("1.5 stop bits") << ":8,n,1.5";
#endif
    }
    void unusableSettingsFailOpen()
    {
        QFETCH(QString, fields);
        MessageLog log;
        SerialConnection c(line->a() + fields);
        QSignalSpy connected(&c, SIGNAL(connected()));
        QSignalSpy errors(&c, SIGNAL(error(QString)));
        QVERIFY(!c.open());
        QVERIFY(log.all().contains(QString("Can't open serial port \"%1\"").arg(line->a())));
        QCOMPARE(connected.count(), 0);
        QCOMPARE(errors.count(), 0);
        QCOMPARE(ConnectionTestAccess::port(c), nullptr);

        SerialConnection good(line->a() + ":b9600:8,n,1");
        QVERIFY(good.open());
    }

    // A port that is not there: open() fails with the debug message only,
    // and close() still runs the link-down sequence.
    void missingPort_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("portName");
        QTest::addColumn<QString>("host");
        QTest::newRow("device path") << "/dev/oxa-no-such-tty:b9600:8,n,1" << "/dev/oxa-no-such-tty"
                                     << "/dev/oxa-no-such-tty";
        QTest::newRow("bare name") << "COM3:b115200" << "COM3" << "COM3";
    }
    void missingPort()
    {
        QFETCH(QString, address);
        QFETCH(QString, portName);
        QFETCH(QString, host);
        MessageLog log;
        SerialConnection c(address);
        QSignalSpy errors(&c, SIGNAL(error(QString)));
        QSignalSpy failed(&c, &AbstractConnection::connectionFailed);
        QVERIFY(!c.open());
        QVERIFY(log.all().contains(QString("Can't open serial port \"%1\"").arg(portName)));
        QCOMPARE(errors.count(), 0);
        QCOMPARE(failed.count(), 0);
        QVERIFY(!c.isConnected());
        QCOMPARE(c.write("x"), qint64(-1));
        QCOMPARE(c.readAll(), QByteArray());
        QCOMPARE(c.bytesAvailable(), qint64(0));
        QVERIFY(!c.waitForReadyRead(0));
        QVERIFY(!c.sendBreak(200));
        QCOMPARE(errors.count(), 0);

        QSignalSpy disconnected(&c, SIGNAL(disconnected()));
        QSignalSpy statuses(&c, SIGNAL(status(QString)));
        c.close();
        QCOMPARE(disconnected.count(), 1);
        QCOMPARE(statuses.at(0).at(0).toString(), "Disconnected from " + host);
    }

    // A device that vanishes while open (an adapter pulled out) ends the link
    // with an error naming the port; back under the same name, it opens again.
    void vanishedDeviceEndsTheLink_data()
    {
        QTest::addColumn<bool>("rs485");
        QTest::newRow("RS232") << false;
        QTest::newRow("RS485") << true;
    }
    void vanishedDeviceEndsTheLink()
    {
        QFETCH(bool, rs485);
        QTemporaryDir dir;
        const QString device = dir.path() + "/ttyAdapter";
        PtyPair pair;
        QVERIFY(pair.start(device));
        std::unique_ptr<SerialConnection> c(rs485 ? new Serial485Connection(device) : new SerialConnection(device));
        QVERIFY(c->open());
        QSignalSpy down(c.get(), &AbstractConnection::disconnected);
        QSignalSpy errors(c.get(), &AbstractConnection::error);
        QElapsedTimer sincePulled;
        sincePulled.start();
        pair.stop();
        QTRY_COMPARE_WITH_TIMEOUT(down.count(), 1, 3000);
        qInfo("link end noticed %lld ms after the device went", sincePulled.elapsed());
        QVERIFY(!c->isConnected());
        QCOMPARE(errors.count(), 1);
        QVERIFY2(errors.at(0).at(0).toString().startsWith("Lost serial port " + device + ": "),
                 qPrintable(errors.at(0).at(0).toString()));
        QCOMPARE(c->lastFailure(), AbstractConnection::Failure::DeviceGone);
        QCOMPARE(c->failureText(), QString("device gone"));
        // Still gone at the next attempt: the same words.
        QVERIFY(!c->open());
        QCOMPARE(c->lastFailure(), AbstractConnection::Failure::DeviceGone);

        QVERIFY(pair.start(device));
        QVERIFY(c->open());
        QVERIFY(c->isConnected());
        QCOMPARE(down.count(), 1);
    }

    void bytesBothWaysWithCarriageReturn()
    {
        MessageLog log;
        const QString address = line->a() + ":b115200:8,n,1";
        SerialConnection c(address);
        QCOMPARE(c.interfaceName(), QString("serial"));
        QVERIFY(!c.isPassive());
        QSignalSpy statuses(&c, SIGNAL(status(QString)));
        QSignalSpy written(&c, &AbstractConnection::bytesWritten);
        QVERIFY(c.open());
        QVERIFY(c.isConnected());
        QCOMPARE(statuses.at(0).at(0).toString(), "Connected to " + address);
        auto peer = openPeer(line->b());
        QVERIFY(peer);

        QCOMPARE(c.writeLine("AT"), qint64(3));
        QVERIFY(log.all().contains("writeLine= \"41540d\""));
        // Written just before a break, the line still goes out whole.
        QVERIFY(c.sendBreak(50));
        QCOMPARE(readFor(*peer, 2000, 3), QByteArray("AT\r"));
        QTRY_VERIFY(written.count() >= 1);

        QSignalSpy ready(&c, SIGNAL(readyRead()));
        QSignalSpy activated(&c, SIGNAL(activated()));
        peer->write(QByteArray("OK\r\n\x00\xff", 6));
        QVERIFY(ready.wait(2000));
        QTRY_COMPARE(c.bytesAvailable(), qint64(6));
        QCOMPARE(c.readAll(), QByteArray("OK\r\n\x00\xff", 6));
        QCOMPARE(activated.count(), 1);

        QSignalSpy disconnected(&c, SIGNAL(disconnected()));
        c.close();
        QCOMPARE(disconnected.count(), 1);
        QCOMPARE(statuses.last().at(0).toString(), "Disconnected from " + line->a());
        QCOMPARE(c.write("x"), qint64(-1));
        QVERIFY(!c.sendBreak(50));
        // The device was released: it opens again.
        QVERIFY(c.open());
    }

    // A second open() releases the first port instead of leaving it locked.
    void openTwiceReusesTheDevice()
    {
        SerialConnection c(line->a());
        QVERIFY(c.open());
        QVERIFY(c.open());
        auto peer = openPeer(line->b());
        QVERIFY(peer);
        c.write("x");
        QCOMPARE(readFor(*peer, 2000, 1), QByteArray("x"));
    }

    // RS485 is a receive-only tap: nothing written, nor a break, ever
    // reaches the line, yet writers see their bytes accepted.
    void rs485NeverTransmits()
    {
        MessageLog log;
        Serial485Connection c(line->a() + ":b9600:8,n,1");
        QCOMPARE(c.interfaceName(), QString("serial_485"));
        QVERIFY(c.isPassive());
        QSignalSpy written(&c, &AbstractConnection::bytesWritten);
        QSignalSpy errors(&c, SIGNAL(error(QString)));
        QVERIFY(c.open());
        auto peer = openPeer(line->b());
        QVERIFY(peer);

        QCOMPARE(c.writeLine("AT"), qint64(3));
        QVERIFY(log.all().contains("writeLine= \"41540d\""));
        QCOMPARE(c.write(QByteArray(100, 'x')), qint64(100));
        QVERIFY(!c.sendBreak(50));
        QCOMPARE(readFor(*peer, 300, 1), QByteArray());
        QCOMPARE(written.count(), 0);
        QCOMPARE(errors.count(), 0);

        QSignalSpy ready(&c, SIGNAL(readyRead()));
        peer->write("$USBL\r\n");
        QVERIFY(ready.wait(2000));
        QTRY_COMPARE(c.bytesAvailable(), qint64(7));
        QCOMPARE(c.readAll(), QByteArray("$USBL\r\n"));
    }

    // Long silence makes an RS232 line inactive; an RS485 line that has
    // heard data once stays active while open.
    void inactivity_data()
    {
        QTest::addColumn<bool>("rs485");
        QTest::addColumn<int>("deactivations");
        QTest::newRow("rs232") << false << 1;
        QTest::newRow("rs485") << true << 0;
    }
    void inactivity()
    {
        QFETCH(bool, rs485);
        QFETCH(int, deactivations);
        const QString address = line->a();
        std::unique_ptr<SerialConnection> c(rs485 ? new Serial485Connection(address)
                                                  : new SerialConnection(address));
        QVERIFY(c->open());
        auto peer = openPeer(line->b());
        QVERIFY(peer);
        QSignalSpy ready(c.get(), SIGNAL(readyRead()));
        QSignalSpy deactivated(c.get(), SIGNAL(deactivated()));
        peer->write("a");
        QVERIFY(ready.wait(2000));
        QVERIFY(c->isActive());

        ConnectionTestAccess::ageActivity(*c, 11000);
        ConnectionTestAccess::poll(*c);
        QCOMPARE(deactivated.count(), deactivations);
        QCOMPARE(c->isActive(), deactivations == 0);
    }
};

QTEST_MAIN(SerialConnectionTest)
#include "tst_serialconnection.moc"
