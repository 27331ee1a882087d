#include "BuildIdentity.h"
#include "DebugLog.h"
#include "MainWindow.h"
#include "RecordingSettings.h"
#include "ShellLog.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QTextStream>
#include <QtGlobal>

#include <cstring>

namespace {
const char* const Usage = "Usage: oxadesk [-h] [-l logfile]\n"
                          "       oxadesk --version\n"
                          "\n"
                          "Operates T4R acoustic modems; the last session's windows come back at start.\n"
                          "\n"
                          "Options:\n"
                          "  -h            print this help and exit\n"
                          "  -l logfile    append a debug log of the whole process to logfile\n"
                          "  --record[=DIR]\n"
                          "                record every link's traffic, into DIR if given, else into\n"
                          "                the folder chosen in the program\n"
                          "  --version     print the version and build identity and exit\n";
}

int main(int argc, char* argv[])
{
    // May come with any other option, so it is taken out before they are read.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strncmp(arg, "--record", 8) == 0 && (arg[8] == '\0' || arg[8] == '='))
            RecordingSettings::recordEveryLink(QString::fromLocal8Bit(arg[8] ? arg + 9 : ""));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    if (argc == 2 && std::strncmp(argv[1], "-h", 2) == 0) {
        QTextStream(stdout) << Usage;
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
