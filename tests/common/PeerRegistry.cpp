#include "PeerRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMultiMap>
#include <QSaveFile>
#include <QThread>
#include <QUuid>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {

const char* const FileSuffix = ".peer";

// The fields of a process's stat line after its name (which may hold blanks):
// state, parent, ..., the start time at index 19.
QList<QByteArray> statFields(qint64 pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2).split(' ');
}

// With the process id, the start time (clock ticks since boot) tells a live
// process from a later one that got the same id.
QByteArray startTime(qint64 pid)
{
    return statFields(pid).value(19);
}

QList<qint64> processIds()
{
    QList<qint64> ids;
    for (const QString& name : QDir("/proc").entryList(QDir::Dirs))
        if (name.toLongLong() > 0)
            ids << name.toLongLong();
    return ids;
}

QList<qint64> descendantsOf(qint64 root)
{
    QMultiMap<qint64, qint64> children;
    for (qint64 pid : processIds())
        children.insert(statFields(pid).value(1).toLongLong(), pid);
    QList<qint64> found;
    QList<qint64> parents { root };
    while (!parents.isEmpty()) {
        const QList<qint64> next = children.values(parents.takeFirst());
        found += next;
        parents += next;
    }
    return found;
}

} // namespace

PeerRegistry::PeerRegistry(const QString& folder)
    : id(QUuid::createUuid().toString(QUuid::Id128))
{
    endStaleRuns();
    const qint64 self = QCoreApplication::applicationPid();
    file = registryFolder() + "/" + id + FileSuffix;
    // Another run may remove the emptied folder between our making it and writing.
    for (int attempt = 0; attempt < 3; ++attempt) {
        QDir().mkpath(registryFolder());
        QSaveFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            continue;
        out.write(QByteArray::number(self) + '\n' + startTime(self) + '\n' + QFile::encodeName(folder) + '\n');
        if (out.commit())
            break;
    }
}

PeerRegistry::~PeerRegistry()
{
    killProcesses();
    QFile::remove(file);
    QDir().rmdir(registryFolder());
}

QString PeerRegistry::markerName()
{
    return "OXA_TEST_PEER";
}

QString PeerRegistry::registryFolder()
{
    // One per user: users cannot end each other's processes anyway.
    return QDir::tempPath() + "/oxa-test-peers-" + QString::number(getuid());
}

int PeerRegistry::killProcesses(qint64 root) const
{
    return kill(id, root);
}

QList<qint64> PeerRegistry::processesOf(const QString& id)
{
    const QByteArray entry = (markerName() + "=" + id).toLatin1();
    QList<qint64> found;
    for (qint64 pid : processIds()) {
        QFile environ(QString("/proc/%1/environ").arg(pid));
        // A zombie's environment reads empty: it holds nothing any more.
        if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(entry))
            found << pid;
    }
    return found;
}

QList<qint64> PeerRegistry::processes(qint64 root) const
{
    return processes(id, root);
}

QList<qint64> PeerRegistry::processes(const QString& id, qint64 root)
{
    QList<qint64> found = processesOf(id);
    if (root > 0)
        found += descendantsOf(root);
    found.removeAll(root);
    return found;
}

int PeerRegistry::kill(const QString& id, qint64 root)
{
    int killed = 0;
    // A process may fork while the others are killed: go on until none is found.
    for (int round = 0; round < 50; ++round) {
        const QList<qint64> found = processes(id, root);
        if (found.isEmpty())
            break;
        for (qint64 pid : found)
            killed += ::kill(pid_t(pid), SIGKILL) == 0 ? 1 : 0;
        QThread::msleep(20);
    }
    return killed;
}

void PeerRegistry::endStaleRuns()
{
    const QDir registry(registryFolder());
    for (const QString& name : registry.entryList({ QString("*") + FileSuffix }, QDir::Files)) {
        QFile f(registry.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = f.readAll().split('\n');
        if (lines.size() < 3)
            continue;
        const qint64 owner = lines.at(0).toLongLong();
        if (!startTime(owner).isEmpty() && startTime(owner) == lines.at(1))
            continue;
        kill(name.chopped(int(qstrlen(FileSuffix))), 0);
        // Only a folder of the temporary folder is ever removed.
        const QString folder = QFile::decodeName(lines.at(2));
        if (folder.startsWith(QDir::tempPath() + "/") && !folder.contains("/../"))
            QDir(folder).removeRecursively();
        f.remove();
    }
}
