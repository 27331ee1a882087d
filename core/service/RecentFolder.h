#ifndef RECENTFOLDER_H
#define RECENTFOLDER_H

#include <QString>

// Where a file dialog opens: the folder last used for the same purpose (such
// as "export-csv" or "send-file"), else the user's documents folder. Kept in
// the application's settings store, so it is there again at the next start.
class RecentFolder
{
public:
    // The folder to start in for `purpose`; one that has gone since is passed over.
    static QString start(const QString& purpose);
    // Remembers the folder of `chosenPath` (a file, or a folder itself) for
    // `purpose`; an empty path, from a cancelled dialog, changes nothing.
    static void remember(const QString& purpose, const QString& chosenPath);
};

#endif
