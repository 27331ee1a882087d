/*
 * Runs the bridge tool. It parses the options and answers help or version. It then installs the
 * signal-driven quit, starts the StationBridge, and creates one KeptLink per requested link,
 * attaching its modem under the link's name. Bad arguments, a bridge that will not start and an
 * unknown interface all exit with 2; otherwise the event loop runs until quit.
 */
#include "BridgeOptions.h"
#include "BuildIdentity.h"
#include "KeptLink.h"
#include "Modem.h"
#include "ModemProtocol.h"
#include "QuitOnSignal.h"
#include "StationBridge.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTextStream>

namespace {
// Builds the back escape sequences that every link polls: the USBL query (the compensated form
// when asked), then the propagation time query. When neither is asked the list is empty, and
// KeptLink then never starts its poll timer.
QStringList polledQueries(const BridgeOptions& options)
{
    QStringList queries;
    if (options.pollUsbl)
        queries << (options.usblCompensated ? ModemProtocol::UsblCompensatedQuery : ModemProtocol::UsblQuery);
    if (options.pollPropagation)
        queries << ModemProtocol::PropagationTimeQuery;
    return queries;
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    app.setApplicationName("modembridge");
    // The driver's own debug trace would bury the bridge's messages.
    QLoggingCategory::setFilterRules("oxa.*.debug=false");

    BridgeOptions options;
    QString error;
    if (!BridgeOptions::parse(app.arguments(), options, error)) {
        QTextStream(stderr) << "modembridge: " << error << "\n" << BridgeOptions::usage() << "\n";
        return 2;
    }
    if (options.help) {
        QTextStream(stdout) << BridgeOptions::usage() << "\n";
        return 0;
    }
    if (options.version) {
        QTextStream(stdout) << BuildIdentity::versionText("modembridge");
        return 0;
    }
    QuitOnSignal quit;
    quit.install();
    StationBridge bridge;
    if (!bridge.start(options.settings, error)) {
        QTextStream(stderr) << "modembridge: " << error << "\n";
        return 2;
    }
    const QStringList queries = polledQueries(options);
    for (const BridgeOptions::Link& link : qAsConst(options.links)) {
        // Parented to the bridge, so every link is destroyed together with the bridge when main's
        // scope ends.
        auto kept = new KeptLink(queries, &bridge);
        if (!kept->start(link.interfaceName, link.address, error)) {
            QTextStream(stderr) << "modembridge: " << error << "\n";
            return 2;
        }
        // Nobody else reads the data here.
        bridge.attach(kept->modem(), link.name, true);
    }
    QTextStream(stdout) << "modembridge: " << options.links.size() << " link(s) to " << options.settings.host << ":"
                        << options.settings.port << "\n";
    return app.exec();
}
