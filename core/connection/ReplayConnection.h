#ifndef REPLAYCONNECTION_H
#define REPLAYCONNECTION_H

#include "AbstractConnection.h"
#include "PcapngReader.h"
#include "ReplayClock.h"

#include <QVector>
#include <memory>

// Plays a link recording into the driver as if it were the modem: what the
// modem sent arrives with its recorded timing (or faster), what the host
// writes goes nowhere and is only counted. The address is the file's path.
class ReplayConnection : public AbstractConnection
{
    Q_OBJECT

public:
    explicit ReplayConnection(const QString& path);
    ~ReplayConnection() override;

    // The recording's file name: its folder would crowd out the rest of a
    // window's link line.
    QString displayAddress() const override;

    // Microseconds from the recording's first record; the duration is -1
    // until the file has been scanned, which runs in steps after open().
    qint64 durationUs() const;
    qint64 positionUs() const;
    qint64 discardedBytes() const;
    int speed() const;
    bool isPaused() const;
    bool isFinished() const;
    // What was wrong with the file where the replay stopped; empty when it
    // played to its proper end.
    QString problem() const;

public slots:
    bool isPassive() const override;
    bool open() override;
    void close() override;
    qint64 writeNative(const QByteArray& data) override;
    QByteArray readAll() override;
    qint64 bytesAvailable() override;
    bool waitForReadyRead(int msecs) override;
    bool waitForConnected(int msecs) override;
    // 1, 2, 10, ... times the recorded pace; ReplayClock::maxSpeed: as fast as the driver takes it.
    void setSpeed(int speed);
    void setPaused(bool paused);
    void seek(qint64 positionUs);

signals:
    void durationKnown(qint64 us);
    void discardedChanged(qint64 bytes);
    // The speed or the pause changed.
    void playbackChanged();

private:
    struct IndexEntry {
        qint64 offset;
        qint64 timeUs;
    };

    void playDue();
    void scanStep();
    void schedule();
    void readNext();
    void finish();
    QString playedText() const;

    using Reader = PcapngReader;
    std::unique_ptr<Reader> m_reader;
    std::unique_ptr<Reader> m_scanner;
    ReplayClock m_clock;
    QTimer m_playTimer;
    QTimer m_scanTimer;
    Reader::Record m_next;
    bool m_haveNext = false;
    bool m_finished = false;
    QString m_problem;
    QByteArray m_pending;
    qint64 m_startUs = 0;
    qint64 m_endUs = -1;
    qint64 m_playedUs = 0;
    qint64 m_deliveredBytes = 0;
    qint64 m_discarded = 0;
    // Every few MiB one entry, so a seek reads little and memory stays flat.
    QVector<IndexEntry> m_index;
    qint64 m_lastIndexed = 0;
};

#endif
