#ifndef TCPADDRESS_H
#define TCPADDRESS_H

#include <QString>

// The "host:port" address of the TCP transports. An address that cannot be
// right is refused here, so it never reaches the network as some other port
// or is retried for ever.
class TcpAddress
{
public:
    // A decimal port in 1..65535.
    static bool parsePort(const QString& text, quint16& port);
    // Exactly one colon, a host that can be looked up (not empty, and not
    // digits and dots that make no IPv4 address) and a valid port.
    static bool parse(const QString& address, QString& host, quint16& port);
};

#endif
