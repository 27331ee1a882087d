#ifndef REPLAYBAR_H
#define REPLAYBAR_H

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QComboBox;
class QLabel;
class QSlider;
class QToolButton;
class ReplayConnection;

// The controls of a replay in its service window: pause, speed, position and
// how much the host wrote into the replay for nothing.
class ReplayBar : public QWidget
{
    Q_OBJECT

public:
    ReplayBar(ReplayConnection* link, QWidget* parent);

private:
    void refresh();
    void showDuration(qint64 us);
    void showDiscarded(qint64 bytes);
    void seekToSlider();
    void speedChosen(int index);
    static QString timeText(qint64 us);

    QPointer<ReplayConnection> link;
    QToolButton* pauseButton;
    QComboBox* speedBox;
    QSlider* positionSlider;
    QLabel* timeLabel;
    QLabel* discardedLabel;
    // The position moves many times a second at speed; the bar shows it a few times.
    QTimer refreshTimer;
};

#endif
