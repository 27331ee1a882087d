/*
 * Parses the command line and handles help, version and verbose logging first. Then it installs
 * the signal handler, starts the simulator, prints its description lines and runs the Qt event
 * loop until quit.
 */
#include "BuildIdentity.h"
#include "QuitOnSignal.h"
#include "Simulator.h"
#include "SimulatorOptions.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTextStream>


int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    app.setApplicationName("modemsim");
    QTextStream out(stdout);
    QTextStream err(stderr);

    SimulatorOptions options;
    QString error;
    if (!SimulatorOptions::parse(app.arguments(), options, error)) {
        // The help text comes back through the error string and counts as success, so it goes to
        // stdout with exit code 0. Other parse failures exit with 2.
        if (options.help) {
            out << error;
            return 0;
        }
        err << "modemsim: " << error.trimmed() << "\n";
        return 2;
    }
    if (options.version) {
        out << BuildIdentity::versionText("modemsim");
        return 0;
    }
    if (options.verbose)
        QLoggingCategory::setFilterRules("modemsim.debug=true");

    QuitOnSignal quitOnSignal;
    // Failing to install the handler exits with 1, as a failed simulator start does, before
    // anything is printed.
    if (!quitOnSignal.install()) {
        err << "modemsim: cannot catch SIGINT and SIGTERM\n";
        return 1;
    }
    Simulator simulator(options);
    if (!simulator.start(error)) {
        err << "modemsim: " << error << "\n";
        return 1;
    }
    for (const QString& line : simulator.descriptions())
        out << line << "\n";
    out.flush();
    return app.exec();
}
