#ifndef SIMULATOR_H
#define SIMULATOR_H

#include "SimulatorOptions.h"

#include <QList>
#include <QObject>
#include <QRandomGenerator>

class SimNode;
class Water;

// A network of simulated modems in one water.
class Simulator : public QObject
{
    Q_OBJECT

public:
    explicit Simulator(const SimulatorOptions& options, QObject* parent = nullptr);

    // Opens every node's host link; false with `error` set when one fails.
    bool start(QString& error);
    // One line per node: where its host finds it.
    QStringList descriptions() const;

private:
    const SimulatorOptions options;
    QRandomGenerator random;
    Water* water;
    QList<SimNode*> nodes;
};

#endif
