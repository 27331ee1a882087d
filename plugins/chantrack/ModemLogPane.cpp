#include "ModemLogPane.h"

#include <QDateTime>
#include <QTextDocument>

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
    // Lines the pane would drop at once are not even laid out; the rest go
    // in as one block of text, one layout and one scroll per answer.
    const int first = qMax(0, lines.size() - maximumBlockCount());
    QStringList shown;
    shown.reserve(lines.size() - first);
    for (int i = first; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        shown << stamp + (line.size() > MaxLineLength ? line.left(MaxLineLength) + QChar(0x2026) : line);
    }
    if (!shown.isEmpty())
        appendPlainText(shown.join('\n'));
}

QSize ModemLogPane::minimumSizeHint() const
{
    const int margins = 2 * (frameWidth() + int(document()->documentMargin()));
    return QSize(QPlainTextEdit::minimumSizeHint().width(), 2 * fontMetrics().lineSpacing() + margins);
}
