#ifndef SCRIPTEDMODEM_H
#define SCRIPTEDMODEM_H

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QTcpServer>

class QTcpSocket;

// A modem on a loopback TCP port that answers from a script: for the answers
// and failures the simulator does not produce. It answers the driver's probe,
// switches to command mode on the escape, and answers each command line with
// the lines scripted for it (a default value for a query, "OK" for a
// setting); an empty script line list means no answer at all.
class ScriptedModem : public QObject
{
    Q_OBJECT

public:
    ScriptedModem();

    QString address() const;
    // Answers the driver's probe now, if it came; later ones are answered at once.
    void answerProbe();
    // Closes the link to the host, as a modem that goes away.
    void dropHost();

    QMap<QString, QStringList> script;
    bool probeAnswered = true;
    bool commandMode = false;
    bool probeReceived = false;
    // Command lines of command mode without "AT", but the return to data mode.
    QStringList commands;
    QStringList backEscSeqs;

private:
    void newConnectionSlot();
    void readyReadSlot();
    void dataModeInput();
    void commandModeInput();
    void send(const QByteArray& bytes);
    QStringList answerTo(const QString& command) const;

    QTcpServer server;
    QTcpSocket* host = nullptr;
    QByteArray input;
};

#endif
