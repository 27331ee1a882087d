#ifndef RECORDINGSETTINGS_H
#define RECORDINGSETTINGS_H

#include "LinkRecorder.h"

#include <QString>

// Where link recordings go and how large a file may grow, kept in the
// program's settings; the command line may switch recording on for every
// link, into a folder of its own, for this run only.
class RecordingSettings
{
public:
    static QString folder();
    static void setFolder(const QString& folder);
    static int maxMegabytes();
    static void setMaxMegabytes(int megabytes);

    // `--record[=DIR]`: every link records; an empty folder keeps the saved one.
    static void recordEveryLink(const QString& folder);
    static bool everyLinkRecords();

    // What a recorder of the shell starts with.
    static LinkRecorder::Options recorderOptions();

    static constexpr int defaultMaxMegabytes = 100;
};

#endif
