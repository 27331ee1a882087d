#ifndef SENSORLINK_H
#define SENSORLINK_H

#include "SensorSource.h"

#include <QObject>
#include <QTimer>

// The life of one sensor source, whatever it is: opened by start(), and
// when it fails or goes away, said in words and tried again, soon at first
// (so a restarted daemon is found at once), then later (so one that stays
// away is not hammered), until stop().
class SensorLink : public QObject
{
    Q_OBJECT

public:
    static constexpr int FirstRetryMs = 500;
    static constexpr int LastRetryMs = 5000;

    explicit SensorLink(QObject* parent = nullptr);

    void start(const SensorSource& source);
    void stop();

signals:
    void problem(const QString& text);   // what failed, and when it is tried again
    void status(const QString& text);    // the source answers

protected:
    // One try; it ends in reached() or failed(), at once or later.
    virtual void open() = 0;
    // Lets go of whatever open() made; safe to call inside its signals.
    virtual void close() = 0;

    const SensorSource& source() const { return current; }
    bool isRunning() const { return running; }
    void reached();
    void failed(const QString& why);

private:
    void retrySlot();

    SensorSource current;
    bool running = false;
    QTimer retryTimer;
    int retryMs = FirstRetryMs;
};

#endif
