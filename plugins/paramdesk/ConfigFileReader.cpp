/*
 * Loads a "key = value" file in one pass, after checking that it is a regular file, within the
 * size limit and free of NUL bytes. Each read() first clears the entries and skipped line numbers
 * of the last call; the accessors then return what that read found. errorString() is set only when
 * read() returns false, and it is not cleared by a later read() that succeeds.
 */
#include "ConfigFileReader.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

bool ConfigFileReader::read(const QString& path)
{
    m_entries.clear();
    m_skippedLines.clear();
    // Opening a pipe or a device would wait for a writer, and block the window.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        m_errorString = tr("not a regular file");
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        m_errorString = file.errorString();
        return false;
    }
    // Read no more than the limit allows, so that a device or a huge file
    // cannot keep the program busy.
    const QByteArray bytes = file.read(MaxFileSize + 1);
    if (file.error() != QFileDevice::NoError) {
        m_errorString = file.errorString();
        return false;
    }
    if (bytes.size() > MaxFileSize) {
        m_errorString = tr("the file is larger than %1 bytes, too large for a configuration").arg(MaxFileSize);
        return false;
    }
    if (bytes.contains('\0')) {
        m_errorString = tr("the file is not a text file");
        return false;
    }
    QTextStream stream(bytes);
    QString line;
    // Blank lines still count, so a skipped number matches the line in the file, but they are
    // neither entries nor skipped.
    for (int number = 1; stream.readLineInto(&line); ++number) {
        Entry entry;
        if (parseLine(line, entry))
            m_entries << entry;
        else if (!line.trimmed().isEmpty())
            m_skippedLines << number;
    }
    return true;
}

bool ConfigFileReader::parseLine(const QString& line, Entry& entry)
{
    // The first match wins: "k = a=b" gives key "k" and value "a=b", and "  rate =  9600 " gives
    // key "  rate" and value "9600 ".
    static const QRegularExpression separator("\\s*=\\s*");
    const QRegularExpressionMatch match = separator.match(line);
    if (!match.hasMatch())
        return false;
    entry.key = line.left(match.capturedStart());
    entry.value = line.mid(match.capturedEnd());
    return true;
}

QList<ConfigFileReader::Entry> ConfigFileReader::entries() const
{
    return m_entries;
}

QList<int> ConfigFileReader::skippedLines() const
{
    return m_skippedLines;
}

QString ConfigFileReader::errorString() const
{
    return m_errorString;
}
