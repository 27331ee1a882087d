#ifndef TCPADDRESS_H
#define TCPADDRESS_H

#include <QHostAddress>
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

    // The listening transport's "address:port", optionally followed by
    // ":single" when a second peer is refused while one is connected. The
    // address is the one local IPv4 address listened on; empty (or 0.0.0.0)
    // means all of them.
    static bool parseListen(const QString& address, QHostAddress& local, quint16& port, bool& singlePeer);
    static QString makeListen(const QString& local, const QString& port, bool singlePeer);
};

#endif
