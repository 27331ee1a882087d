/*
 * Runs modemcat: parses the arguments, answers help or version, then starts a ModemCat and runs
 * the event loop until it reports its exit code.
 */
#include "BuildIdentity.h"
#include "CatOptions.h"
#include "ModemCat.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    app.setApplicationName("modemcat");
    // The driver's own debug trace would bury the events and messages.
    QLoggingCategory::setFilterRules("oxa.*.debug=false");

    CatOptions options;
    QString error;
    if (!CatOptions::parse(app.arguments(), options, error)) {
        QTextStream(stderr) << "modemcat: " << error << "\n" << CatOptions::usage() << "\n";
        return 2;
    }
    if (options.help) {
        QTextStream(stdout) << CatOptions::usage() << "\n";
        return 0;
    }
    if (options.version) {
        QTextStream(stdout) << BuildIdentity::versionText("modemcat");
        return 0;
    }
    ModemCat cat(options);
    // Queued, so exit runs after the emitting slot returns. A finished emitted during start,
    // before exec, is still delivered once the loop runs.
    QObject::connect(&cat, &ModemCat::finished, &app, &QCoreApplication::exit, Qt::QueuedConnection);
    if (!cat.start(error)) {
        QTextStream(stderr) << "modemcat: " << error << "\n";
        return 2;
    }
    return app.exec();
}
