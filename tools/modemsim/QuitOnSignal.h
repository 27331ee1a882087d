#ifndef QUITONSIGNAL_H
#define QUITONSIGNAL_H

#include <QObject>

class QSocketNotifier;

// Ends the event loop with exit code 0 on SIGINT and SIGTERM. The signal
// handler only writes a byte to a socket pair; the event loop picks it up,
// since hardly anything is safe to call inside a handler.
class QuitOnSignal : public QObject
{
    Q_OBJECT

public:
    explicit QuitOnSignal(QObject* parent = nullptr);
    ~QuitOnSignal() override;

    bool install();

private slots:
    void signalledSlot();

private:
    static void handler(int signal);
    static int sockets[2];
    QSocketNotifier* notifier;
};

#endif
