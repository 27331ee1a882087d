#ifndef CHANNELREPORT_H
#define CHANNELREPORT_H

#include <QByteArray>

class QRandomGenerator;

// The channel quality figures of one modem's acoustic link. Signal level
// and integrity fall with distance; all figures wander a little from one
// report to the next.
class ChannelReport
{
public:
    ChannelReport(int bitrate, QRandomGenerator& random);

    // "CH<remote> RMS=.. LEVEL=.. L2RBITRATE=now,mean,max R2LBITRATE=now,mean,max".
    QByteArray report(int remoteAddress, double distance, bool linked);

private:
    int wander(double& value, double target, double step);

    const int bitrate;
    QRandomGenerator& random;
    double rms;
    double level;
    double l2r;
    double r2l;
    double l2rMean;
    double r2lMean;
};

#endif
