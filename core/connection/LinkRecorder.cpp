#include "LinkRecorder.h"

#include "AbstractConnection.h"
#include "PcapngBlocks.h"
#include "RecordingFileWriter.h"
#include "RecordingLog.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

QString describe(const QString& interfaceName, const QString& displayAddress)
{
    static const QHash<QString, QString> kinds {
        { "tcp", "TCP client to %1" },     { "tcpl", "TCP listener on %1" },
        { "serial", "Serial line %1" },    { "serial_485", "RS-485 serial line %1" },
        { "ssh", "SSH link to %1" },       { "mock", "Mock link %1" },
    };
    return kinds.value(interfaceName, interfaceName + " link to %1").arg(displayAddress);
}

} // namespace

LinkRecorder::LinkRecorder(AbstractConnection* link, const Options& options, QObject* parent)
    : QObject(parent)
    , link(link)
    , options(options)
    , writer(new RecordingFileWriter)
    , startUs(QDateTime::currentMSecsSinceEpoch() * 1000)
{
    clock.start();
    writer->moveToThread(&thread);
    connect(writer, &RecordingFileWriter::wrote, this, &LinkRecorder::writerWrote);
    connect(writer, &RecordingFileWriter::failed, this,
            [this](const QString& text) { stop("Recording stopped: " + text); });
    thread.setObjectName("recording");
    thread.start(QThread::LowPriority);

    flushTimer.setSingleShot(true);
    flushTimer.setInterval(batchMs);
    connect(&flushTimer, &QTimer::timeout, this, &LinkRecorder::flush);

    connect(link, &AbstractConnection::received, this,
            [this](const QByteArray& bytes) { addPacket(PcapngBlocks::Direction::Received, bytes); });
    connect(link, &AbstractConnection::sent, this,
            [this](const QByteArray& bytes) { addPacket(PcapngBlocks::Direction::Sent, bytes); });
    connect(link, &AbstractConnection::connected, this, &LinkRecorder::openSession);
    connect(link, &AbstractConnection::disconnected, this, [this] {
        addEvent("closed");
        endSession();
    });
    // Outside a session these go to the log only: a link that fails to open
    // every second would otherwise leave a file per attempt.
    connect(link, &AbstractConnection::connectionFailed, this,
            [this] { addEvent("failed: " + this->link->failureText()); });
    connect(link, &AbstractConnection::error, this, [this](const QString& text) { addEvent("error: " + text); });
    connect(link, &QObject::destroyed, this, [this] { endSession(); });

    // Switched on while the link is up: the session is already going.
    if (link->isConnected())
        startSession();
}

LinkRecorder::~LinkRecorder()
{
    if (recording)
        flush();
    // Blocking: quitting the thread's loop would drop what is still queued.
    QMetaObject::invokeMethod(writer, &RecordingFileWriter::finish, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
    delete writer;
}

bool LinkRecorder::isRecording() const
{
    return recording;
}

QString LinkRecorder::currentFile() const
{
    return path;
}

QString LinkRecorder::baseName(const QString& interfaceName, const QString& displayAddress, const QDateTime& start)
{
    QString address = displayAddress;
    address.replace(QRegularExpression("[^A-Za-z0-9.-]"), "_");
    return QString("%1-%2-%3").arg(interfaceName, address, start.toString("yyyyMMdd-HHmmss"));
}

QString LinkRecorder::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/recordings";
}

void LinkRecorder::openSession()
{
    if (!recording || inSession)
        return;
    startSession();
    addEvent("opened");
}

void LinkRecorder::addPacket(PcapngBlocks::Direction direction, const QByteArray& bytes)
{
    // Whoever else listens to connected() may write before this recorder
    // hears of it: the first bytes of a link open its session.
    if (link->isConnected())
        openSession();
    if (!makeRoom(PcapngBlocks::packetBlocksSize(bytes.size()), false))
        return;
    PcapngBlocks::appendPacketBlocks(buffer, nowUs(), direction, bytes);
    added();
}

void LinkRecorder::startSession()
{
    inSession = true;
    // One file takes every session of a fixed path.
    if (!path.isEmpty())
        return;
    if (options.fixedPath.isEmpty()) {
        base = options.folder + "/" + baseName(link->interfaceName(), link->displayAddress(), QDateTime::currentDateTime());
        part = 0;
    }
    startFile(QString());
}

