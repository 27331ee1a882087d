/*
 * Remembers, in QSettings under a per-purpose "recentFolders/" key, the folder a file dialog last
 * used, and falls back to the documents folder and then the home folder.
 */
#include "RecentFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {
QString key(const QString& purpose)
{
    return "recentFolders/" + purpose;
}
} // namespace

QString RecentFolder::start(const QString& purpose)
{
    const QString last = QSettings().value(key(purpose)).toString();
    // A remembered folder that no longer exists is passed over.
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void RecentFolder::remember(const QString& purpose, const QString& chosenPath)
{
    if (chosenPath.isEmpty())
        return;
    const QFileInfo chosen(chosenPath);
    // A chosen file stores its absolute parent folder; a chosen folder stores itself.
    QSettings().setValue(key(purpose), chosen.isDir() ? chosen.absoluteFilePath() : chosen.absolutePath());
}
