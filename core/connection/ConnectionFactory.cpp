/*
 * Maps an interface name to a new transport for the given address. The name must match exactly,
 * with no case folding. The caller owns the result, which has no parent. Any other name gives
 * null, which the caller must check before use.
 */
#include "ConnectionFactory.h"
#include "ConnectionLog.h"
#include "MockConnection.h"
#include "ReplayConnection.h"
#include "Serial485Connection.h"
#include "SerialConnection.h"
#include "SSHConnection.h"
#include "TcpConnection.h"
#include "TcpListenConnection.h"

AbstractConnection* ConnectionFactory::create(const QString& interfaceName, const QString& address)
{
    if (interfaceName == "tcp")
        return new TcpConnection(address);
    if (interfaceName == "tcpl")
        return new TcpListenConnection(address);
    if (interfaceName == "serial")
        return new SerialConnection(address);
    if (interfaceName == "serial_485")
        return new Serial485Connection(address);
    if (interfaceName == "mock")
        return new MockConnection(address);
    if (interfaceName == "ssh")
        return new SSHConnection(address);
    if (interfaceName == "replay")
        return new ReplayConnection(address);
    return nullptr;
}
