#ifndef MODEMTESTACCESS_H
#define MODEMTESTACCESS_H

#include "Modem.h"

// Reaches the driver's state and timer slots, so tests can check the
// bookkeeping and run a timer's work without waiting for it.
class ModemTestAccess
{
public:
    static int mode(const Modem& m) { return m.mode; }
    static void setMode(Modem& m, int mode) { m.mode = mode; }
    static int freeSpace(const Modem& m) { return m.freeSpace; }
    static int remoteAddress(const Modem& m) { return m.remoteAddress; }
    static QByteArray sentData(const Modem& m) { return m.sentData; }
    static QString commandText(const Modem& m) { return m.commandText; }
    static int queuedWrites(const Modem& m) { return m.writeQueue.size(); }
    static bool statusTimerActive(const Modem& m) { return m.statusTimer.isActive(); }
    static bool switchTimerActive(const Modem& m) { return m.switchTimer.isActive(); }
    static bool switchTimerSingleShot(const Modem& m) { return m.switchTimer.isSingleShot(); }
    static void sendEscape(Modem& m) { m.switchToCommandModeSlot(); }
    static void expireSwitchTimer(Modem& m) { m.switchToCommandModeFailedSlot(); }
    static void statusTick(Modem& m) { m.connectionStatusTimerSlot(); }
    static void deactivate(Modem& m) { m.deactivatedSlot(); }
    static void stopStatusTimer(Modem& m) { m.statusTimer.stop(); }
    // Received bytes held by the scanner that are not yet user data: the
    // fields of the answer line it is in.
    static int scannerBytes(const Modem& m)
    {
        const BackEscSeqProcessor& p = m.processor;
        return p.name.size() + p.lengthText.size() + p.payload.capacity();
    }

};

#endif
