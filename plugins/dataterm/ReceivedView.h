#ifndef RECEIVEDVIEW_H
#define RECEIVEDVIEW_H

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPlainTextEdit>

// The received user data, one block per chunk with its time of arrival, as
// text or as a hex dump. It keeps only the latest bytes up to its limit, so a
// long session cannot eat the memory; the whole stream goes to the spool.
class ReceivedView : public QPlainTextEdit
{
    Q_OBJECT

public:
    static constexpr int DefaultLimit = 256 * 1024;

    explicit ReceivedView(QWidget* parent = nullptr);

    void append(const QByteArray& bytes, const QDateTime& time);
    void clearData();
    void setHexMode(bool hex);
    bool hexMode() const;
    // At the limit the oldest quarter goes at once: re-rendering on every
    // chunk would cost more than the chunk.
    void setLimit(int bytes);
    qint64 keptBytes() const;

private:
    struct Chunk
    {
        QDateTime time;
        QByteArray bytes;
    };

    QString render(const Chunk& chunk) const;
    void renderAll();
    void trim();

    QList<Chunk> chunks;
    qint64 kept;
    int limit;
    bool hex;
};

#endif
