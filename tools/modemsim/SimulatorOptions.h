#ifndef SIMULATOROPTIONS_H
#define SIMULATOROPTIONS_H

#include <QHostAddress>
#include <QString>
#include <QStringList>

// What the command line of modemsim asks for. Every fault is off by default.
struct SimulatorOptions
{
    int nodes = 2;
    QHostAddress listenAddress = QHostAddress::LocalHost;
    quint16 basePort = 9200; // 0: every node takes a free port of its own
    bool pseudoTerminals = false;
    int bitrate = 2000;
    quint32 seed = 0;
    bool seeded = false;
    QString stateFile;
    bool verbose = false;

    int guardMs = 500;
    qint64 cutAfterBytes = -1; // cut the first host link of a node after this many bytes
    bool cutEveryClient = false; // cut every host link, not only the first
    bool chunkyOutput = false;
    bool garbage = false;
    bool refuseEscape = false;
    // Asked for help: `error` holds the help text, which goes to standard output.
    bool help = false;

    bool version = false; // print the version and nothing else

    // Fills `options` from the arguments (program name first); false with
    // `error` set when they do not make sense.
    static bool parse(const QStringList& arguments, SimulatorOptions& options, QString& error);
};

#endif
