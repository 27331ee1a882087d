#ifndef MODEMLOGPANE_H
#define MODEMLOGPANE_H

#include <QPlainTextEdit>

class QDateTime;

// The modem's own log lines, each behind the time it arrived, in a read-only
// pane that scrolls along and keeps only the newest lines, each cut to a
// readable length: at most DefaultMaxLines * (MaxLineLength + time stamp)
// characters, about 1.2 million, however much the modem says.
class ModemLogPane : public QPlainTextEdit
{
    Q_OBJECT

public:
    static constexpr int DefaultMaxLines = 5000;
    static constexpr int MaxLineLength = 200;

    explicit ModemLogPane(QWidget* parent = nullptr);

    void appendLines(const QDateTime& time, const QStringList& lines);

    // Two lines: it shares the window's height with three charts, which
    // need it more.
    QSize minimumSizeHint() const override;
};

#endif
