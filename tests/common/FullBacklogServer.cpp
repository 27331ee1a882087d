/*
 * Opens a loopback listener that never accepts and fills its queue with nonblocking connects of
 * its own until one stays unanswered; the destructor closes every filler, then the listener.
 */
#include "FullBacklogServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

FullBacklogServer::~FullBacklogServer()
{
    for (int fd : fillers)
        ::close(fd);
    if (listener >= 0)
        ::close(listener);
}

bool FullBacklogServer::start()
{
    // Port 0 lets the system pick a free port; getsockname then writes that port back into
    // `address`, which every filler connects to.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(listener, 0) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return false;
    m_port = ntohs(address.sin_port);
    // Connects until one is left without an answer: from then on the
    // system drops every new request to this port.
    for (int i = 0; i < 16; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        // Kept before connecting, so the destructor closes it even when start() fails.
        fillers << fd;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS)
            return false;
        pollfd check { fd, POLLOUT, 0 };
        if (::poll(&check, 1, 300) == 0)
            return true;
    }
    return false;
}
