#ifndef REPLOTPACER_H
#define REPLOTPACER_H

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

// Draws a plot at most once per interval however often it is asked: fixes
// may come faster than anyone can look at them, and each picture costs.
class ReplotPacer : public QObject
{
    Q_OBJECT

public:
    ReplotPacer(int minIntervalMs, std::function<void()> draw, QObject* parent = nullptr);

    // Draws now if the last picture is old enough, else once it is.
    void request();
    // The owner has just drawn: a pending request is met.
    void drawn();

private:
    const int minIntervalMs;
    const std::function<void()> draw;
    QTimer timer;
    QElapsedTimer since;
};

#endif
