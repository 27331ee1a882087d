/*
 * Keeps the registered nodes and one clock started at construction. Positions come from NodeMotion
 * at the clock's current seconds, and distances and travel times are derived from those positions.
 */
#include "Water.h"

#include "SimNode.h"

#include <QTimer>

Water::Water(QObject* parent)
    : QObject(parent)
{
    clock.start();
}

void Water::add(SimNode* node)
{
    nodes.append(node);
}

SimNode* Water::nodeWithAddress(int address) const
{
    for (SimNode* node : nodes) {
        if (node->localAddress() == address)
            return node;
    }
    return nullptr;
}

double Water::seconds() const
{
    return clock.elapsed() / 1000.0;
}

NodeMotion::Position Water::position(const SimNode* node) const
{
    return NodeMotion::position(node->index(), seconds());
}

double Water::distance(const SimNode* a, const SimNode* b) const
{
    return NodeMotion::distance(position(a), position(b));
}

int Water::propagationMs(const SimNode* from, const SimNode* to) const
{
    return qRound(1000.0 * distance(from, to) / from->soundSpeed());
}

void Water::carry(const SimNode* from, SimNode* to, int delayMs, std::function<void()> arrival)
{
    const qint64 now = clock.elapsed();
    qint64& last = lastArrival[qMakePair(from, to)];
    // Arrivals on one from-to pair are forced into send order. At now=1000 with delay 50, the
    // first arrival lands at 1050. A second sent at 1010 with delay 30 would land at 1040, so it
    // is pushed to 1051.
    const qint64 at = qMax(now + delayMs, last + 1);
    last = at;
    QTimer::singleShot(int(at - now), Qt::PreciseTimer, to, std::move(arrival));
}
