/*
 * Controls for a ReplayConnection: pause, speed, position and the count of discarded writes. The
 * bar brings its widgets to the link's state every 250 ms and whenever playback changes, blocking
 * their signals while it does. Without that, its own updates would go back to the link as if the
 * user had given them. Changes the user makes go to the link: a pause toggle, a speed picked, or
 * the slider released, stepped or clicked. Slider steps are tenths of a second.
 */
#include "ReplayBar.h"
#include "ReplayConnection.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

namespace {
constexpr int RefreshMs = 250;
// The slider counts tenths of a second: an int then holds years.
constexpr qint64 UsPerStep = 100000;
}

ReplayBar::ReplayBar(ReplayConnection* link, QWidget* parent)
    : QWidget(parent)
    , link(link)
    , pauseButton(new QToolButton(this))
    , speedBox(new QComboBox(this))
    , positionSlider(new QSlider(Qt::Horizontal, this))
    , timeLabel(new QLabel(this))
    , discardedLabel(new QLabel(this))
{
    setObjectName("replayBar");
    pauseButton->setObjectName("replayPauseButton");
    pauseButton->setText(tr("Pause"));
    pauseButton->setCheckable(true);
    pauseButton->setToolTip(tr("Hold the replay where it is"));
    speedBox->setObjectName("replaySpeedComboBox");
    speedBox->setToolTip(tr("How fast the recording is played"));
    speedBox->addItem(tr("1x"), 1);
    speedBox->addItem(tr("2x"), 2);
    speedBox->addItem(tr("10x"), 10);
    speedBox->addItem(tr("Max"), ReplayClock::maxSpeed);
    positionSlider->setObjectName("replayPositionSlider");
    positionSlider->setToolTip(tr("Where the replay stands; drag to go elsewhere"));
    positionSlider->setEnabled(false); // until the length of the recording is known
    timeLabel->setObjectName("replayTimeLabel");
    discardedLabel->setObjectName("replayDiscardedLabel");
    discardedLabel->setToolTip(tr("What the program wrote to the modem during the replay went nowhere"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(tr("Replay:"), this));
    layout->addWidget(pauseButton);
    layout->addWidget(speedBox);
    layout->addWidget(positionSlider, 1);
    layout->addWidget(timeLabel);
    layout->addWidget(discardedLabel);

    connect(pauseButton, &QToolButton::toggled, link, &ReplayConnection::setPaused);
    // activated fires only for the user's choice, so refresh setting the index does not send the
    // speed back.
    connect(speedBox, QOverload<int>::of(&QComboBox::activated), this, &ReplayBar::speedChosen);
    connect(positionSlider, &QSlider::sliderReleased, this, &ReplayBar::seekToSlider);
    // While the slider is dragged, its values are ignored and sliderReleased seeks once. Keys and
    // clicks beside the handle seek at once.
    connect(positionSlider, &QSlider::valueChanged, this, [this] {
        if (!positionSlider->isSliderDown())
            seekToSlider();
    });
    connect(link, &ReplayConnection::durationKnown, this, &ReplayBar::showDuration);
    connect(link, &ReplayConnection::discardedChanged, this, &ReplayBar::showDiscarded);
    connect(link, &ReplayConnection::playbackChanged, this, &ReplayBar::refresh);
    connect(&refreshTimer, &QTimer::timeout, this, &ReplayBar::refresh);
    refreshTimer.start(RefreshMs);
    showDuration(link->durationUs());
    showDiscarded(link->discardedBytes());
}

void ReplayBar::refresh()
{
    if (!link)
        return;
    const qint64 at = link->positionUs();
    const qint64 duration = link->durationUs();
    // A negative duration means the length is not known yet. Then only the position shows, "01:05"
    // rather than "01:05 / 12:30".
    timeLabel->setText(duration < 0 ? timeText(at) : timeText(at) + " / " + timeText(duration));
    if (!positionSlider->isSliderDown()) {
        const QSignalBlocker quiet(positionSlider);
        // Left alone while the user holds the handle. 65,300,000 us becomes step 653.
        positionSlider->setValue(int(at / UsPerStep));
    }
    const QSignalBlocker quiet(pauseButton);
    pauseButton->setChecked(link->isPaused());
    // A speed that is not among the items leaves the box as it was.
    const int speed = speedBox->findData(link->speed());
    if (speed >= 0)
        speedBox->setCurrentIndex(speed);
}

void ReplayBar::showDuration(qint64 us)
{
    const QSignalBlocker quiet(positionSlider);
    // An unknown length disables the slider and gives it the range 0 to 0.
    positionSlider->setEnabled(us >= 0);
    // A length of 750,000,000 us gives the range 0 to 7500.
    positionSlider->setRange(0, int(qMax<qint64>(0, us) / UsPerStep));
    refresh();
}

void ReplayBar::showDiscarded(qint64 bytes)
{
    discardedLabel->setText(tr("Writes discarded: %1 bytes").arg(bytes));
}

void ReplayBar::seekToSlider()
{
    // Step 653 seeks to 65,300,000 us: a seek is never finer than a tenth of a second.
    if (link)
        link->seek(qint64(positionSlider->value()) * UsPerStep);
    // Refreshed at once, so the labels show the new place without waiting for the timer.
    refresh();
}

void ReplayBar::speedChosen(int index)
{
    if (link)
        link->setSpeed(speedBox->itemData(index).toInt());
}

QString ReplayBar::timeText(qint64 us)
{
    // Hours appear only from 3600 s on. 125 s gives "02:05". 3725 s gives "1:02:05", the minutes
    // taken modulo 60.
    const qint64 seconds = us / 1000000;
    const QString minutesAndSeconds
        = QString("%1:%2").arg(seconds / 60 % 60, 2, 10, QChar('0')).arg(seconds % 60, 2, 10, QChar('0'));
    return seconds >= 3600 ? QString::number(seconds / 3600) + ":" + minutesAndSeconds : minutesAndSeconds;
}
