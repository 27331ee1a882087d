#ifndef GPSDLINK_H
#define GPSDLINK_H

#include "SensorLink.h"

#include <QDateTime>

#include <memory>

class QSocketNotifier;
struct GpsdSession;

// The vessel's sensors through a gpsd daemon, by its client library. The
// library's connect (name look-up included) blocks, so it runs on a thread
// of its own; everything after it is read as the daemon's socket becomes
// readable.
class GpsdLink : public SensorLink
{
    Q_OBJECT

public:
    explicit GpsdLink(QObject* parent = nullptr);
    ~GpsdLink() override;

signals:
    void positionAvailable(double latitude, double longitude, const QDateTime& time);
    void headingAvailable(double heading);
    void attitudeAvailable(double pitch, double roll);

protected:
    void open() override;
    void close() override;

private slots:
    void readSlot();

private:
    void opened(const std::shared_ptr<GpsdSession>& attempt);

    // The session being opened on its thread, and the open one.
    std::shared_ptr<GpsdSession> opening;
    std::shared_ptr<GpsdSession> session;
    QSocketNotifier* notifier = nullptr;
};

#endif
