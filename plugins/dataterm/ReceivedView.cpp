/*
 * Keeps received bytes and echoed sent bytes as time-stamped chunks and shows them as text or as
 * hex dumps. A new chunk is added to the display directly unless the kept total goes over limit.
 * In that case trim drops the oldest bytes and renderAll rebuilds the whole text. Switching the
 * mode or time stamps also rebuilds it. Text goes through stamped, which is restarted on clearData
 * and before each text rebuild.
 */
#include "ReceivedView.h"

#include "ByteFormat.h"

#include <QFontDatabase>
#include <QScrollBar>
#include <QTextCursor>

ReceivedView::ReceivedView(QWidget* parent)
    : QPlainTextEdit(parent)
    , kept(0)
    , limit(DefaultLimit)
    , hex(false)
{
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

void ReceivedView::append(const QByteArray& bytes, const QDateTime& time)
{
    add({ time, bytes, false });
}

void ReceivedView::appendSent(const QByteArray& bytes, const QDateTime& time)
{
    add({ time, bytes, true });
}

void ReceivedView::add(const Chunk& chunk)
{
    if (chunk.bytes.isEmpty())
        return;
    chunks.append(chunk);
    kept += chunk.bytes.size();
    if (kept > limit) {
        trim();
        renderAll();
        return;
    }
    if (hex) {
        // appendPlainText starts a new block, which gives the same separation as the newline join
        // in renderAll.
        appendPlainText(hexBlock(chunk));
        return;
    }
    // Text goes on where the last chunk ended, and the view follows it only
    // when the user was watching the end.
    QScrollBar* bar = verticalScrollBar();
    // Checked before inserting, because the insert raises the maximum.
    const bool atEnd = bar->value() == bar->maximum();
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.insertText(render(chunk));
    if (atEnd)
        bar->setValue(bar->maximum());
}

void ReceivedView::clearData()
{
    chunks.clear();
    kept = 0;
    stamped.restart();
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

void ReceivedView::setTimeStamps(bool on)
{
    if (stamped.stamps() == on)
        return;
    stamped.setStamps(on);
    renderAll();
}

bool ReceivedView::timeStamps() const
{
    return stamped.stamps();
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

QString ReceivedView::render(const Chunk& chunk)
{
    return chunk.sent ? stamped.sent(chunk.bytes, chunk.time) : stamped.received(chunk.bytes, chunk.time);
}

QString ReceivedView::hexBlock(const Chunk& chunk) const
{
    const int size = chunk.bytes.size();
    QString title = chunk.sent ? (size == 1 ? tr("sent 1 byte") : tr("sent %1 bytes").arg(size))
                               : (size == 1 ? tr("1 byte") : tr("%1 bytes").arg(size));
    if (stamped.stamps())
        title.prepend(chunk.time.toString(QStringLiteral("hh:mm:ss.zzz")) + QLatin1String("  "));
    return title + QLatin1Char('\n') + ByteFormat::hexDump(chunk.bytes);
}

void ReceivedView::renderAll()
{
    // A hex dump is only readable line by line; text flows with the window.
    setLineWrapMode(hex ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    QString all;
    if (hex) {
        QStringList blocks;
        blocks.reserve(chunks.size());
        for (const Chunk& chunk : qAsConst(chunks))
            blocks << hexBlock(chunk);
        all = blocks.join(QLatin1Char('\n'));
    } else {
        // Restarted so the rebuilt text is rendered from the same starting state that clearData
        // gives.
        stamped.restart();
        for (const Chunk& chunk : qAsConst(chunks))
            all += render(chunk);
    }
    setPlainText(all);
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void ReceivedView::trim()
{
    // Trims to three quarters of the limit, so a rebuild is not needed on the very next chunk.
    // With limit 1000 the target is 750. If kept is 1100 and the first chunk is 300 bytes, the
    // excess is 350 and the whole chunk goes, leaving 800. A next chunk of 200 then loses its
    // first 50 bytes, leaving 750.
    const qint64 target = limit - limit / 4;
    while (kept > target) {
        Chunk& first = chunks.first();
        const qint64 excess = kept - target;
        if (first.bytes.size() <= excess) {
            kept -= first.bytes.size();
            chunks.removeFirst();
        } else {
            // Here excess is smaller than this chunk's size, so it fits in an int.
            first.bytes.remove(0, int(excess));
            kept -= excess;
        }
    }
}
