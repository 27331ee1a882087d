#ifndef RECORDEDMODEM_H
#define RECORDEDMODEM_H

#include "Modem.h"
#include "ModemProtocol.h"
#include "RecordingConnection.h"
#include "SignalRecorder.h"

// A driver on a recording connection, opened, with its signals (but the
// connection's status texts) recorded.
struct RecordedModem
{
    RecordedModem()
        : connection(new RecordingConnection)
        , modem(connection)
        , recorder(&modem, { "status" })
    {
        modem.open();
    }

    // Data mode with `freeSpace` bytes of room, nothing written or recorded yet.
    void toDataMode(int freeSpace)
    {
        // The free space answers the set-up's own request, as a modem's does.
        connection->feed(ModemProtocol::answerLine("?AL", "1"));
        connection->feed(ModemProtocol::answerLine("?S", "A B " + QByteArray::number(freeSpace)));
        connection->writes.clear();
        recorder.events.clear();
    }

    RecordingConnection* connection; // owned by the modem
    Modem modem;
    SignalRecorder recorder;
};

#endif
