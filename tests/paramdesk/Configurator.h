#ifndef CONFIGURATOR_H
#define CONFIGURATOR_H

#include "AbstractService.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QString>
#include <memory>

class Modem;

// A modem configurator made by the built plug-in, as the program makes it,
// optionally on a TCP link to a modem; its status and error texts recorded.
class Configurator
{
public:
    // The plug-in's prototype, loaded once from the program's services folder.
    static AbstractService* prototype();

    explicit Configurator(const QString& tcpAddress = QString());
    ~Configurator();

    template<class T> T* widget(const char* name) const
    {
        return service->findChild<T*>(name);
    }
    void click(const char* button) const;
    // Clicks `button` and waits until the session it starts is back in data mode.
    bool runSession(const char* button) const;
    bool waitForDataMode() const;
    QStringList statusTexts() const;
    QString lastError() const;

    std::unique_ptr<AbstractService> service;
    Modem* modem = nullptr;
    std::unique_ptr<QSignalSpy> statuses;
    std::unique_ptr<QSignalSpy> errors;
};

#endif
