#ifndef NMEALINK_H
#define NMEALINK_H

#include "NmeaLineBuffer.h"
#include "SensorLink.h"

#include <QTimer>

class QSerialPort;
class QTcpSocket;
class QUdpSocket;

// Brings the lines of NMEA sentences in from a TCP server, a UDP port or a
// serial line.
class NmeaLink : public SensorLink
{
    Q_OBJECT

public:
    // A TCP server that neither answers nor refuses is given up after this.
    static constexpr int ConnectTimeoutMs = 3000;

    explicit NmeaLink(QObject* parent = nullptr);
    ~NmeaLink() override;

signals:
    void lineAvailable(const QByteArray& line);

protected:
    // The source must be one of the NMEA kinds.
    void open() override;
    void close() override;

private slots:
    void readyReadSlot();
    void datagramsSlot();

private:
    void deliver(const QList<QByteArray>& lines);

    QTimer connectTimer;
    NmeaLineBuffer lines;
    QTcpSocket* tcp = nullptr;
    QUdpSocket* udp = nullptr;
    QSerialPort* serial = nullptr;
};

#endif
