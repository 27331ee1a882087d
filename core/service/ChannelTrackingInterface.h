#ifndef CHANNELTRACKINGINTERFACE_H
#define CHANNELTRACKINGINTERFACE_H

#include <QString>
#include <QStringList>
#include <QtPlugin>

// What a channel tracking sub-service ("Tracking") takes from its main service's
// modem. A plug-in implements it (and declares it with Q_INTERFACES) so that a
// misspelt receiver fails to build instead of silently receiving nothing; the
// implementations are slots of the same names.
class ChannelTrackingInterface
{
public:
    virtual ~ChannelTrackingInterface() = default;

    virtual void rmsAvailable(const QString& channel, const QString& value) = 0;
    virtual void integrityLevelAvailable(const QString& channel, const QString& value) = 0;
    virtual void logAvailable(const QStringList& lines) = 0;
    virtual void propagationTimeAvailable(int time) = 0;
    virtual void soundSpeedAvailable(int speed) = 0;
};

#define ChannelTrackingInterface_iid "Halvane.T4R.OXA.ChannelTracking/1.0"
Q_DECLARE_INTERFACE(ChannelTrackingInterface, ChannelTrackingInterface_iid)

#endif
