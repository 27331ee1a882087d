#include "SerialPortDiscoverer.h"

#include <QFileInfo>
#include <QtTest>

class SerialPortDiscovererTest : public QObject
{
    Q_OBJECT

private slots:
    // Each listed name goes straight into a serial address ("name:b9600:8,n,1"):
    // no field separator in it, no repeats, and it names a device the port
    // opens under its bare name.
    void namesFitASerialAddress()
    {
        QObject owner;
        auto* discoverer = new SerialPortDiscoverer(&owner);
        QStringList ports = discoverer->availablePorts();
        qDebug() << "Ports:" << ports;
        QCOMPARE(ports.removeDuplicates(), 0);
        for (const QString& name : ports) {
            QVERIFY(!name.isEmpty());
            QVERIFY2(!name.contains(':'), qPrintable(name));
#ifdef Q_OS_UNIX
            QVERIFY2(QFileInfo::exists("/dev/" + name), qPrintable(name));
#endif
        }
        // Asked afresh each time: two calls with no hardware change agree.
        QCOMPARE(discoverer->availablePorts(), ports);
    }
};

QTEST_MAIN(SerialPortDiscovererTest)
#include "tst_serialportdiscoverer.moc"
