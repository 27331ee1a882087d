#pragma once

#include "MainService.h"
#include "Modem.h"
#include "SimulatorProcess.h"
#include "TcpConnection.h"

// A main service whose modem is node 1 of a real simulator. open() leaves the
// service stopped, so that a test can watch the modem's signals from the start.
struct SimulatedMainService
{
    bool open()
    {
        if (!simulator.start())
            return false;
        modem = new Modem(new TcpConnection(simulator.tcpAddress(1)));
        main.setModem(modem);
        return true;
    }

    SimulatorProcess simulator { QStringList { "--nodes", "2" } };
    MainService main;
    Modem* modem = nullptr;
};
