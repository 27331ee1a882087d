#ifndef INSTANTMESSAGE_H
#define INSTANTMESSAGE_H

#include <QByteArray>
#include <QString>

// An instant message as a modem takes it from its host ("*SENDIM,length,
// address,ack|noack,text") and hands it to the host at the other end (a
// RECVIM notification).
struct InstantMessage
{
    int address = 0;
    bool ack = false;
    QString text;

    // Reads the command text after "+++AT"; false when it is malformed or
    // the length does not match the text.
    static bool parse(const QString& command, InstantMessage& message);
    // True when the command is an instant message at all.
    static bool isInstantMessage(const QString& command);

    // Payload of the RECVIM notification for the receiving host.
    QByteArray received(int from, int to, int durationUs, int rssi, int integrity, int propagationUs,
                        double velocity) const;
};

#endif
