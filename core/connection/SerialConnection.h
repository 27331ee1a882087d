#ifndef SERIALCONNECTION_H
#define SERIALCONNECTION_H

#include "AbstractConnection.h"

class QSerialPort;

// RS232 link, address "port[:bBAUD][:DATA,PARITY,STOP]" such as
// COM3:b9600:8,n,1; later fields override earlier ones of the same kind.
// Lines end with a carriage return.
class SerialConnection : public AbstractConnection
{
    Q_OBJECT
    friend class ConnectionTestAccess;

public:
    explicit SerialConnection(const QString& address);
    ~SerialConnection() override;

public slots:
    bool open() override;
    void close() override;
    qint64 writeNative(const QByteArray& data) override;
    QByteArray readAll() override;
    qint64 bytesAvailable() override;
    bool waitForReadyRead(int msecs) override;
    bool waitForConnected(int msecs) override;
    bool sendBreak(int msecs) override;

private slots:
    void portErrorSlot();

private:
    void releasePort();

    QSerialPort* port;
    QString portName;
    QString baudRate;
    QString frameParams;
};

#endif
