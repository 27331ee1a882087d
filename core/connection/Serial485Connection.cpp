#include "Serial485Connection.h"

#include "ConnectionLog.h"

Serial485Connection::Serial485Connection(const QString& address)
    : SerialConnection(address)
{
    // Distinct from "serial", so that a saved layout does not bring this line
    // back as RS232, which would transmit on it.
    m_interfaceName = "serial_485";
}

bool Serial485Connection::isPassive() const
{
    return true;
}

// Writers above this transport (the modem driver) keep running unchanged;
// their bytes are reported as taken and never reach the line.
qint64 Serial485Connection::writeNative(const QByteArray& data)
{
    return data.size();
}

// A break drives the line as much as data does.
bool Serial485Connection::sendBreak(int)
{
    return false;
}
