#ifndef NOTASERVICE_H
#define NOTASERVICE_H

#include <QObject>

// A valid plug-in of some other kind that happens to lie in the services folder.
class NotAService : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Halvane.T4R.OXA.Tests.Other/1.0")
};

#endif
