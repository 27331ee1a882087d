/*
 * Keeps received bytes in a temporary file that is opened on the first append, and copies them to
 * a chosen path through QSaveFile. A failed open or write sets gap, which blocks further appends
 * and every save until clear truncates the file and resets the flag.
 */
#include "ReceiveSpool.h"

#include <QDir>
#include <QSaveFile>

namespace {
constexpr qint64 CopyBlock = 64 * 1024;
}

ReceiveSpool::ReceiveSpool()
    : file(QDir::tempPath() + QStringLiteral("/oxa-received-XXXXXX"))
    , gap(false)
{
}

bool ReceiveSpool::append(const QByteArray& bytes)
{
    if (gap)
        return false;
    // The file is opened lazily, so size() reports 0 until the first append.
    if ((!file.isOpen() && !file.open()) || file.write(bytes) != bytes.size()) {
        error = file.errorString();
        gap = true;
        return false;
    }
    return true;
}

bool ReceiveSpool::saveTo(const QString& path)
{
    if (gap)
        return false; // a file with a hole in it would pass for the received data
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        error = out.errorString();
        return false;
    }
    if (file.isOpen()) {
        // Writes always go at the end, so the position is the end. Copying moves it, so every exit
        // from the copy seeks back there and later appends continue after the kept data.
        const qint64 end = file.pos();
        file.seek(0);
        while (file.pos() < end) {
            const QByteArray block = file.read(qMin(CopyBlock, end - file.pos()));
            if (block.isEmpty() || out.write(block) != block.size()) {
                error = block.isEmpty() ? file.errorString() : out.errorString();
                file.seek(end);
                out.cancelWriting();
                return false;
            }
        }
        file.seek(end);
    }
    if (!out.commit()) {
        error = out.errorString();
        return false;
    }
    return true;
}

void ReceiveSpool::clear()
{
    gap = false;
    error.clear();
    if (!file.isOpen())
        return;
    file.resize(0);
    file.seek(0);
}

bool ReceiveSpool::isComplete() const
{
    return !gap;
}

qint64 ReceiveSpool::size() const
{
    return file.isOpen() ? file.pos() : 0;
}

QString ReceiveSpool::errorString() const
{
    return error;
}
