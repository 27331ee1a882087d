#ifndef BACKESCSEQPROCESSOR_H
#define BACKESCSEQPROCESSOR_H

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QRegExp>
#include <QString>
#include <QStringList>

// Picks the modem's answer lines out of the bytes received in data mode,
// leaves the user data around them in place and turns each line into a
// typed signal. Lines may be split over any number of chunks.
class BackEscSeqProcessor : public QObject
{
    Q_OBJECT

public:
    explicit BackEscSeqProcessor(QObject* parent);

    // Removes every byte of an answer line from `data`, including "+" bytes
    // that may still start one in the next chunk; returns true if at least one
    // answer line was completed.
    bool process(QByteArray& data);
    void reset();
    // The "+" bytes held at the end of the last chunk as the possible start
    // of an answer line. When no more data can come they are user data (one,
    // or a stuffed pair whose "-" never came); three are an escape cut short.
    // Scanning starts afresh.
    int takeHeldPluses();

    // A name, length or payload longer than this is consumed but not stored,
    // and the line is dropped: a broken length field must not make the
    // scanner hold on to an unbounded amount of data.
    static constexpr int MaxFieldSize = 1 << 20;

signals:
    void acousticLinkStatusAvailable(QString);
    void bufferFreeSpaceAvailable(QList<int>);
    void bufferSizeAvailable(QList<int>);
    void bytesSentAvailable(int);
    void instantMessageAvailable(QString);
    void instantMessageSentStatus(bool);
    void integrityLevelAvailable(QString, QString);
    void l2rBitrateAvailable(QString, QString, QString, QString);
    void localAddressAvailable(int);
    void logAvailable(QStringList);
    void propagationTimeAvailable(int);
    void r2lBitrateAvailable(QString, QString, QString, QString);
    void remoteAddressAvailable(int);
    void remoteAddressSettingFailed();
    void remoteAddressSettingSucceed();
    void rmsAvailable(QString, QString);
    void streamNumberAvailable(int);
    void usblAvailable(int, int, double, double, double);
    void bytesDropped(int);
    void soundSpeedAvailable(int);
    // A received instant message with the address of the modem that sent it.
    void instantMessageReceived(int sender, QString message);

private:
    enum State {
        Scanning,
        OnePlus,
        TwoPlus,
        Escape,
        Prefix,
        Name,
        Length,
        Payload,
    };

    void clearFields();
    // Appends up to `count` bytes to `field`, or marks the line too long.
    void collect(QByteArray& field, const char* bytes, int count);
    void complete();
    void dispatch(const QString& answerName, const QString& text);
    void dispatchLinkStatus(QString text);
    void dispatchBytesSent(const QString& text);
    void dispatchChannelReport(const QString& text);
    void dispatchUsbl(const QString& text);
    void dispatchNotification(const QString& text);
    void emitInstantMessage(const QRegExp& match, int textCapture);

    int state;
    QByteArray name;
    QByteArray lengthText;
    QByteArray payload;
    int payloadMissing; // payload bytes still to come
    bool tooLong;
    int lastSentCounter;
    QRegExp onlineRegExp;
    QRegExp bytesDroppedNameRegExp;
    QRegExp instantMessageRegExp;
    QRegExp shortInstantMessageRegExp;
    QRegExp remoteAddressRegExp;
    QRegExp dropCounterRegExp;
};

#endif
