#ifndef SIMULATORPROCESS_H
#define SIMULATORPROCESS_H

#include "PeerProcess.h"

#include <QString>
#include <QStringList>

// A modemsim process on free loopback ports, stopped with SIGTERM when the
// object goes. start() reads the lines where the nodes listen.
class SimulatorProcess
{
public:
    explicit SimulatorProcess(const QStringList& arguments = {});
    ~SimulatorProcess();

    bool start();
    // "127.0.0.1:port" of node `node` (from 1).
    QString tcpAddress(int node) const;
    QString pseudoTerminal(int node) const;
    // Ends the process with SIGTERM; its exit code, or -1 if it did not end well.
    int stop();
    // Resident memory of the process in KiB, -1 when it cannot be read.
    qint64 residentKiB() const;

    // A program of the build's bin folder.
    static QString program(const QString& name);

private:
    QString field(int node, const QString& pattern) const;

    PeerProcess process;
    QStringList arguments;
    QStringList lines;
};

#endif
