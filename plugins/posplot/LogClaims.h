#ifndef LOGCLAIMS_H
#define LOGCLAIMS_H

#include <QString>

// The logs being written by the tracking windows of this program. A window
// restarts its log by moving the old track aside; were that log another
// window's, its track would be cut in two under it.
class LogClaims
{
public:
    // Takes `path` for `owner`, dropping what it held before; false (and
    // nothing taken) when another owner holds it.
    static bool claim(const QString& path, const void* owner);
    static void release(const void* owner);
    static bool isHeldByOther(const QString& path, const void* owner);
};

#endif
