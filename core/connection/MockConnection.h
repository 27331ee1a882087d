#ifndef MOCKCONNECTION_H
#define MOCKCONNECTION_H

#include "AbstractConnection.h"

// A transport without a device: links up at once, swallows what is written
// (reported as written in pieces of at most writeLimit bytes) and delivers
// only what is handed in through receive().
class MockConnection : public AbstractConnection
{
    Q_OBJECT

public:
    explicit MockConnection(const QString& address);

    void receive(const QByteArray& data);
    void setWriteLimit(int limit);

public slots:
    bool open() override;
    void close() override;
    qint64 writeNative(const QByteArray& data) override;
    QByteArray readAll() override;
    qint64 bytesAvailable() override;
    bool waitForReadyRead(int msecs) override;
    bool waitForConnected(int msecs) override;
    qint64 writeLine(const QString& line) override;

private:
    QByteArray receiveBuffer;
    int writeLimit;
};

#endif
