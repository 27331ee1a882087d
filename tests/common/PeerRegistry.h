#ifndef PEERREGISTRY_H
#define PEERREGISTRY_H

#include <QList>
#include <QString>

// One run of a peer whose processes may outlive the test that started it
// (an SSH server's sessions are not its children, so they do not end with
// it). Every process of the run carries the run's marker in its environment,
// and a file in a known folder of the temporary folder names the test process
// and the run's folder. A run whose test process is gone (killed, crashed) is
// ended by the next run that registers: its processes killed, its folder and
// its file removed.
class PeerRegistry
{
public:
    // Ends the stale runs, then registers this one with the folder that goes with it.
    explicit PeerRegistry(const QString& folder);
    // Kills the run's processes and removes its file; the folder is the test's to remove.
    ~PeerRegistry();

    // The environment variable and value that mark the run's processes.
    static QString markerName();
    QString markerValue() const { return id; }

    // Kills the run's processes until none is left: those that carry its
    // marker and those that descend from `root`, but not `root` itself (a
    // server that rewrites its process title loses its environment as the
    // system shows it, but not its parent). Returns how many it killed.
    int killProcesses(qint64 root = 0) const;
    // The run's processes as killProcesses() finds them, left running.
    QList<qint64> processes(qint64 root = 0) const;

    // The folder where the runs' files are.
    static QString registryFolder();
    // The processes of the run with marker value `id`, as far as this user may see them.
    static QList<qint64> processesOf(const QString& id);

private:
    static void endStaleRuns();
    static QList<qint64> processes(const QString& id, qint64 root);
    static int kill(const QString& id, qint64 root);

    QString id;
    QString file;
};

#endif
