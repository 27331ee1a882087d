/*
 * Splits an SSH address on each "@" and ":" and puts it back together, so the password field can
 * be dropped for storage and later put back in.
 */
#include "SshAddress.h"

#include <QRegExp>
#include <QStringList>

namespace {
// The same separators as the SSH transport's: any mix of "@" and ":".
QStringList fields(const QString& address)
{
    return address.split(QRegExp("[@:]"));
}
} // namespace

QString SshAddress::make(const QString& user, const QString& password, const QString& host, const QString& port)
{
    return user + ":" + password + "@" + host + ":" + port;
}

QString SshAddress::withoutPassword(const QString& address)
{
    const QStringList f = fields(address);
    // Four fields are user, password, host and port, so "u:p@h:22" gives "u@h:22". A password
    // holding "@" or ":" makes more than four fields, and then the address comes back unchanged.
    return f.size() == 4 ? f.at(0) + "@" + f.at(2) + ":" + f.at(3) : address;
}

bool SshAddress::lacksPassword(const QString& address)
{
    return fields(address).size() == 3;
}

QString SshAddress::withPassword(const QString& address, const QString& password)
{
    const QStringList f = fields(address);
    // Three fields are user, host and port, so the password goes between the first two.
    return f.size() == 3 ? make(f.at(0), password, f.at(1), f.at(2)) : address;
}
