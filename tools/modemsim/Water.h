#ifndef WATER_H
#define WATER_H

#include "NodeMotion.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>

#include <functional>

class SimNode;

// The water the simulated modems share: where each node is, how long sound
// takes from one to another, and the arrival of what they send.
class Water : public QObject
{
    Q_OBJECT

public:
    explicit Water(QObject* parent);

    void add(SimNode* node);
    // The node whose local address is `address`, or null.
    SimNode* nodeWithAddress(int address) const;
    double seconds() const;
    NodeMotion::Position position(const SimNode* node) const;
    double distance(const SimNode* a, const SimNode* b) const;
    // Travel time at the sender's sound speed.
    int propagationMs(const SimNode* from, const SimNode* to) const;
    // Runs `arrival` on `to` after `delayMs`, never before anything that
    // `from` sent to `to` earlier: sound does not overtake itself.
    void carry(const SimNode* from, SimNode* to, int delayMs, std::function<void()> arrival);

private:
    QList<SimNode*> nodes;
    QElapsedTimer clock;
    QHash<QPair<const SimNode*, const SimNode*>, qint64> lastArrival;
};

#endif
