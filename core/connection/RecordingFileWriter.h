#ifndef RECORDINGFILEWRITER_H
#define RECORDINGFILEWRITER_H

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QString>

// The disk side of a link recording, run on a thread of its own so that a
// slow or full disk never holds up the link. Every call writes through to
// the file: what was handed over is on disk when wrote() says so.
class RecordingFileWriter : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

public slots:
    // Ends the file in hand and starts `path` (its folder made when missing)
    // with `header`.
    void startFile(const QString& path, const QByteArray& header);
    void append(const QByteArray& blocks);
    void finish();

signals:
    void wrote(qint64 bytes);
    // The file can take no more; later calls are ignored.
    void failed(const QString& text);

private:
    void put(const QByteArray& bytes);
    void fail(const QString& text);

    // Not QSaveFile: a recording must stay readable up to its last whole
    // block when the program is killed, so it is written in place.
    QFile file;
    bool broken = false;
};

#endif
