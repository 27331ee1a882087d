#include "ReplayConnection.h"

#include "ConnectionLog.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <limits>

namespace {
// What one event-loop turn hands the driver at most: windows still repaint and
// a pause still lands while a replay runs as fast as it can.
constexpr int BatchBytes = 64 * 1024;
constexpr qint64 IndexStep = 4 * 1024 * 1024;
constexpr int ScanSliceMs = 10;
}

ReplayConnection::ReplayConnection(const QString& path)
    : AbstractConnection(path)
{
    m_interfaceName = "replay";
    m_playTimer.setSingleShot(true);
    // Chunks a few milliseconds apart must keep their spacing at 1x.
    m_playTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_playTimer, &QTimer::timeout, this, &ReplayConnection::playDue);
    connect(&m_scanTimer, &QTimer::timeout, this, &ReplayConnection::scanStep);
}

ReplayConnection::~ReplayConnection() = default;

qint64 ReplayConnection::durationUs() const
{
    return m_endUs < 0 ? -1 : m_endUs - m_startUs;
}

qint64 ReplayConnection::positionUs() const
{
    qint64 at = m_playedUs;
    // Between chunks the clock runs on, but never past what comes next.
    if (!m_finished && !m_clock.isPaused() && m_clock.speed() != ReplayClock::maxSpeed)
        at = qMax(at, m_clock.position());
    if (m_haveNext)
        at = qMin(at, m_next.timeUs);
    return qMax<qint64>(0, at - m_startUs);
}

qint64 ReplayConnection::discardedBytes() const
{
    return m_discarded;
}

int ReplayConnection::speed() const
{
    return m_clock.speed();
}

bool ReplayConnection::isPaused() const
{
    return m_clock.isPaused();
}

bool ReplayConnection::isFinished() const
{
    return m_finished;
}

QString ReplayConnection::displayAddress() const
{
    return QFileInfo(m_address).fileName();
}

QString ReplayConnection::problem() const
{
    return m_problem;
}

// A pause or the end of the recording would otherwise look like a silent
// modem, and the service would start the replay over.
bool ReplayConnection::isPassive() const
{
    return true;
}

bool ReplayConnection::open()
{
    qCDebug(lcConnection) << "Opening recording" << m_address;
    close();
    m_reader.reset(new Reader(m_address));
    if (m_reader->open() != Reader::Status::Ok) {
        // Retrying cannot mend a file: the user has to choose another.
        setFailure(Failure::InvalidAddress, m_reader->errorText());
        setError(m_reader->errorText());
        m_reader.reset();
        return false;
    }
    const qint64 firstOffset = m_reader->offset();
    m_problem.clear();
    m_finished = false;
    m_deliveredBytes = 0;
    readNext();
    m_startUs = m_haveNext ? m_next.timeUs : 0;
    m_playedUs = m_startUs;
    m_clock.seek(m_startUs);
    m_index = { { firstOffset, m_startUs } };
    m_lastIndexed = firstOffset;
    m_endUs = -1;
    m_scanner.reset(new Reader(m_address));
    if (m_scanner->open() == Reader::Status::Ok)
        m_scanTimer.start(0);
    connectedSlot();
    if (m_reader->warning() != Reader::Status::Ok)
        setError(m_reader->errorText());
    schedule();
    return true;
}

void ReplayConnection::close()
{
    m_playTimer.stop();
    m_scanTimer.stop();
    m_scanner.reset();
    m_reader.reset();
    m_pending.clear();
    m_haveNext = false;
    if (m_connected)
        disconnectedSlot();
}

qint64 ReplayConnection::writeNative(const QByteArray& data)
{
    if (data.isEmpty())
        return 0;
    m_discarded += data.size();
    emit discardedChanged(m_discarded);
    // The driver paces its writes by what the link reports as written.
    emit bytesWritten(data.size());
    return data.size();
}

QByteArray ReplayConnection::readAll()
{
    QByteArray data;
    data.swap(m_pending);
    return data;
}

qint64 ReplayConnection::bytesAvailable()
{
    return m_pending.size();
}

bool ReplayConnection::waitForReadyRead(int)
{
    return !m_pending.isEmpty();
}

bool ReplayConnection::waitForConnected(int)
{
    return m_connected;
}

