#ifndef CONNECTIONFACTORY_H
#define CONNECTIONFACTORY_H

#include <QString>

class AbstractConnection;

// Turns an interface name and an address string into a transport.
class ConnectionFactory
{
public:
    // A new connection without parent, or null for an unknown interface name.
    static AbstractConnection* create(const QString& interfaceName, const QString& address);
};

#endif
