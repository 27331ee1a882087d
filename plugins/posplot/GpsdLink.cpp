#include "GpsdLink.h"

#include "PosplotLog.h"

#include <QSocketNotifier>
#include <QThread>

#include <gps.h>

#include <cmath>

namespace {
const char* const TpvReport = "{\"class\":\"TPV\"";
const char* const AttReport = "{\"class\":\"ATT\"";
} // namespace

// One connection to the daemon. Closed when the last holder lets go, which
// may be the opening thread's leftovers long after the link gave up on it.
struct GpsdSession
{
    gps_data_t data {};
    int result = -1;
    int error = 0;

    ~GpsdSession()
    {
        if (result == 0)
            gps_close(&data);
    }
};

namespace {
// Opens a session off the GUI thread: the library's connect blocks. (A plain
// thread class, as QThread::create() would bring in the C++ futures and with
// them a direct need of the dynamic loader.)
class GpsdOpener : public QThread
{
public:
    GpsdOpener(const std::shared_ptr<GpsdSession>& attempt, const QByteArray& host, const QByteArray& port)
        : attempt(attempt)
        , host(host)
        , port(port)
    {
    }

protected:
    void run() override
    {
        attempt->result = gps_open(host.constData(), port.constData(), &attempt->data);
        attempt->error = errno;
    }

private:
    const std::shared_ptr<GpsdSession> attempt;
    const QByteArray host;
    const QByteArray port;
};
} // namespace

GpsdLink::GpsdLink(QObject* parent)
    : SensorLink(parent)
{
}

GpsdLink::~GpsdLink()
{
    stop();
}

void GpsdLink::close()
{
    // A thread still opening finishes on its own; what it opened is closed then.
    opening.reset();
    delete notifier;
    notifier = nullptr;
    session.reset();
}

void GpsdLink::open()
{
    auto attempt = std::make_shared<GpsdSession>();
    opening = attempt;
    QThread* thread = new GpsdOpener(attempt, source().host.toUtf8(), QByteArray::number(source().port));
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(thread, &QThread::finished, this, [this, attempt] { opened(attempt); });
    thread->start();
}

void GpsdLink::opened(const std::shared_ptr<GpsdSession>& attempt)
{
    if (attempt != opening)
        return;
    opening.reset();
    if (attempt->result != 0)
        return failed(QString::fromLocal8Bit(gps_errstr(attempt->error)));
    session = attempt;
    if (gps_stream(&session->data, WATCH_ENABLE | WATCH_JSON, nullptr) != 0)
        return failed(tr("it does not take the watch request"));
    notifier = new QSocketNotifier(session->data.gps_fd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &GpsdLink::readSlot);
    reached();
}

void GpsdLink::readSlot()
{
    // The notifier said readable, so the first read does not wait; the
    // library may then hold more whole messages than one read takes.
    do {
        // Some of the library's "set" flags outlive the report that set them:
        // the report's class tells what this one is.
        char report[32] = {};
        if (gps_read(&session->data, report, sizeof report) < 0)
            return failed(tr("connection lost"));
        const gps_data_t& data = session->data;
        const QByteArray kind(report);
        if (kind.startsWith(TpvReport) && (data.set & LATLON_SET) && data.fix.mode >= MODE_2D && std::isfinite(data.fix.latitude)
            && std::isfinite(data.fix.longitude)) {
            QDateTime time;
            if (data.set & TIME_SET) {
                time = QDateTime::fromMSecsSinceEpoch(qint64(data.fix.time.tv_sec) * 1000 + data.fix.time.tv_nsec / 1000000,
                                                      Qt::UTC);
            }
            emit positionAvailable(data.fix.latitude, data.fix.longitude, time);
        }
        // The attitude shares its memory with other reports: only read in its own.
        if (kind.startsWith(AttReport) && (data.set & ATTITUDE_SET)) {
            if (std::isfinite(data.attitude.heading))
                emit headingAvailable(data.attitude.heading);
            if (std::isfinite(data.attitude.pitch) && std::isfinite(data.attitude.roll))
                emit attitudeAvailable(data.attitude.pitch, data.attitude.roll);
        }
        // A receiver may have stopped this link.
    } while (session && gps_waiting(&session->data, 0));
}
