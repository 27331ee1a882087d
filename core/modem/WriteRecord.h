#ifndef WRITERECORD_H
#define WRITERECORD_H

#include <QByteArray>
#include <QtGlobal>

// One write of the modem driver, kept until the connection has taken all of
// it, so that the driver can report what went out and rewrite what did not.
struct WriteRecord
{
    enum Kind {
        BackEscSeqRecord = 1,
        InstantMessageRecord = 2,
        DataRecord = 3,
        CommandRecord = 4,
    };

    Kind kind;
    QByteArray bytes; // without the line end; stuffed for data
    qint64 written; // how much of bytes (and the line end after them) went out
};

#endif
