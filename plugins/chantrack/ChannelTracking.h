#ifndef CHANNELTRACKING_H
#define CHANNELTRACKING_H

#include "AbstractService.h"
#include "ChannelTrackingInterface.h"
#include "ServiceInterface.h"

#include <QTimer>

class TrackingView;

// The channel tracking sub-service ("Tracking"): records the link quality
// figures of its main service's modem, asks it once a second for the
// travel time to the remote modem, turns that into a distance with the
// sound speed, and shows it all in a TrackingView.
class ChannelTracking : public AbstractService, public ServiceInterface, public ChannelTrackingInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ServiceInterface_iid FILE "chantrack.json")
    Q_INTERFACES(ServiceInterface ChannelTrackingInterface)

public:
    static constexpr int PollIntervalMs = 1000;
    // Channel words are short ("CH2"); a longer one is a corrupt report, and
    // each would become a chart legend and a series name.
    static constexpr int MaxChannelWordLength = 16;

    explicit ChannelTracking(QWidget* parent = nullptr);

    AbstractService* createInstance() override;
    void reset() override;

public slots:
    void rmsAvailable(const QString& channel, const QString& value) override;
    void integrityLevelAvailable(const QString& channel, const QString& value) override;
    void logAvailable(const QStringList& lines) override;
    void propagationTimeAvailable(int time) override;
    void soundSpeedAvailable(int speed) override;
    void l2rBitrateAvailable(const QString& channel, const QString& now, const QString& mean, const QString& max);
    void r2lBitrateAvailable(const QString& channel, const QString& now, const QString& mean, const QString& max);

private slots:
    void pollSlot();

private:
    void addFigure(const QString& channel, const char* figure, const QString& value);

    TrackingView* view;
    QTimer pollTimer;
    int soundSpeed;
};

#endif
