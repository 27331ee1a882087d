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

namespace {
const QString SinglePeerOption("single");
}

bool TcpAddress::parseListen(const QString& address, QHostAddress& local, quint16& port, bool& singlePeer)
{
    const QStringList parts = address.split(':');
    if (parts.size() < 2 || parts.size() > 3 || (parts.size() == 3 && parts.at(2) != SinglePeerOption)
        || !parsePort(parts.at(1), port))
        return false;
    const QHostAddress given = parts.at(0).isEmpty() ? QHostAddress(QHostAddress::AnyIPv4) : QHostAddress(parts.at(0));
    if (given.protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    local = given;
    singlePeer = parts.size() == 3;
    return true;
}

QString TcpAddress::makeListen(const QString& local, const QString& port, bool singlePeer)
{
    // Without an address of its own the listener takes all of them.
    return (local.isEmpty() ? QString("0.0.0.0") : local) + ":" + port + (singlePeer ? ":" + SinglePeerOption : QString());
}
