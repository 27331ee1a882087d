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
    friend class ModemTestAccess;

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

    // Bounds of the fields of an answer line. A header whose name or length
    // field runs longer, or whose length is negative or over the payload
    // limit, is refused: its bytes so far are dropped and what follows is
    // scanned as data again, so a broken header can neither swallow the user
    // data behind it nor make the scanner hold more than these bytes.
    static constexpr int MaxNameSize = 64;
    static constexpr int MaxLengthTextSize = 16;
    static constexpr int MaxPayloadSize = 1 << 20;
    static constexpr int MaxHeldBytes = MaxNameSize + MaxLengthTextSize + MaxPayloadSize;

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
    // Appends to a header field what fits below `limit`; returns how many
    // bytes that was (fewer than `count`: the header is to be refused).
    int collectHeader(QByteArray& field, const char* bytes, int count, int limit);
    // The payload length, or -1 when the length field is refused. Text that
    // is not a number counts as 0.
    int payloadLength() const;
    void refuseHeader(const char* why);
    void complete();
    void dispatch(const QString& answerName, const QString& text);
    void dispatchLinkStatus(QString text);
    void dispatchBytesSent(const QString& text);
    void dispatchBytesDropped(const QString& text);
    void dispatchChannelReport(const QString& text);
    void dispatchUsbl(const QString& text);
    void dispatchNotification(const QString& text);
    void emitInstantMessage(const QRegExp& match, int textCapture);

    int state;
    QByteArray name;
    QByteArray lengthText;
    QByteArray payload;
    int payloadMissing; // payload bytes still to come
    quint64 refusedHeaders;
    int lastSentCounter;
    QRegExp onlineRegExp;
    QRegExp bytesDroppedNameRegExp;
    QRegExp instantMessageRegExp;
    QRegExp shortInstantMessageRegExp;
    QRegExp remoteAddressRegExp;
    QRegExp dropCounterRegExp;
};

#endif