void ReplayConnection::setSpeed(int speed)
{
    // Coming back from the fastest pace, the clock stands where it was put
    // last; the replay goes on from what was delivered.
    m_clock.seek(m_startUs + positionUs());
    m_clock.setSpeed(speed);
    schedule();
    emit playbackChanged();
}

void ReplayConnection::setPaused(bool paused)
{
    if (paused == m_clock.isPaused())
        return;
    if (paused) {
        m_clock.pause();
        m_clock.seek(m_startUs + positionUs());
    } else {
        m_clock.resume();
    }
    schedule();
    emit playbackChanged();
}

// From the index entry before the target the records are read over without
// their data until the first one at or after it.
void ReplayConnection::seek(qint64 positionUs)
{
    if (!m_reader)
        return;
    qint64 target = m_startUs + qMax<qint64>(0, positionUs);
    if (m_endUs >= 0)
        target = qMin(target, m_endUs);
    IndexEntry from = m_index.first();
    for (const IndexEntry& entry : qAsConst(m_index)) {
        if (entry.timeUs > target)
            break;
        from = entry;
    }
    m_reader->seek(from.offset);
    m_pending.clear();
    m_problem.clear();
    m_finished = false;
    Reader::Record header;
    for (;;) {
        const qint64 offset = m_reader->offset();
        if (m_reader->next(header, false) != Reader::Status::Ok || header.timeUs >= target) {
            m_reader->seek(offset);
            break;
        }
    }
    readNext();
    m_playedUs = target;
    m_clock.seek(target);
    schedule();
}

void ReplayConnection::readNext()
{
    const Reader::Status status = m_reader->next(m_next);
    m_haveNext = status == Reader::Status::Ok;
    if (!m_haveNext && status != Reader::Status::End)
        m_problem = m_reader->errorText();
}

void ReplayConnection::schedule()
{
    if (!m_reader || m_finished)
        return;
    if (!m_haveNext) {
        finish();
        return;
    }
    const qint64 wait = m_clock.msUntil(m_next.timeUs);
    if (wait < 0)
        m_playTimer.stop();
    else
        m_playTimer.start(int(qMin<qint64>(wait, std::numeric_limits<int>::max())));
}

void ReplayConnection::playDue()
{
    qint64 taken = 0;
    while (m_haveNext && taken < BatchBytes && m_clock.msUntil(m_next.timeUs) == 0) {
        switch (m_next.kind) {
        case Reader::Record::Kind::Received:
            m_pending.append(m_next.bytes);
            m_deliveredBytes += m_next.bytes.size();
            break;
        case Reader::Record::Kind::Event:
            setStatus("Recording: " + m_next.text);
            break;
        case Reader::Record::Kind::Sent:
            break;
        }
        taken += qMax(1, m_next.length);
        m_playedUs = m_next.timeUs;
        readNext();
    }
    if (m_clock.speed() == ReplayClock::maxSpeed)
        m_clock.seek(m_playedUs);
    if (!m_pending.isEmpty())
        readyReadSlot();
    // The driver may have closed the link while it read.
    if (m_reader)
        schedule();
}

void ReplayConnection::finish()
{
    m_playTimer.stop();
    m_finished = true;
    if (!m_problem.isEmpty())
        setError(m_problem + "; " + playedText());
    setStatus("Replay finished");
    emit eof();
}

QString ReplayConnection::playedText() const
{
    return QString("played %1 s of the recording, %2 bytes received")
        .arg(double(m_playedUs - m_startUs) / 1e6, 0, 'f', 3)
        .arg(m_deliveredBytes);
}

// A slice per event-loop turn: the duration of a file of gigabytes comes
// without freezing the window.
void ReplayConnection::scanStep()
{
    QElapsedTimer slice;
    slice.start();
    Reader::Record header;
    while (slice.elapsed() < ScanSliceMs) {
        const qint64 offset = m_scanner->offset();
        if (m_scanner->next(header, false) != Reader::Status::Ok) {
            m_scanTimer.stop();
            m_scanner.reset();
            m_endUs = qMax(m_endUs, m_startUs);
            emit durationKnown(durationUs());
            return;
        }
        m_endUs = header.timeUs;
        if (offset - m_lastIndexed >= IndexStep) {
            m_index.append({ offset, header.timeUs });
            m_lastIndexed = offset;
        }
    }
}
