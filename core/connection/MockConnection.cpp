#include "MockConnection.h"

#include "ConnectionLog.h"


MockConnection::MockConnection(const QString& address)
    : AbstractConnection(address)
    , writeLimit(1024)
{
    // Named so that a saved layout can bring the mock back.
    m_interfaceName = "mock";
}

// Bypasses the activity bookkeeping on purpose: handed-in data alone does not
// make the mock active, only waitForReadyRead() does.
void MockConnection::receive(const QByteArray& data)
{
    qCDebug(lcConnection) << "Recv=" << data.toHex();
    receiveBuffer.append(data);
    emit readyRead();
}

void MockConnection::setWriteLimit(int limit)
{
    writeLimit = limit;
}

bool MockConnection::open()
{
    connectedSlot();
    return true;
}

void MockConnection::close()
{
    disconnectedSlot();
}

qint64 MockConnection::writeNative(const QByteArray& data)
{
    if (data.isEmpty())
        return 0;
    const qint64 n = qMin<qint64>(data.size(), writeLimit);
    emit bytesWritten(n);
    return n;
}

QByteArray MockConnection::readAll()
{
    QByteArray data;
    data.swap(receiveBuffer);
    return data;
}

qint64 MockConnection::bytesAvailable()
{
    return receiveBuffer.size();
}

bool MockConnection::waitForReadyRead(int)
{
    readyReadSlot();
    return true;
}

bool MockConnection::waitForConnected(int)
{
    return true;
}

qint64 MockConnection::writeLine(const QString& line)
{
    qCDebug(lcConnection) << "writeLine=" << line;
    return AbstractConnection::writeLine(line);
}
