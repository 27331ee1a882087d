#ifndef RECEIVEDVIEW_H
#define RECEIVEDVIEW_H

#include "StampedText.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPlainTextEdit>

// The received user data as flowing text with a time stamp at each line
// start, or as a hex dump of each chunk under its time of arrival; lines the
// user sent can be shown among it. It keeps only the latest bytes up to its
// limit, so a long session cannot eat the memory; the whole received stream
// goes to the spool.
class ReceivedView : public QPlainTextEdit
{
    Q_OBJECT

public:
    static constexpr int DefaultLimit = 256 * 1024;

    explicit ReceivedView(QWidget* parent = nullptr);

    void append(const QByteArray& bytes, const QDateTime& time);
    // Bytes the user sent, shown as such and never saved as received.
    void appendSent(const QByteArray& bytes, const QDateTime& time);
    void clearData();
    void setHexMode(bool hex);
    bool hexMode() const;
    void setTimeStamps(bool on);
    bool timeStamps() const;
    // At the limit the oldest quarter goes at once: re-rendering on every
    // chunk would cost more than the chunk.
    void setLimit(int bytes);
    qint64 keptBytes() const;

private:
    struct Chunk
    {
        QDateTime time;
        QByteArray bytes;
        bool sent;
    };

    void add(const Chunk& chunk);
    QString render(const Chunk& chunk);
    QString hexBlock(const Chunk& chunk) const;
    void renderAll();
    void trim();

    QList<Chunk> chunks;
    StampedText stamped;
    qint64 kept;
    int limit;
    bool hex;
};

#endif
