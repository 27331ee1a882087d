/*
 * Holds the bytes waiting for the modem in pending and pushes them through service->write in pump.
 * pump runs on each send call and on every free-space report. A file is read into pending one
 * block at a time, and only when pending is empty. The counters are positions in one byte stream:
 * m_handedOver is what write took, settled is how far the stream is reported sent or written off,
 * and fileStart is where the file begins. A file's progress is therefore settled minus fileStart,
 * bounded to its size, and bytesSentSlot completes the file once all of it is settled.
 */
#include "DataSender.h"

#include "AbstractService.h"
#include "DataTermLog.h"

#include <QFileInfo>

namespace {
constexpr qint64 ReadBlock = 4096;
}

DataSender::DataSender(AbstractService* service, QObject* parent)
    : QObject(parent)
    , service(service)
    , m_fileSize(0)
    , fileRead(0)
    , fileStart(0)
    , m_handedOver(0)
    , m_reportedSent(0)
    , settled(0)
{
}

bool DataSender::sendBytes(const QByteArray& bytes)
{
    if (sendingFile())
        return false;
    pending += bytes;
    pump();
    return true;
}

bool DataSender::sendFile(const QString& path, QString& error)
{
    if (sendingFile()) {
        error = tr("%1 is still being sent").arg(fileName());
        return false;
    }
    // Opening a pipe or a device would wait for a writer, and block the window.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        error = tr("Cannot send %1: not a regular file").arg(path);
        return false;
    }
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = tr("Cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    m_fileSize = file.size();
    fileRead = 0;
    // Bytes queued before the file go out first, so the file starts after them in the stream.
    // Example: 100 bytes handed over and 20 pending give 120.
    fileStart = m_handedOver + pending.size();
    fileClock.start();
    qCDebug(lcDataTerm) << "Sending file" << path << m_fileSize << "bytes";
    emit progressChanged();
    // An empty file is finished here: pump would hand nothing over, so no sent report would ever
    // complete it.
    if (m_fileSize == 0)
        finishFile(Completed, tr("%1 is empty: nothing to send").arg(fileName()));
    else
        pump();
    return true;
}

void DataSender::cancel()
{
    if (!sendingFile())
        return;
    // Dropping pending keeps the rest of the current block from being handed over; what the modem
    // already took stays on account.
    pending.clear();
    finishFile(Cancelled, tr("Cancelled after %1 of %2 bytes were handed to the modem; the %3 bytes it holds still go out")
                          .arg(fileHandedOver())
                          .arg(m_fileSize)
                          .arg(inModem()));
}

void DataSender::stop(const QString& reason)
{
    if (!pending.isEmpty()) {
        qCDebug(lcDataTerm) << "Not sent:" << pending.size() << "bytes";
        pending.clear();
    }
    if (sendingFile())
        finishFile(Failed, reason);
}

void DataSender::abandon(const QString& reason)
{
    // Bytes handed over but neither reported sent nor written off yet.
    const qint64 unreported = m_handedOver - settled;
    if (unreported == 0) {
        stop(reason);
        return;
    }
    qCDebug(lcDataTerm) << "Written off" << unreported << "bytes:" << reason;
    // Moving settled up to the handed-over position keeps these bytes from being credited to a
    // later file.
    settled = m_handedOver;
    stop(tr("%1; %2 bytes handed to the modem were never reported sent").arg(reason).arg(unreported));
    emit progressChanged();
}

bool DataSender::sendingFile() const
{
    return file.isOpen();
}

QString DataSender::fileName() const
{
    return QFileInfo(file.fileName()).fileName();
}

qint64 DataSender::fileSize() const
{
    return m_fileSize;
}

qint64 DataSender::fileSent() const
{
    return qBound<qint64>(0, settled - fileStart, m_fileSize);
}

qint64 DataSender::fileHandedOver() const
{
    return qBound<qint64>(0, m_handedOver - fileStart, m_fileSize);
}

qint64 DataSender::handedOver() const
{
    return m_handedOver;
}

qint64 DataSender::reportedSent() const
{
    return m_reportedSent;
}

qint64 DataSender::inModem() const
{
    return m_handedOver - settled;
}

double DataSender::rate() const
{
    return meter.rate();
}

void DataSender::pump()
{
    bool progressed = false;
    for (;;) {
        // Refills from the file only when pending is empty. readBlock returns false when the whole
        // file has been read or it failed, and then the loop ends.
        if (pending.isEmpty() && sendingFile() && !readBlock())
            break;
        if (pending.isEmpty())
            break;
        const qint64 taken = service->write(pending);
        if (taken <= 0)
            break; // no room (or no data mode) until the next free-space report
        m_handedOver += taken;
        // write may take only part of pending; the rest waits for the next pump.
        pending.remove(0, int(taken));
        progressed = true;
    }
    if (progressed)
        emit progressChanged();
}

void DataSender::bytesSentSlot(qint64 bytes)
{
    if (bytes <= 0)
        return;
    m_reportedSent += bytes;
    // A report never covers more than was handed over since the last write-off.
    settled = qMin(settled + bytes, m_handedOver);
    meter.add(m_reportedSent);
    emit progressChanged();
    // fileSent is bounded to the file size, so a report that also covers bytes after the file
    // still completes it. finishFile closes the file, so this happens once.
    if (sendingFile() && fileSent() == m_fileSize) {
        const double seconds = fileClock.elapsed() / 1000.0;
        // The rate is given as 0 when the elapsed time rounds to zero seconds, which avoids a
        // division by zero.
        finishFile(Completed, tr("Sent %1 (%2 bytes) in %3 s, %4 bytes/s")
                             .arg(fileName())
                             .arg(m_fileSize)
                             .arg(seconds, 0, 'f', 1)
                             .arg(seconds > 0 ? double(m_fileSize) / seconds : 0, 0, 'f', 0));
    }
}

bool DataSender::readBlock()
{
    if (fileRead == m_fileSize)
        return false;
    // Reads at most 4096 bytes and never past the size taken at open, so a file that grows while
    // it is sent still ends at that size.
    pending = file.read(qMin(ReadBlock, m_fileSize - fileRead));
    if (pending.isEmpty()) {
        // Getting no bytes before the expected end means either the file shrank or the read
        // failed; atEnd tells the two apart for the message.
        finishFile(Failed, file.atEnd() ? tr("%1 got shorter while it was being sent").arg(fileName())
                                       : tr("Reading %1 failed: %2").arg(fileName(), file.errorString()));
        return false;
    }
    fileRead += pending.size();
    return true;
}

void DataSender::finishFile(Outcome outcome, const QString& text)
{
    qCDebug(lcDataTerm) << "File" << outcome << text;
    // Closing is what makes sendingFile false, so it comes before the signal, whose handlers may
    // start the next file.
    file.close();
    emit fileFinished(outcome, text);
}
