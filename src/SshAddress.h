#ifndef SSHADDRESS_H
#define SSHADDRESS_H

#include <QString>

// The SSH address "user:password@host:port" taken apart and put together, so
// that a password can be left out of what is written to disk and asked for
// when the address is used again.
class SshAddress
{
public:
    static QString make(const QString& user, const QString& password, const QString& host, const QString& port);
    // "user@host:port"; an address that does not take apart is returned as it is.
    static QString withoutPassword(const QString& address);
    // True for an address written by withoutPassword().
    static bool lacksPassword(const QString& address);
    static QString withPassword(const QString& address, const QString& password);
};

#endif
