#ifndef SSHSERVER_H
#define SSHSERVER_H

#include <QLockFile>
#include <QProcess>
#include <QScopedPointer>
#include <QSet>
#include <QString>

// An OpenSSH server private to a test: its own configuration and host keys in
// the test's folder, 127.0.0.1 only, one account whose password is made up for
// this run. Needs root (the account and the privilege-separation folder).
class SshServer
{
public:
    static const QString User;

    ~SshServer();

    // Makes the account and picks a free port; returns what went wrong, empty on success.
    QString prepare(const QString& folder);
    // (Re)starts the server on the same port with a newly made host key. With
    // `forceCommand`, every login runs that command whatever the client asks for.
    QString start(const QString& keyType, const QString& forceCommand = QString());
    void stop();
    // Kills every process serving a session, as a crash would end them; the
    // listener stays. Returns how many processes it killed.
    int killSessions();
    // Stops every process serving a session: the server's side of each link
    // falls silent while its socket stays open. killSessions() ends them.
    int freezeSessions();
    // "user:password@127.0.0.1:port".
    QString address() const;

    QString password;
    quint16 port = 0;

private:
    QSet<qint64> sessions() const;

    // Every test program that logs in shares the one account and sets its
    // password: one at a time, across build trees too.
    QLockFile accountLock { "/tmp/oxa-ssh-test-account.lock" };
    QString dir;
    int keyCount = 0;
    QScopedPointer<QProcess> process;
};

// Runs a program to its end; returns what went wrong, empty on success.
QString runProgram(const QString& program, const QStringList& args, const QByteArray& input = QByteArray());

#endif
