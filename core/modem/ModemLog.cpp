#include "ModemLog.h"

#include <QByteArray>
#include <QString>

Q_LOGGING_CATEGORY(lcModem, "oxa.modem")
// Off unless asked for (a log file, or QT_LOGGING_RULES): a line per
// chunk and per poll is kilobytes a second on an idle link.
Q_LOGGING_CATEGORY(lcModemTrace, "oxa.modem.trace", QtInfoMsg)

QString logExcerpt(const QString& text)
{
    if (text.size() <= LogExcerptSize)
        return text;
    return text.left(LogExcerptSize) + QStringLiteral("... (%1 characters in all)").arg(text.size());
}

// Without QDebug's character-by-character escaping: the driver dumps every
// chunk and every data write, and the dump must not cost more than the work.
QString hexExcerpt(const QByteArray& bytes)
{
    static const char digits[] = "0123456789abcdef";
    const int shown = qMin(bytes.size(), LogExcerptSize);
    QString text(shown * 2 + 2, Qt::Uninitialized);
    QChar* out = text.data();
    *out++ = QLatin1Char('"');
    for (int i = 0; i < shown; ++i) {
        *out++ = QLatin1Char(digits[uchar(bytes[i]) >> 4]);
        *out++ = QLatin1Char(digits[uchar(bytes[i]) & 15]);
    }
    *out = QLatin1Char('"');
    if (shown < bytes.size())
        text += QStringLiteral(" (%1 bytes in all)").arg(bytes.size());
    return text;
}
