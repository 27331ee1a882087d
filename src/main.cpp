#include "BuildIdentity.h"
#include "DebugLog.h"
#include "MainWindow.h"
#include "ShellLog.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QTextStream>
#include <QtGlobal>

#include <cstring>

int main(int argc, char* argv[])
{
    if (argc == 2 && std::strncmp(argv[1], "-h", 2) == 0) {
        qWarning("\t\t-l filename   - log filename");
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        QTextStream(stdout) << BuildIdentity::versionText("oxadesk");
        return 0;
    }
    // A log file holds everything, the traces that are off by default too;
    // QT_LOGGING_RULES still has the last word.
    if (argc == 3 && std::strncmp(argv[1], "-l", 2) == 0 && DebugLog::open(QString::fromLatin1(argv[2])))
        QLoggingCategory::setFilterRules("oxa.modem.trace.debug=true\noxa.connection.trace.debug=true");

    // Two trailing blanks: log readers look for this exact start line.
    qCDebug(lcShell, "==== Start log ====  ");

    QApplication app(argc, argv);
    MainWindow window;
    window.show();
    QObject::connect(&app, &QApplication::lastWindowClosed, &app, &QApplication::quit);
    app.setQuitOnLastWindowClosed(true);
    window.init();
    return app.exec();
}
