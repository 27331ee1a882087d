/*
 * Reads standard input through a socket notifier, up to 64 KiB per wakeup, emitting each chunk. It
 * emits ended once, on end of input or a read error. The notifier starts disabled, so nothing is
 * read until setPaused(false).
 */
#include "StdinReader.h"

#include <QSocketNotifier>

#include <cerrno>
#include <unistd.h>

namespace {
constexpr int ReadSize = 64 * 1024;
}

StdinReader::StdinReader(QObject* parent)
    : QObject(parent)
    , notifier(new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this))
    , atEnd(false)
{
    notifier->setEnabled(false);
    connect(notifier, &QSocketNotifier::activated, this, &StdinReader::readSlot);
}

void StdinReader::setPaused(bool paused)
{
    notifier->setEnabled(!paused && !atEnd);
}

void StdinReader::readSlot()
{
    QByteArray buffer(ReadSize, Qt::Uninitialized);
    const ssize_t count = ::read(STDIN_FILENO, buffer.data(), size_t(buffer.size()));
    // An interrupted or not-ready read keeps the notifier on for the next wakeup.
    if (count < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (count > 0) {
        buffer.truncate(int(count));
        emit dataAvailable(buffer);
        return;
    }
    // End of input, or input that cannot be read any more.
    atEnd = true;
    notifier->setEnabled(false);
    emit ended();
}
