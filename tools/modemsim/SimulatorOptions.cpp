/*
 * Turns modemsim's arguments into SimulatorOptions with QCommandLineParser. Help and version
 * return early. Each value is then checked in turn, and the first bad one sets the error and
 * returns false. Options that are not given still yield their declared default text, so nodes,
 * listen, bitrate and guard are always checked.
 */
#include "SimulatorOptions.h"

#include <QCommandLineParser>

#include <limits>

namespace {

// Splits at the last colon, so an unbracketed IPv6 host such as ::1:9200 gives host ::1 and port
// 9200. A missing colon, an empty host or port, a port above 65535 or an unparsable host fails.
bool parseListen(const QString& text, SimulatorOptions& options)
{
    const int colon = text.lastIndexOf(':');
    if (colon <= 0)
        return false;
    bool portOk = false;
    const uint port = text.mid(colon + 1).toUInt(&portOk);
    const QHostAddress address(text.left(colon));
    if (!portOk || port > 65535 || address.isNull())
        return false;
    options.listenAddress = address;
    options.basePort = quint16(port);
    return true;
}

// Bounds are inclusive. The value is written even when the check fails.
bool parseNumber(const QString& text, qint64 minimum, qint64 maximum, qint64& value)
{
    bool ok = false;
    value = text.toLongLong(&ok);
    return ok && value >= minimum && value <= maximum;
}

} // namespace

bool SimulatorOptions::parse(const QStringList& arguments, SimulatorOptions& options, QString& error)
{
    QCommandLineParser parser;
    parser.setApplicationDescription("A network of simulated T4R modems sharing one simulated water.");
    parser.addHelpOption();
    parser.addOptions({
        { "nodes", "Number of modems (addresses 1..N).", "N", "2" },
        { "listen", "Node i listens on PORT+i-1; port 0 picks free ports.", "HOST:PORT", "127.0.0.1:9200" },
        { "pty", "Also open a pseudo-terminal per node." },
        { "bitrate", "Acoustic bit rate in bit/s.", "BPS", "2000" },
        { "seed", "Seed of the random numbers.", "S" },
        { "state", "Settings file, read at start and written by &W.", "FILE" },
        { "verbose", "Log every exchange to standard error." },
        { "guard", "Silence after +++ that switches to command mode, in ms.", "MS", "500" },
        { "cut-after", "Cut each node's first host link after BYTES bytes to the host.", "BYTES" },
        { "cut-every", "Cut every host link after BYTES bytes to that host.", "BYTES" },
        { "chunky", "Deliver output to the host in random small chunks." },
        { "garbage", "Inject malformed and unknown answer lines now and then." },
        { "refuse-escape", "Never switch to command mode." },
        { "version", "Print the version and build identity." },
    });
    if (!parser.parse(arguments)) {
        error = parser.errorText();
        return false;
    }
    // Returns false with the help text in error; the caller tells help apart from a fault by
    // options.help.
    if (parser.isSet("help")) {
        options.help = true;
        error = parser.helpText();
        return false;
    }
    // Version returns before any other value is checked, so bad values alongside it pass.
    if (parser.isSet("version")) {
        options.version = true;
        return true;
    }
    if (!parser.positionalArguments().isEmpty()) {
        error = "unexpected argument " + parser.positionalArguments().first();
        return false;
    }
    qint64 value = 0;
    if (!parseNumber(parser.value("nodes"), 1, 15, value)) {
        error = "--nodes takes 1 to 15";
        return false;
    }
    options.nodes = int(value);
    if (!parseListen(parser.value("listen"), options)) {
        error = "--listen takes HOST:PORT";
        return false;
    }
    // For example, port 65530 with 10 nodes would need 65539, so it is refused.
    if (options.basePort != 0 && options.basePort + options.nodes - 1 > 65535) {
        error = "--listen: the ports of the nodes do not fit below 65536";
        return false;
    }
    if (!parseNumber(parser.value("bitrate"), 1, 100000000, value)) {
        error = "--bitrate takes a positive number";
        return false;
    }
    options.bitrate = int(value);
    if (parser.isSet("seed")) {
        // Any 32-bit unsigned value, 0 included.
        if (!parseNumber(parser.value("seed"), 0, 0xffffffffLL, value)) {
            error = "--seed takes a number";
            return false;
        }
        options.seed = quint32(value);
        options.seeded = true;
    }
    if (!parseNumber(parser.value("guard"), 1, 10000, value)) {
        error = "--guard takes 1 to 10000 ms";
        return false;
    }
    options.guardMs = int(value);
    // cut-every is handled second, so when both are given it overwrites the values from cut-after.
    // cut-after accepts 0, while cut-every needs at least 1 byte.
    for (const QString cut : { "cut-after", "cut-every" }) {
        if (!parser.isSet(cut))
            continue;
        if (!parseNumber(parser.value(cut), cut == "cut-every" ? 1 : 0, std::numeric_limits<qint64>::max(), value)) {
            error = "--" + cut + " takes a number of bytes";
            return false;
        }
        options.cutAfterBytes = value;
        options.cutEveryClient = cut == "cut-every";
    }
    // Plain switches need no checking.
    options.pseudoTerminals = parser.isSet("pty");
    options.stateFile = parser.value("state");
    options.verbose = parser.isSet("verbose");
    options.chunkyOutput = parser.isSet("chunky");
    options.garbage = parser.isSet("garbage");
    options.refuseEscape = parser.isSet("refuse-escape");
    return true;
}
