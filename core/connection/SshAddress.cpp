/*
 * Takes SSH addresses apart and puts them together. parse() takes the user up to the first colon
 * and the password up to the last "@", then hands host and port to the TCP parser. The static
 * helpers strip a password from an address or put one back.
 */
#include "SshAddress.h"

#include "TcpAddress.h"

bool SshAddress::parse(const QString& address)
{
    const int colon = address.indexOf(':');
    const int at = address.lastIndexOf('@');
    // For "bob:p@ss@h:22", colon is 3 and the last "@" is 8, giving user "bob" and password
    // "p@ss". A colon at 0 means an empty user, and an "@" before the colon is refused.
    if (colon <= 0 || at < colon)
        return false;
    SshAddress parsed;
    if (!parsed.parseHostPort(address.mid(at + 1)))
        return false;
    parsed.user = address.left(colon);
    parsed.password = address.mid(colon + 1, at - colon - 1);
    *this = parsed;
    return true;
}

bool SshAddress::parseHostPort(const QString& text)
{
    return TcpAddress::parse(text, host, port);
}

QString SshAddress::make(const QString& user, const QString& password, const QString& host, const QString& port)
{
    return user + ":" + password + "@" + host + ":" + port;
}

QString SshAddress::withoutPassword(const QString& address)
{
    SshAddress a;
    return a.parse(address) ? a.user + "@" + a.host + ":" + QString::number(a.port) : QString();
}

bool SshAddress::lacksPassword(const QString& address)
{
    const int at = address.lastIndexOf('@');
    SshAddress a;
    // Any colon before the last "@" means a password is already there, and withPassword() then
    // returns the address unchanged.
    return at > 0 && !address.left(at).contains(':') && a.parseHostPort(address.mid(at + 1));
}

QString SshAddress::withPassword(const QString& address, const QString& password)
{
    if (!lacksPassword(address))
        return address;
    const int at = address.lastIndexOf('@');
    return address.left(at) + ":" + password + address.mid(at);
}
