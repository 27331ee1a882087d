#ifndef BUILDIDENTITY_H
#define BUILDIDENTITY_H

#include <QString>

// The version and the identity of this build, fixed when the build ran. The
// About box and every program's --version read it here, so they always agree.
class BuildIdentity
{
public:
    static QString version();
    // The compiler's date and time of the build, as "Mmm dd yyyy hh:mm:ss".
    static QString buildTime();
    // The branch and short commit that were built.
    static QString vcsInfo();
    // What `program --version` prints: name and version, then the build line.
    static QString versionText(const QString& program);
};

#endif
