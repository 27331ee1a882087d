#ifndef HISTORYFIELD_H
#define HISTORYFIELD_H

#include <QString>
#include <QStringList>

class QLineEdit;
class QSettings;

// A line edit of the connection dialog that remembers what was connected
// with, most recent last: it shows the last entry and completes from all.
class HistoryField
{
public:
    explicit HistoryField(const QString& key);

    // Inside the history group: shows the entries in `edit`, whose completion
    // keeps them as they are now.
    void read(QSettings& settings, QLineEdit* edit);
    void write(QSettings& settings) const;
    // Moves the field's text to the end of the entries; an empty text is not kept.
    void record();

private:
    QLineEdit* edit;
    QString key;
    QStringList entries;
};

#endif
