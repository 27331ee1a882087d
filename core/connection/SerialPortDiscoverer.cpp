/*
 * Asks the system afresh on each call for its serial ports and returns only their names, in the
 * order reported.
 */
#include "SerialPortDiscoverer.h"

#include "ConnectionLog.h"

#include <QSerialPortInfo>

SerialPortDiscoverer::SerialPortDiscoverer(QObject* parent)
    : QObject(parent)
{
}

QStringList SerialPortDiscoverer::availablePorts() const
{
    QStringList names;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        names << info.portName();
    return names;
}
