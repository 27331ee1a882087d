/*
 * Turns SIGINT and SIGTERM into a normal exit of the event loop. install makes a socket pair,
 * watches one end with a notifier and registers the handler, which only writes a byte to the other
 * end. The notifier's slot then reads that byte and exits with code 0.
 */
#include "QuitOnSignal.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

// Static because the handler is a plain function with no object to reach; -1 until install creates
// the pair.
int QuitOnSignal::sockets[2] = { -1, -1 };

QuitOnSignal::QuitOnSignal(QObject* parent)
    : QObject(parent)
    , notifier(nullptr)
{
}

QuitOnSignal::~QuitOnSignal()
{
    delete notifier;
}

bool QuitOnSignal::install()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets) != 0)
        return false;
    notifier = new QSocketNotifier(sockets[1], QSocketNotifier::Read);
    connect(notifier, &QSocketNotifier::activated, this, &QuitOnSignal::signalledSlot);
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGINT, &action, nullptr) == 0 && ::sigaction(SIGTERM, &action, nullptr) == 0;
}

void QuitOnSignal::handler(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(sockets[0], &byte, 1);
}

void QuitOnSignal::signalledSlot()
{
    char byte = 0;
    [[maybe_unused]] const ssize_t count = ::read(sockets[1], &byte, 1);
    QCoreApplication::exit(0);
}
