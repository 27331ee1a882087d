#include "TcpAddress.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

bool TcpAddress::parsePort(const QString& text, quint16& port)
{
    bool ok = false;
    const uint value = text.toUInt(&ok, 10);
    // toUInt takes a sign and blanks; a port is digits only.
    const bool digitsOnly = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
    if (!ok || !digitsOnly || value < 1 || value > 65535)
        return false;
    port = quint16(value);
    return true;
}

bool TcpAddress::parse(const QString& address, QString& host, quint16& port)
{
    const QStringList parts = address.split(':');
    if (parts.size() != 2 || parts.at(0).isEmpty() || !parsePort(parts.at(1), port))
        return false;
    // No name is made of digits and dots only, so such a host must be an
    // IPv4 address; a lookup of "999.1.1.1" would only fail after a while.
    static const QRegularExpression numeric("^[0-9.]+$");
    if (numeric.match(parts.at(0)).hasMatch() && QHostAddress(parts.at(0)).protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    host = parts.at(0);
    return true;
}
