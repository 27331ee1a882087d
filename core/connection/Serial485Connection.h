#ifndef SERIAL485CONNECTION_H
#define SERIAL485CONNECTION_H

#include "SerialConnection.h"

// RS485 tap: listens on the line and never transmits on it. Passive, so
// silence on the bus never counts as a lost link.
class Serial485Connection : public SerialConnection
{
    Q_OBJECT

public:
    explicit Serial485Connection(const QString& address);

public slots:
    bool isPassive() const override;
    qint64 writeNative(const QByteArray& data) override;
    bool sendBreak(int msecs) override;
};

#endif
