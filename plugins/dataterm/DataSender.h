#ifndef DATASENDER_H
#define DATASENDER_H

#include "RateMeter.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>

class AbstractService;

// Feeds user data to the service's modem as fast as the modem's free space
// allows, and keeps the driver's account of it: handed over to the driver,
// reported sent by the modem, and what was lost when the modem dropped data
// or the link went down. One file at a time goes out, read a block at a time,
// so neither the window nor the memory waits on its size.
class DataSender : public QObject
{
    Q_OBJECT

public:
    enum Outcome { Completed, Cancelled, Failed };
    Q_ENUM(Outcome)

    explicit DataSender(AbstractService* service, QObject* parent = nullptr);

    // Queues bytes behind what waits already; false while a file goes out,
    // whose bytes they would split at the far end.
    bool sendBytes(const QByteArray& bytes);
    // False with `error` set when the file cannot be read or another one goes out.
    bool sendFile(const QString& path, QString& error);
    // Stops handing the file over; what the modem holds still goes out.
    void cancel();
    // Stops the file and discards what waits. What the modem holds stays on
    // account: the driver reports sent bytes in the order they were handed
    // over, so the next file's progress must not be credited with them.
    void stop(const QString& reason);
    // The driver forgot everything unconfirmed (modem dropped data, link
    // lost): stops, and writes off what the modem held, saying how much.
    void abandon(const QString& reason);

    bool sendingFile() const;
    QString fileName() const;
    qint64 fileSize() const;
    qint64 fileSent() const;
    qint64 fileHandedOver() const;
    qint64 handedOver() const;
    qint64 reportedSent() const;
    qint64 inModem() const;
    double rate() const;

public slots:
    // Writes what the modem takes; called again on each free-space report.
    void pump();
    void bytesSentSlot(qint64 bytes);

signals:
    void progressChanged();
    void fileFinished(DataSender::Outcome outcome, const QString& text);

private:
    // Next block of the file into `pending`; false after a read failure.
    bool readBlock();
    void finishFile(Outcome outcome, const QString& text);

    AbstractService* service;
    QByteArray pending; // taken from the user or the file, not yet by the modem
    QFile file;
    qint64 m_fileSize;
    qint64 fileRead;
    qint64 fileStart; // stream position of the file's first byte
    QElapsedTimer fileClock;
    qint64 m_handedOver;
    qint64 m_reportedSent;
    qint64 settled; // stream position up to which bytes are reported sent or written off
    RateMeter meter;
};

#endif
