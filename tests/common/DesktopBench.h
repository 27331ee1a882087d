#ifndef DESKTOPBENCH_H
#define DESKTOPBENCH_H

#include "SimulatorProcess.h"
#include "VirtualDisplay.h"

#include <QProcess>
#include <QString>
#include <QStringList>

// The real program on a virtual display of its own, against the modem
// simulator, for a whole test: a store whose connection history points at
// the simulator's node 1, and the program started on that store.
class DesktopBench
{
public:
    explicit DesktopBench(const QStringList& simulatorArguments = {});

    // Starts the display and the simulator; what went wrong, empty on success.
    QString start();
    // The simulator's node 1 on loopback.
    quint16 modemPort() const { return port; }

    // Writes a store under the config folder `config` whose history names
    // node 1 and the test service, so that Return in the connection dialog
    // opens exactly that.
    void seedHistory(const QString& config) const;
    // Starts the program in `program` on the store under `config`.
    void startProgram(QProcess& program, const QString& config, const QStringList& arguments = {}) const;

    VirtualDisplay display;

private:
    SimulatorProcess simulator;
    quint16 port = 0;
};

#endif
