#ifndef GPSDLINK_H
#define GPSDLINK_H

#include "SensorSource.h"

#include <QDateTime>
#include <QObject>

#include <memory>

class Backoff;
class QSocketNotifier;
struct GpsdSession;

// The vessel's sensors through a gpsd daemon, by its client library. The
// library's connect (name look-up included) blocks, so it runs on a thread
// of its own; everything after it is read as the daemon's socket becomes
// readable. A daemon that goes away is said and tried again after a back-off.
class GpsdLink : public QObject
{
    Q_OBJECT

public:
    explicit GpsdLink(QObject* parent = nullptr);
    ~GpsdLink() override;

    void start(const SensorSource& source);
    void stop();

signals:
    void positionAvailable(double latitude, double longitude, const QDateTime& time);
    void headingAvailable(double heading);
    void attitudeAvailable(double pitch, double roll);
    void problem(const QString& text);
    void status(const QString& text);

private slots:
    void openSlot();
    void readSlot();

private:
    void opened(const std::shared_ptr<GpsdSession>& attempt);
    void failed(const QString& why);
    void close();

    SensorSource source;
    bool running = false;
    Backoff* backoff;
    // The session being opened on its thread, and the open one.
    std::shared_ptr<GpsdSession> opening;
    std::shared_ptr<GpsdSession> session;
    QSocketNotifier* notifier = nullptr;
};

#endif
