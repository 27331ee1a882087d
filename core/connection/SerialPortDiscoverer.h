#ifndef SERIALPORTDISCOVERER_H
#define SERIALPORTDISCOVERER_H

#include <QObject>
#include <QStringList>

// Lists the workstation's serial ports for the connection dialog.
class SerialPortDiscoverer : public QObject
{
    Q_OBJECT

public:
    explicit SerialPortDiscoverer(QObject* parent = nullptr);

    // Names as a serial connection's address takes them; asked afresh on
    // every call, so ports plugged in meanwhile show up.
    QStringList availablePorts() const;
};

#endif
