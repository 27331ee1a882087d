#include "ModemLogPane.h"

#include <QDateTime>

ModemLogPane::ModemLogPane(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // The document drops its oldest blocks beyond the maximum, so a modem
    // that talks for days costs no more memory than one that talked an hour.
    setMaximumBlockCount(DefaultMaxLines);
}

void ModemLogPane::appendLines(const QDateTime& time, const QStringList& lines)
{
    const QString stamp = time.toString("yyyy-MM-dd HH:mm:ss.zzz ");
    for (const QString& line : lines)
        appendPlainText(stamp + line);
}
