#ifndef USBLTRACKER_H
#define USBLTRACKER_H

#include <QByteArray>
#include <QObject>
#include <QTimer>

class QRandomGenerator;
class SimNode;
class Water;

// The USBL positioning of one modem: about every two seconds a new fix of
// the remote node, in the modem's own frame and motion-compensated.
class UsblTracker : public QObject
{
    Q_OBJECT

public:
    UsblTracker(const Water& water, const SimNode& node, QRandomGenerator& random, QObject* parent);

    // "counter,address,x,y,z"; the counter is 0 while there is no fix.
    QByteArray fix(bool compensated) const;

private slots:
    void takeFixSlot();

private:
    double noise();

    const Water& water;
    const SimNode& node;
    QRandomGenerator& random;
    QTimer fixTimer;
    int counter;
    int remoteAddress;
    double compensated[3];
    double own[3];
};

#endif
