/*
 * Implements the "Tracking" sub-service. reset() connects to the main service's modem and starts a
 * one-second poll, which refreshes the view and asks the modem for the propagation time and, until
 * it is known, the sound speed. The answers arrive through the interface slots, which reject
 * implausible values before storing samples in the TrackingView. Once a sound speed is known, each
 * propagation time also yields a distance. Link figures that come as text go through addFigure,
 * which checks the channel word and parses the number.
 */
#include "ChannelTracking.h"

#include "Modem.h"
#include "ModemProtocol.h"
#include "TrackingFigures.h"
#include "TrackingLog.h"
#include "TrackingView.h"

#include <QDateTime>
#include <QVBoxLayout>

ChannelTracking::ChannelTracking(QWidget* parent)
    : AbstractService(parent)
    , view(new TrackingView(this))
    , soundSpeed(0)
{
    name = "Tracking";
    subService = true;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    connect(view, &TrackingView::error, this, &ChannelTracking::setError);
    connect(view, &TrackingView::status, this, &ChannelTracking::setStatus);
    // The timer is only configured here; reset() starts it.
    pollTimer.setInterval(PollIntervalMs);
    connect(&pollTimer, &QTimer::timeout, this, &ChannelTracking::pollSlot);
}

AbstractService* ChannelTracking::createInstance()
{
    return new ChannelTracking;
}

// The main window resets a sub-service right after attaching it: the moment
// its main service is known.
void ChannelTracking::reset()
{
    AbstractService* mainService = parentService();
    if (mainService && mainService->modem) {
        // Reset again and again; each figure must still arrive once.
        Modem* modem = mainService->modem;
        // UniqueConnection keeps repeated resets from connecting twice, which would record each
        // bitrate twice.
        connect(modem, &Modem::l2rBitrateAvailable, this, &ChannelTracking::l2rBitrateAvailable, Qt::UniqueConnection);
        connect(modem, &Modem::r2lBitrateAvailable, this, &ChannelTracking::r2lBitrateAvailable, Qt::UniqueConnection);
    }
    // The first reset starts polling and polls at once instead of waiting a full interval; later
    // resets leave the timer running.
    if (!pollTimer.isActive()) {
        pollTimer.start();
        pollSlot();
    }
}

void ChannelTracking::pollSlot()
{
    // The view is refreshed on every tick, even while the link is down.
    view->refresh(QDateTime::currentMSecsSinceEpoch());
    AbstractService* mainService = parentService();
    if (!mainService || !mainService->isLinkUp())
        return;
    // Without a sound speed there is no distance; the main service asked for
    // it before this window opened, so ask again until it is known.
    if (soundSpeed <= 0)
        mainService->sendBackEscSeq(ModemProtocol::SoundSpeedQuery);
    mainService->sendBackEscSeq(ModemProtocol::PropagationTimeQuery);
}

void ChannelTracking::rmsAvailable(const QString& channel, const QString& value)
{
    addFigure(channel, TrackingFigures::Rms, value);
}

void ChannelTracking::integrityLevelAvailable(const QString& channel, const QString& value)
{
    addFigure(channel, TrackingFigures::Level, value);
}

void ChannelTracking::l2rBitrateAvailable(const QString& channel, const QString& now, const QString&,
                                          const QString&)
{
    addFigure(channel, TrackingFigures::L2rBitrate, now);
}

void ChannelTracking::r2lBitrateAvailable(const QString& channel, const QString& now, const QString&,
                                          const QString&)
{
    addFigure(channel, TrackingFigures::R2lBitrate, now);
}

void ChannelTracking::logAvailable(const QStringList& lines)
{
    view->appendLog(QDateTime::currentMSecsSinceEpoch(), lines);
}

void ChannelTracking::propagationTimeAvailable(int time)
{
    // The driver reads an unreadable answer as 0, and no link has a travel
    // time of 0: it is no measurement; nor is one beyond any acoustic range.
    if (!TrackingFigures::isPlausible(TrackingFigures::PropagationTime, time)) {
        qCDebug(lcChanTrack) << "No propagation time:" << time;
        return;
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    view->addSample(QString(), TrackingFigures::PropagationTime, now, time);
    view->showPropagationTime(time);
    if (soundSpeed <= 0)
        return;
    // The time is in microseconds and the speed in metres per second. Example: 2000 µs at 1500 m/s
    // gives 2000 × 1e-6 × 1500 = 3 metres.
    const double metres = time * 1e-6 * soundSpeed;
    view->addSample(QString(), TrackingFigures::Distance, now, metres);
    view->showDistance(metres);
}

void ChannelTracking::soundSpeedAvailable(int speed)
{
    if (!TrackingFigures::isPlausible(TrackingFigures::SoundSpeed, speed)) {
        qCDebug(lcChanTrack) << "No sound speed:" << speed;
        return;
    }
    // Only a plausible speed is stored, so from here on pollSlot stops asking for it.
    soundSpeed = speed;
    view->addSample(QString(), TrackingFigures::SoundSpeed, QDateTime::currentMSecsSinceEpoch(), speed);
    view->showSoundSpeed(speed);
}

void ChannelTracking::addFigure(const QString& channel, const char* figure, const QString& value)
{
    // This check runs before parsing, so an overlong word never reaches the view as a series name.
    if (channel.size() > MaxChannelWordLength) {
        qCDebug(lcChanTrack) << "Channel word too long:" << channel.size() << "characters";
        return;
    }
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || !TrackingFigures::isPlausible(figure, number)) {
        // The logged value is cut to the same short length, so a corrupt report does not flood the
        // log.
        qCDebug(lcChanTrack) << "Not a number:" << channel << figure << value.left(MaxChannelWordLength);
        return;
    }
    view->addSample(channel, figure, QDateTime::currentMSecsSinceEpoch(), number);
}
