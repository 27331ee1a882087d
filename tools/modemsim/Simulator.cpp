/*
 * Builds the network from one random generator and one water that all nodes share. It makes a
 * SimNode per requested node and adds each to the water in index order. start then opens their
 * host links in turn and stops at the first that fails.
 */
#include "Simulator.h"

#include "SimNode.h"
#include "Water.h"

Simulator::Simulator(const SimulatorOptions& options, QObject* parent)
    : QObject(parent)
    , options(options)
    , random(options.seeded ? options.seed : QRandomGenerator::global()->generate())
    , water(new Water(this))
{
    for (int i = 0; i < options.nodes; ++i) {
        // The member copy is passed, since nodes keep a reference that must outlive the
        // constructor's argument.
        SimNode* node = new SimNode(i, this->options, *water, random, this);
        water->add(node);
        nodes << node;
    }
}

bool Simulator::start(QString& error)
{
    for (SimNode* node : nodes) {
        // Node i gets basePort+i, or 0 so that each node takes a free port.
        const quint16 port = options.basePort == 0 ? 0 : quint16(options.basePort + node->index());
        if (!node->start(port)) {
            error = QString("node %1 cannot listen on %2 port %3%4")
                        .arg(node->index() + 1)
                        .arg(options.listenAddress.toString())
                        .arg(port)
                        .arg(options.pseudoTerminals ? " or open its pseudo-terminal" : "");
            return false;
        }
    }
    return true;
}

QStringList Simulator::descriptions() const
{
    QStringList lines;
    for (const SimNode* node : nodes)
        lines << node->description();
    return lines;
}
