/*
 * Gives the program's version, the build's compile date and time, and version-control info from
 * build-time macros, joined into a two-line version text.
 */
#include "BuildIdentity.h"
#include "BuildInfo.h"

QString BuildIdentity::version()
{
    return QStringLiteral(OXA_VERSION);
}

QString BuildIdentity::buildTime()
{
    return QStringLiteral(__DATE__ " " __TIME__);
}

QString BuildIdentity::vcsInfo()
{
    return QStringLiteral(OXA_VCS_INFO);
}

QString BuildIdentity::versionText(const QString& program)
{
    return program + ' ' + version() + "\nBuild info: " + buildTime() + " (" + vcsInfo() + ")\n";
}
