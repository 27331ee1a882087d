#ifndef PEERPROCESS_H
#define PEERPROCESS_H

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>

// A peer program of a test that ends with the test: the system sends it
// SIGTERM when the test process ends in any way, killed or crashed included,
// so no peer outlives the test that started it.
class PeerProcess : public QProcess
{
protected:
    void setupChildProcess() override { prctl(PR_SET_PDEATHSIG, SIGTERM); }
};

#endif
