#ifndef FULLBACKLOGSERVER_H
#define FULLBACKLOGSERVER_H

#include <QList>
#include <QtGlobal>

// A listening socket on 127.0.0.1 that never accepts, its queue filled by
// connections of its own: a connect to it is neither refused nor answered,
// as towards a host without a route, while nothing leaves loopback.
class FullBacklogServer
{
public:
    ~FullBacklogServer();

    bool start();
    quint16 port() const { return m_port; }

private:
    int listener = -1;
    QList<int> fillers;
    quint16 m_port = 0;
};

#endif
