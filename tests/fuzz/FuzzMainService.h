#ifndef FUZZMAINSERVICE_H
#define FUZZMAINSERVICE_H

#include "AbstractService.h"
#include "FuzzDriver.h"

#include <cstddef>
#include <cstdint>

namespace FuzzHarness {

// A main service on a fed driver, so that a sub-service gets the driver's
// signals through the very connections the program makes.
class MainService : public AbstractService
{
public:
    AbstractService* createInstance() override { return nullptr; }
};

// The input holds one answer payload a line; each goes out as an answer line
// named by `names` in turn, through the driver and its main service into a
// shown sub-service of type Sub, attached as `attach` does.
template<class Sub>
void feedSubService(const uint8_t* data, size_t size, const QList<QByteArray>& names,
                    void (AbstractService::*attach)(AbstractService*))
{
    FedModem fed;
    fed.toDataMode();
    MainService main;
    main.setModem(fed.owned.release());
    Sub sub;
    (main.*attach)(&sub);
    sub.show();
    QByteArray stream;
    int index = 0;
    for (const QByteArray& payload : QByteArray(reinterpret_cast<const char*>(data), int(size)).split('\n'))
        stream += ModemProtocol::answerLine(names.at(index++ % names.size()), payload);
    fed.feed(stream, Cuts { quint32(size) });
    QCoreApplication::processEvents();
}

} // namespace FuzzHarness

#endif
