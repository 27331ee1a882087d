#ifndef FUZZDRIVER_H
#define FUZZDRIVER_H

// The driver on an in-memory link whose far end is the fuzz input, for the
// targets that go through the whole receive path and beyond.

#include "FuzzHarness.h"
#include "Modem.h"
#include "ModemProtocol.h"
#include "ModemTestAccess.h"
#include "RecordingConnection.h"

#include <QApplication>

#include <memory>

namespace FuzzHarness {

// Targets whose receivers are widgets need the application object; made
// once, on the offscreen platform, with every message silenced.
inline void startApplication(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    // Never destroyed: the toolkit's own globals may be gone by the time a
    // static one would be.
    new QApplication(*argc, *argv);
}

struct FedModem
{
    FedModem()
        : connection(new RecordingConnection)
        , owned(new Modem(connection))
        , modem(*owned)
    {
        modem.open();
    }

    void toDataMode() { connection->feed(ModemProtocol::answerLine("?AL", "1")); }

    // Feeds `stream` in the chunks `cuts` gives; after each the driver holds
    // no more than its bound of received bytes.
    void feed(const QByteArray& stream, Cuts cuts)
    {
        for (int at = 0; at < stream.size();) {
            const QByteArray chunk = stream.mid(at, cuts.next());
            at += chunk.size();
            connection->feed(chunk);
            modem.readAll();
            check(ModemTestAccess::scannerBytes(modem) <= BackEscSeqProcessor::MaxHeldBytes);
            check(ModemTestAccess::commandText(modem).size() <= Modem::MaxCommandLineLength);
        }
    }

    RecordingConnection* connection; // owned by the modem
    std::unique_ptr<Modem> owned; // released to a service that takes the driver
    Modem& modem;
};

} // namespace FuzzHarness

#endif
