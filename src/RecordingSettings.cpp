/*
 * Keeps the recording folder and the file size limit under "recording/" in the default settings,
 * reading them afresh on every call. A folder given on the command line lives only in this file's
 * statics: it overrides the saved folder for this run and is never written back.
 */
#include "RecordingSettings.h"

#include "BuildIdentity.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {
const char* const FolderKey = "recording/folder";
const char* const SizeKey = "recording/maxMegabytes";

// Set from the command line once, before any window opens.
bool commandLineOn = false;
QString commandLineFolder;
}

QString RecordingSettings::folder()
{
    // The command line's folder beats both the saved one and the default.
    if (!commandLineFolder.isEmpty())
        return commandLineFolder;
    const QString saved = QSettings().value(FolderKey).toString();
    return saved.isEmpty() ? LinkRecorder::defaultFolder() : saved;
}

void RecordingSettings::setFolder(const QString& folder)
{
    QSettings().setValue(FolderKey, folder);
}

int RecordingSettings::maxMegabytes()
{
    const int saved = QSettings().value(SizeKey, defaultMaxMegabytes).toInt();
    // A value of zero, a negative value or text that is not a number falls back to 100.
    return saved > 0 ? saved : defaultMaxMegabytes;
}

void RecordingSettings::setMaxMegabytes(int megabytes)
{
    QSettings().setValue(SizeKey, megabytes);
}

void RecordingSettings::recordEveryLink(const QString& folder)
{
    commandLineOn = true;
    // The folder is made absolute at once, so a later change of working directory does not move
    // the recordings.
    commandLineFolder = folder.isEmpty() ? QString() : QFileInfo(folder).absoluteFilePath();
}

bool RecordingSettings::everyLinkRecords()
{
    return commandLineOn;
}

LinkRecorder::Options RecordingSettings::recorderOptions()
{
    LinkRecorder::Options options;
    options.folder = QDir::cleanPath(folder());
    // 100 becomes 104857600 bytes. The cast comes before the multiplication so that a large number
    // of megabytes cannot overflow an int.
    options.maxBytes = qint64(maxMegabytes()) * 1024 * 1024;
    options.application = BuildIdentity::versionText("oxadesk").trimmed();
    return options;
}
