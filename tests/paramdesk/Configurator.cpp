/*
 * Loads a service plug-in once and makes one instance of it for each test. Spies record the
 * instance's status and error signals. When given an address, it connects the instance to a modem
 * over TCP and starts it. Button clicks and waits then drive sessions until the modem switches to
 * data mode.
 */
#include "Configurator.h"

#include "ConnectionFactory.h"
#include "Modem.h"

#include <QPluginLoader>
#include <QtTest>

namespace {
constexpr int SessionMs = 8000;
}

AbstractService* Configurator::prototype()
{
    // A failed load leaves root null, so the next call tries to load again.
    static AbstractService* root = nullptr;
    if (!root) {
        QPluginLoader loader(qEnvironmentVariable("OXA_BIN_DIR") + "/services/libparamdesk.so");
        root = qobject_cast<AbstractService*>(loader.instance());
        if (!root)
            qWarning("The configurator plug-in does not load: %s", qPrintable(loader.errorString()));
    }
    return root;
}

Configurator::Configurator(const QString& tcpAddress)
{
    AbstractService* root = prototype();
    if (!root)
        return;
    service.reset(root->createInstance());
    statuses.reset(new QSignalSpy(service.get(), &AbstractService::status));
    errors.reset(new QSignalSpy(service.get(), &AbstractService::error));
    // With no address, the service gets no modem and is not started.
    if (tcpAddress.isEmpty())
        return;
    modem = new Modem(ConnectionFactory::create("tcp", tcpAddress));
    service->setModem(modem);
    service->start();
}

Configurator::~Configurator() = default;

void Configurator::click(const char* button) const
{
    widget<QAbstractButton>(button)->click();
}

bool Configurator::runSession(const char* button) const
{
    // The spy is made before the click, so a switch during the click is counted and no wait is
    // needed.
    QSignalSpy dataMode(modem, &Modem::switchedToDataMode);
    click(button);
    return dataMode.count() > 0 || dataMode.wait(SessionMs);
}

bool Configurator::waitForDataMode() const
{
    QSignalSpy dataMode(modem, &Modem::switchedToDataMode);
    return dataMode.wait(SessionMs);
}

QStringList Configurator::statusTexts() const
{
    QStringList texts;
    for (const QList<QVariant>& arguments : *statuses)
        texts << arguments.value(0).toString();
    return texts;
}

QString Configurator::lastError() const
{
    return errors->isEmpty() ? QString() : errors->last().value(0).toString();
}
