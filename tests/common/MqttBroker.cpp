/*
 * Starts a private mosquitto from a configuration written into the temporary folder, then polls
 * its port until it accepts; publish() runs mosquitto_pub against it. The port is picked on the
 * first start and kept, so a start() after kill() brings the broker back where clients expect it.
 */
#include "MqttBroker.h"

#include "PeerProcess.h"
#include "SshServer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace {
constexpr int StartMs = 10000;

QString brokerProgram()
{
    // Debian puts the broker in sbin, which a user's PATH may lack.
    const QString found = QStandardPaths::findExecutable("mosquitto");
    return found.isEmpty() ? QStandardPaths::findExecutable("mosquitto", { "/usr/sbin", "/usr/local/sbin" })
                           : found;
}

bool takesConnections(quint16 port)
{
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    // True once a TCP connection to the port completes within 200 ms; the probe closes when it
    // goes out of scope.
    return probe.waitForConnected(200);
}
} // namespace

MqttBroker::MqttBroker() = default;

MqttBroker::~MqttBroker()
{
    kill();
}

QString MqttBroker::start()
{
    const QString program = brokerProgram();
    if (program.isEmpty())
        return "mosquitto is not installed";
    if (!dir.isValid())
        return "no temporary folder";
    if (m_port == 0) {
        // This server holds the port only while it lives and releases it on leaving the block,
        // before mosquitto binds it.
        QTcpServer free;
        if (!free.listen(QHostAddress::LocalHost))
            return "no free port";
        m_port = free.serverPort();
    }
    const QString config = dir.filePath("mosquitto.conf");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return "cannot write " + config;
    file.write(QString("listener %1 127.0.0.1\n"
                       "allow_anonymous true\n"
                       "persistence false\n"
                       "log_dest stderr\n"
                       "log_type error\n"
                       "log_type warning\n")
                   .arg(m_port)
                   .toLatin1());
    file.close();
    process.reset(new PeerProcess);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(program, { "-c", config });
    if (!process->waitForStarted(StartMs))
        return "mosquitto did not start: " + process->errorString();
    QDeadlineTimer deadline(StartMs);
    while (!takesConnections(m_port)) {
        // A broker that has exited, for instance one that could not bind the port, fails at once
        // instead of waiting out the 10 s.
        if (deadline.hasExpired() || process->state() != QProcess::Running)
            return "mosquitto does not listen on port " + QString::number(m_port);
        // The broker is another process; nothing of ours to wait on.
        QThread::msleep(20);
    }
    return QString();
}

void MqttBroker::kill()
{
    if (!process || process->state() == QProcess::NotRunning)
        return;
    process->kill();
    // QProcess::kill sends SIGKILL, so the broker gets no chance to close its clients' links.
    process->waitForFinished(StartMs);
}

quint16 MqttBroker::port() const
{
    return m_port;
}

QString MqttBroker::publish(const QString& topic, const QByteArray& payload, bool retained) const
{
    // -s makes mosquitto_pub read the message from standard input; the payload is handed to
    // runProgram with these arguments.
    QStringList arguments { "-h", "127.0.0.1", "-p", QString::number(m_port), "-q", "1", "-t", topic, "-s" };
    if (retained)
        arguments << "-r";
    return runProgram("mosquitto_pub", arguments, payload);
}
