/*
 * Writes recording bytes straight to one file at a time, reporting each write or the first failure
 * by signal. startFile() closes any earlier file and writes a header; append() adds blocks; one
 * failure silences every later call.
 */
#include "RecordingFileWriter.h"

#include "RecordingLog.h"

#include <QDir>
#include <QFileInfo>

void RecordingFileWriter::startFile(const QString& path, const QByteArray& header)
{
    finish();
    // broken is never cleared, so after a failure no new file starts.
    if (broken)
        return;
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return fail(QString("cannot make the folder %1").arg(QDir::toNativeSeparators(folder)));
    file.setFileName(path);
    // Unbuffered: a full disk shows at the write that hit it, not at some
    // later flush, and a killed program loses nothing already handed over.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return fail(QString("cannot write %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    qCDebug(lcRecording) << "Recording to" << path;
    put(header);
}

void RecordingFileWriter::append(const QByteArray& blocks)
{
    if (!broken && file.isOpen())
        put(blocks);
}

void RecordingFileWriter::finish()
{
    if (file.isOpen())
        file.close();
}

void RecordingFileWriter::put(const QByteArray& bytes)
{
    const qint64 n = file.write(bytes);
    // A short write counts as failure, so a partial write is never reported through wrote().
    if (n != bytes.size())
        return fail(QString("cannot write %1: %2").arg(QDir::toNativeSeparators(file.fileName()), file.errorString()));
    emit wrote(n);
}

void RecordingFileWriter::fail(const QString& text)
{
    broken = true;
    file.close();
    emit failed(text);
}
