#ifndef BACKOFF_H
#define BACKOFF_H

#include <QObject>
#include <QTimer>

// When to try a lost source again: soon at first, so a restarted daemon is
// found at once, then later, so one that stays away is not hammered.
class Backoff : public QObject
{
    Q_OBJECT

public:
    static constexpr int FirstMs = 500;
    static constexpr int LastMs = 5000;

    explicit Backoff(QObject* parent = nullptr);

    // Schedules the next try (each wait twice the one before, up to LastMs)
    // and says in words what failed and when it is tried again.
    QString retryLater(const QString& source, const QString& why);
    bool isWaiting() const { return timer.isActive(); }
    void cancel() { timer.stop(); }
    // A try succeeded: the next loss is tried again soon. Says so in words.
    QString reached(const QString& source);
    void reset() { delayMs = FirstMs; }

signals:
    void retry();

private:
    QTimer timer;
    int delayMs = FirstMs;
};

#endif
