/*
 * Opens a pseudo-terminal pair, keeps both ends open, puts the slave side into raw mode and
 * exposes its path for a host program. Reads come from the master side whenever it is readable and
 * are passed on by received(). Writes are added to a capped pending buffer, which is written out
 * at once as far as the master takes it. Any rest is written when the write notifier reports the
 * master writable again.
 */
#include "PseudoTerminal.h"

#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace {
constexpr int ReadSize = 4096;
// A host that stops reading must not make the simulator hoard its output.
constexpr int MaxPending = 1 << 20;
} // namespace

PseudoTerminal::PseudoTerminal(QObject* parent)
    : QObject(parent)
    , master(-1)
    , slave(-1)
    , readNotifier(nullptr)
    , writeNotifier(nullptr)
{
}

PseudoTerminal::~PseudoTerminal()
{
    // The notifiers go first, so none watches a descriptor that is already closed.
    delete readNotifier;
    delete writeNotifier;
    if (slave >= 0)
        ::close(slave);
    if (master >= 0)
        ::close(master);
}

bool PseudoTerminal::open()
{
    // The master is non-blocking, so neither reads nor writes can stall the event loop.
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    // On any failure the descriptors already opened stay stored, and the destructor closes them.
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        return false;
    const char* name = ::ptsname(master);
    if (!name)
        return false;
    slavePath = QString::fromLocal8Bit(name);
    slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (slave < 0)
        return false;
    // Raw from the start: no echo, no line editing, no CR/LF translation.
    termios settings;
    if (::tcgetattr(slave, &settings) != 0)
        return false;
    ::cfmakeraw(&settings);
    if (::tcsetattr(slave, TCSANOW, &settings) != 0)
        return false;
    readNotifier = new QSocketNotifier(master, QSocketNotifier::Read);
    connect(readNotifier, &QSocketNotifier::activated, this, &PseudoTerminal::readSlot);
    writeNotifier = new QSocketNotifier(master, QSocketNotifier::Write);
    // The write notifier stays off until bytes are pending; while enabled it keeps firing as long
    // as the master is writable.
    writeNotifier->setEnabled(false);
    connect(writeNotifier, &QSocketNotifier::activated, this, &PseudoTerminal::writeSlot);
    return true;
}

QString PseudoTerminal::path() const
{
    return slavePath;
}

void PseudoTerminal::write(const QByteArray& bytes)
{
    if (master < 0)
        return;
    // Output beyond the cap is dropped. Example: with 10 bytes of room left, a 100-byte write
    // keeps only its first 10.
    pending.append(bytes.left(qMax(0, MaxPending - pending.size())));
    writeSlot();
}

void PseudoTerminal::readSlot()
{
    char buffer[ReadSize];
    // One read per notification; data beyond 4096 bytes makes the notifier fire again. End of file
    // and errors emit nothing.
    const ssize_t count = ::read(master, buffer, sizeof buffer);
    if (count > 0)
        emit received(QByteArray(buffer, int(count)));
}

void PseudoTerminal::writeSlot()
{
    while (!pending.isEmpty()) {
        const ssize_t count = ::write(master, pending.constData(), size_t(pending.size()));
        // An interrupted write is retried. A short or refused write leaves the rest for the next
        // writable notification.
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        pending.remove(0, int(count));
    }
    writeNotifier->setEnabled(!pending.isEmpty());
}
