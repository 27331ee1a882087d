#ifndef CONFIGFILEREADER_H
#define CONFIGFILEREADER_H

#include <QCoreApplication>
#include <QList>
#include <QString>

// Reads a configuration file of "key = value" lines. Lines that are not of
// that form are skipped and counted; a file that cannot be a configuration at all (too
// large, not text) is refused as a whole rather than read.
class ConfigFileReader
{
    Q_DECLARE_TR_FUNCTIONS(ConfigFileReader)

public:
    struct Entry
    {
        QString key;
        QString value;
    };

    // A configuration is a few hundred bytes; anything far beyond is no configuration.
    static constexpr qint64 MaxFileSize = 64 * 1024;

    bool read(const QString& path);
    QList<Entry> entries() const;
    // Numbers (from 1) of the lines that hold text but no "key = value".
    QList<int> skippedLines() const;
    QString errorString() const;

private:
    // Split at the first equals sign with the white space around it; false
    // for a line without one. White space before the key stays part of it.
    static bool parseLine(const QString& line, Entry& entry);

    QList<Entry> m_entries;
    QList<int> m_skippedLines;
    QString m_errorString;
};

#endif
