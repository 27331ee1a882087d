#include "Tshark.h"

#include "PeerProcess.h"

#include <QStandardPaths>
#include <QTemporaryDir>

QStringList Tshark::fields(const QString& file, const QStringList& fields, const QStringList& arguments,
                           QString& error)
{
    const QString program = QStandardPaths::findExecutable("tshark");
    if (program.isEmpty()) {
        error = "tshark is not installed";
        return {};
    }
    // Its profile and plug-in folders in a home of its own, so nothing the
    // user set up changes what it shows, and nothing is left behind.
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    PeerProcess tshark;
    tshark.setProcessEnvironment(environment);
    QStringList all = arguments;
    all << "-r" << file << "-T" << "fields" << "-E" << "separator=|";
    for (const QString& field : fields)
        all << "-e" << field;
    // Only standard output is read: as root tshark warns on standard error.
    tshark.start(program, all);
    if (!tshark.waitForFinished(30000) || tshark.exitStatus() != QProcess::NormalExit || tshark.exitCode() != 0) {
        error = "tshark " + all.join(' ') + " failed: " + QString::fromLocal8Bit(tshark.readAllStandardError());
        tshark.kill();
        tshark.waitForFinished(2000);
        return {};
    }
    return QString::fromUtf8(tshark.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}
