#ifndef LINKRECORDER_H
#define LINKRECORDER_H

#include "PcapngBlocks.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QTimer>

class AbstractConnection;
class RecordingFileWriter;

// Records one link's traffic both ways, byte for byte, and its events, one
// file per link session. Blocks are gathered here and written by a
// RecordingFileWriter on a thread of its own; when the disk cannot take
// them the recording stops and the link goes on untouched.
class LinkRecorder : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        QString folder;
        // A file past this size is continued in a new one.
        qint64 maxBytes = 100 * 1024 * 1024;
        // When set: every session goes to exactly this file, never rotated.
        QString fixedPath;
        // Who wrote the file, as the section header tells it.
        QString application;
    };

    // Blocks gathered before they go to the writer: this many bytes, or
    // this long after the first.
    static constexpr int batchBytes = 64 * 1024;
    static constexpr int batchMs = 250;
    // Handed over but not yet on disk: more than this and the disk is
    // judged too slow.
    static constexpr qint64 maxBacklog = 16 * 1024 * 1024;

    LinkRecorder(AbstractConnection* link, const Options& options, QObject* parent = nullptr);
    // Writes what is gathered and waits for the writer to finish.
    ~LinkRecorder() override;

    bool isRecording() const;
    // The file being written, empty between sessions.
    QString currentFile() const;

    // "<iface>-<address>-yyyyMMdd-HHmmss", every character of the address
    // outside [A-Za-z0-9.-] made "_".
    static QString baseName(const QString& interfaceName, const QString& displayAddress, const QDateTime& start);
    // Where recordings go unless the user chose a folder.
    static QString defaultFolder();

signals:
    void fileStarted(const QString& path);
    // The recording ended on its own; `reason` is what the user reads.
    void stopped(const QString& reason);

private:
    void openSession();
    void addPacket(PcapngBlocks::Direction direction, const QByteArray& bytes);
    void startSession();
    void endSession();
    void startFile(const QString& firstEvent);
    // Whether blocks of this size go into the buffer now, starting the next
    // file first when they would pass the size limit.
    bool makeRoom(int size, bool isEvent);
    void added();
    void add(const QByteArray& blocks, bool isEvent = false);
    void addEvent(const QString& text);
    void flush();
    void stop(const QString& reason);
    void writerWrote(qint64 bytes);
    QString nextPath();
    QByteArray header() const;
    qint64 nowUs() const;

    QPointer<AbstractConnection> link;
    const Options options;
    QThread thread;
    RecordingFileWriter* writer;
    QTimer flushTimer;
    QByteArray buffer;
    QString path;
    QString base; // of the session's files, without part number and suffix
    int part = 0;
    qint64 fileBytes = 0; // handed over for the current file, header included
    bool fileHasPackets = false;
    qint64 backlog = 0;
    bool recording = true;
    bool inSession = false;
    qint64 startUs;
    QElapsedTimer clock;
};

#endif
