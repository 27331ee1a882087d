#ifndef QUIETLOG_H
#define QUIETLOG_H

#include <QLoggingCategory>

// Silences a logging category's debug lines while it lives: a test that
// feeds hundreds of thousands of values would write as many lines.
class QuietLog
{
public:
    explicit QuietLog(const QString& category)
    {
        QLoggingCategory::setFilterRules(category + ".debug=false");
    }
    ~QuietLog() { QLoggingCategory::setFilterRules(QString()); }
};

#endif
