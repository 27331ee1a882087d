// libFuzzer target: the modem's command-mode text during a download of the
// configurator, through the driver's line splitting into the parameter
// pages.
#include "FuzzDriver.h"
#include "ModemConfigurator.h"

#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The configurator keeps its files below the home folder.
    static QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    FuzzHarness::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzHarness::FedModem fed;
    fed.toDataMode();
    ModemConfigurator configurator;
    configurator.setModem(fed.owned.release());
    QMetaObject::invokeMethod(&configurator, "downloadClicked");
    // The answer to the escape; the guard second is not waited for.
    fed.connection->feed(ModemProtocol::OkAnswer);
    fed.feed(QByteArray(reinterpret_cast<const char*>(data), int(size)), FuzzHarness::Cuts { quint32(size) });
    QCoreApplication::processEvents();
    return 0;
}