void LinkRecorder::endSession()
{
    inSession = false;
    if (!recording || path.isEmpty() || !options.fixedPath.isEmpty())
        return;
    flush();
    QMetaObject::invokeMethod(writer, &RecordingFileWriter::finish, Qt::QueuedConnection);
    path.clear();
}

void LinkRecorder::startFile(const QString& firstEvent)
{
    path = options.fixedPath.isEmpty() ? nextPath() : options.fixedPath;
    QByteArray head = header();
    if (!firstEvent.isEmpty())
        head += PcapngBlocks::eventBlock(nowUs(), firstEvent);
    fileBytes = head.size();
    fileHasPackets = false;
    backlog += head.size();
    const QString file = path;
    QMetaObject::invokeMethod(writer, [w = writer, file, head] { w->startFile(file, head); }, Qt::QueuedConnection);
    qCDebug(lcRecording) << "Recording" << link->displayAddress() << "to" << path;
    emit fileStarted(path);
}

QString LinkRecorder::nextPath()
{
    QString candidate;
    do {
        ++part;
        candidate = base + (part > 1 ? QString("-%1").arg(part) : QString()) + ".pcapng";
    } while (QFileInfo::exists(candidate));
    return candidate;
}

QByteArray LinkRecorder::header() const
{
    const QString display = link->displayAddress();
    return PcapngBlocks::sectionHeader(options.application)
        + PcapngBlocks::interfaceBlock(link->interfaceName() + " " + display, describe(link->interfaceName(), display));
}

bool LinkRecorder::makeRoom(int size, bool isEvent)
{
    if (!recording || path.isEmpty())
        return false;
    // An event stays with the traffic it belongs to, a few bytes past the
    // limit rather than alone in a file of its own; a chunk larger than the
    // limit gets a file of its own.
    if (options.fixedPath.isEmpty() && !isEvent && fileHasPackets
        && fileBytes + buffer.size() + size > options.maxBytes) {
        flush();
        startFile("continued from " + QFileInfo(path).fileName());
    }
    fileHasPackets = fileHasPackets || !isEvent;
    if (buffer.isEmpty())
        flushTimer.start();
    return true;
}

void LinkRecorder::added()
{
    if (buffer.size() >= batchBytes)
        flush();
}

void LinkRecorder::add(const QByteArray& blocks, bool isEvent)
{
    if (!makeRoom(blocks.size(), isEvent))
        return;
    buffer += blocks;
    added();
}

void LinkRecorder::addEvent(const QString& text)
{
    if (path.isEmpty())
        qCDebug(lcRecording) << "Not in a recorded session:" << text;
    add(PcapngBlocks::eventBlock(nowUs(), text), true);
}

void LinkRecorder::flush()
{
    flushTimer.stop();
    if (buffer.isEmpty())
        return;
    QByteArray blocks;
    blocks.swap(buffer);
    // Room for a batch of small chunks, kept under the size from which the
    // allocator maps fresh pages: those fault in one by one on the link's
    // thread at every batch (a large chunk still grows the buffer).
    buffer.reserve(batchBytes + 4096);
    fileBytes += blocks.size();
    backlog += blocks.size();
    QMetaObject::invokeMethod(writer, [w = writer, blocks] { w->append(blocks); }, Qt::QueuedConnection);
    if (backlog > maxBacklog)
        stop("Recording stopped: the disk does not keep up");
}

void LinkRecorder::writerWrote(qint64 bytes)
{
    backlog -= bytes;
}

void LinkRecorder::stop(const QString& reason)
{
    if (!recording)
        return;
    recording = false;
    flushTimer.stop();
    buffer.clear();
    if (link)
        disconnect(link, nullptr, this, nullptr);
    // Whatever the disk has not taken yet is given up: waiting for it could
    // hold up the program, and with it the link, when the recorder goes.
    writer->abandon();
    QMetaObject::invokeMethod(writer, &RecordingFileWriter::finish, Qt::QueuedConnection);
    qCWarning(lcRecording).noquote() << reason;
    emit stopped(reason);
}

qint64 LinkRecorder::nowUs() const
{
    return startUs + clock.nsecsElapsed() / 1000;
}
