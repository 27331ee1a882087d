#ifndef NMEALINK_H
#define NMEALINK_H

#include "NmeaLineBuffer.h"
#include "SensorSource.h"

#include <QObject>
#include <QTimer>

class Backoff;
class QSerialPort;
class QTcpSocket;
class QUdpSocket;

// Brings the lines of NMEA sentences in from a TCP server, a UDP port or a
// serial line. A source that fails or goes away is said in words and tried
// again after a back-off, until stop().
class NmeaLink : public QObject
{
    Q_OBJECT

public:
    // A TCP server that neither answers nor refuses is given up after this.
    static constexpr int ConnectTimeoutMs = 3000;

    explicit NmeaLink(QObject* parent = nullptr);
    ~NmeaLink() override;

    // The source must be one of the NMEA kinds.
    void start(const SensorSource& source);
    void stop();

signals:
    void lineAvailable(const QByteArray& line);
    void problem(const QString& text);
    void status(const QString& text);

private slots:
    void openSlot();
    void connectedSlot();
    void readyReadSlot();
    void datagramsSlot();
    void failedSlot(const QString& why);

private:
    void close();
    void deliver(const QList<QByteArray>& lines);

    SensorSource source;
    bool running = false;
    Backoff* backoff;
    QTimer connectTimer;
    NmeaLineBuffer lines;
    QTcpSocket* tcp = nullptr;
    QUdpSocket* udp = nullptr;
    QSerialPort* serial = nullptr;
};

#endif
