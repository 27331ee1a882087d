#ifndef SSHSERVER_H
#define SSHSERVER_H

#include <QByteArray>
#include <QScopedPointer>
#include <QString>
#include <QStringList>

class PeerProcess;
class PeerRegistry;

// An OpenSSH server private to a test: its own configuration and host keys in
// the test's folder, 127.0.0.1 only, a free port. Its one login is the account
// the test runs as, with a password made up for this run (see
// preload/SshdAccount.cpp); no account is made and no root is needed. The
// server and every process of its sessions end with the object, or, when the
// test was killed, with the next test that starts a server.
class SshServer
{
public:
    // The name of the account the test runs as.
    static const QString User;

    SshServer();
    ~SshServer();

    // Ends stale servers of killed tests, makes a password and picks a free
    // port; returns what went wrong, empty on success. `folder` is removed
    // with a stale run, so it must be the test's own temporary folder.
    QString prepare(const QString& folder);
    // (Re)starts the server on the same port with a newly made host key. With
    // `forceCommand`, every login runs that command whatever the client asks for.
    QString start(const QString& keyType, const QString& forceCommand = QString());
    // Ends the server and every process of its sessions.
    void stop();
    // Kills every process serving a session, as a crash would end them; the
    // listener stays. Returns how many processes it killed.
    int killSessions();
    // Stops every process serving a session: the server's side of each link
    // falls silent while its socket stays open. killSessions() ends them.
    int freezeSessions();
    // "user:password@127.0.0.1:port".
    QString address() const;
    // The listener's process id, 0 when it does not run.
    qint64 processId() const;
    // The environment entry ("NAME=value") that every process of this server carries.
    QString marker() const;

    QString password;
    quint16 port = 0;

private:
    QString dir;
    int keyCount = 0;
    QScopedPointer<PeerRegistry> peers;
    QScopedPointer<PeerProcess> process;
};

// Runs a program to its end; returns what went wrong, empty on success.
QString runProgram(const QString& program, const QStringList& args, const QByteArray& input = QByteArray());

#endif
