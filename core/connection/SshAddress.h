#ifndef SSHADDRESS_H
#define SSHADDRESS_H

#include <QString>

// The SSH address "user:password@host:port" taken apart and put together.
// The user ends at the first ":" and the password at the last "@", so a
// password may hold both separators; host and port follow the TCP rules.
// An address saved without its password ("user@host:port") gets one again
// when it is used.
class SshAddress
{
public:
    // Takes `address` apart; false, leaving this object as it was, when it
    // is not a full address with a user, a host and a valid port.
    bool parse(const QString& address);

    QString user;
    QString password;
    QString host;
    quint16 port = 0;

    static QString make(const QString& user, const QString& password, const QString& host, const QString& port);
    // "user@host:port"; empty for an address that does not take apart, which
    // therefore can never be stored with its password in it.
    static QString withoutPassword(const QString& address);
    // True for an address written by withoutPassword().
    static bool lacksPassword(const QString& address);
    static QString withPassword(const QString& address, const QString& password);

private:
    bool parseHostPort(const QString& text);
};

#endif
