#ifndef TSHARK_H
#define TSHARK_H

#include <QString>
#include <QStringList>

// tshark, which none of us wrote, reading a recording: the proof that a
// standard tool takes our files as we mean them.
class Tshark
{
public:
    // One line per frame with the fields asked for, separated by "|".
    // Arguments go before the file (e.g. "-X", "lua_script:<path>"). An
    // empty list and a reason in error when tshark is missing or fails.
    static QStringList fields(const QString& file, const QStringList& fields, const QStringList& arguments,
                              QString& error);
};

#endif
