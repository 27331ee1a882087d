#include "ReceivedView.h"

#include "ByteFormat.h"

#include <QFontDatabase>
#include <QScrollBar>

ReceivedView::ReceivedView(QWidget* parent)
    : QPlainTextEdit(parent)
    , kept(0)
    , limit(DefaultLimit)
    , hex(false)
{
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

void ReceivedView::append(const QByteArray& bytes, const QDateTime& time)
{
    if (bytes.isEmpty())
        return;
    chunks.append({ time, bytes });
    kept += bytes.size();
    if (kept > limit) {
        trim();
        renderAll();
        return;
    }
    appendPlainText(render(chunks.last()));
}

void ReceivedView::clearData()
{
    chunks.clear();
    kept = 0;
    clear();
}

void ReceivedView::setHexMode(bool on)
{
    if (hex == on)
        return;
    hex = on;
    renderAll();
}

bool ReceivedView::hexMode() const
{
    return hex;
}

void ReceivedView::setLimit(int bytes)
{
    limit = bytes;
    if (kept > limit) {
        trim();
        renderAll();
    }
}

qint64 ReceivedView::keptBytes() const
{
    return kept;
}

QString ReceivedView::render(const Chunk& chunk) const
{
    const QString stamp = chunk.time.toString(QStringLiteral("hh:mm:ss.zzz"));
    if (hex)
        return (chunk.bytes.size() == 1 ? tr("%1  1 byte").arg(stamp)
                                        : tr("%1  %2 bytes").arg(stamp).arg(chunk.bytes.size()))
            + QLatin1Char('\n') + ByteFormat::hexDump(chunk.bytes);
    QString text = ByteFormat::text(chunk.bytes);
    // The next chunk starts a block of its own anyway.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return stamp + QLatin1String("  ") + text;
}

void ReceivedView::renderAll()
{
    QStringList blocks;
    blocks.reserve(chunks.size());
    for (const Chunk& chunk : qAsConst(chunks))
        blocks << render(chunk);
    setPlainText(blocks.join(QLatin1Char('\n')));
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void ReceivedView::trim()
{
    const qint64 target = limit - limit / 4;
    while (kept > target) {
        Chunk& first = chunks.first();
        const qint64 excess = kept - target;
        if (first.bytes.size() <= excess) {
            kept -= first.bytes.size();
            chunks.removeFirst();
        } else {
            first.bytes.remove(0, int(excess));
            kept -= excess;
        }
    }
}
