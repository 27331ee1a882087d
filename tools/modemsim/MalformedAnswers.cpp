#include "MalformedAnswers.h"

#include "ModemProtocol.h"

#include <QRandomGenerator>

QByteArray MalformedAnswers::pick(QRandomGenerator& random)
{
    using ModemProtocol::answerLine;
    const QByteArray lines[] = {
        answerLine("?NOSUCH", "42"), // unknown name
        answerLine("?S", "ONLINE"), // too few words
        answerLine("?UP", "1,2,3"), // too few fields
        answerLine("?X", "CH1 RMS=5 L2RBITRATE=1,2"), // broken bitrate
        answerLine("", "RADDR,12x"), // unknown notification
        answerLine("", "NOISE"), // unknown notification
        // A header cut by a line end, and a payload followed by a wrong
        // byte: both are dropped together with the offending byte.
        QByteArray(ModemProtocol::Escape) + "AT?S\n",
        QByteArray(ModemProtocol::Escape) + "AT?AL:1:7Z",
    };
    return lines[random.bounded(int(sizeof lines / sizeof lines[0]))];
}
