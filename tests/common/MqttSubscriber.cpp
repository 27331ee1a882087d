/*
 * Runs mosquitto_sub in verbose mode, so each message comes out on its standard output as a "topic
 * payload" line, and turns those lines into (topic, payload) pairs in `received`. start() proves
 * the subscription by publishing to a private probe topic until the probe comes back; waitFor()
 * and messages() parse output as they go. The broker is held by reference and must outlive the
 * subscriber.
 */
#include "MqttSubscriber.h"

#include "MqttBroker.h"
#include "PeerProcess.h"

#include <QJsonDocument>
#include <QTest>
#include <QUuid>

namespace {
constexpr int StartMs = 10000;
}

MqttSubscriber::MqttSubscriber(const MqttBroker& broker, const QStringList& topics)
    : broker(broker)
    , topics(topics)
{
}

MqttSubscriber::~MqttSubscriber()
{
    if (process && process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(StartMs);
    }
}

QString MqttSubscriber::start()
{
    // A topic of its own tells when the subscription is in place.
    const QString probe = "probe/" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QStringList arguments { "-h", "127.0.0.1", "-p", QString::number(broker.port()), "-v", "-q", "1",
                            "-t", probe };
    for (const QString& topic : topics)
        arguments << "-t" << topic;
    process.reset(new PeerProcess);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start("mosquitto_sub", arguments);
    if (!process->waitForStarted(StartMs))
        return "mosquitto_sub did not start: " + process->errorString();
    // A publish that reaches the broker before the subscription is active is lost, so the probe is
    // sent again every 200 ms, up to 50 times.
    for (int attempt = 0; attempt < 50; ++attempt) {
        const QString problem = broker.publish(probe, "ready");
        if (!problem.isEmpty())
            return problem;
        if (QTest::qWaitFor(
                [&] {
                    collect();
                    for (const auto& message : qAsConst(received)) {
                        if (message.first == probe)
                            return true;
                    }
                    return false;
                },
                200))
            return QString();
    }
    return "mosquitto_sub never subscribed";
}

QJsonObject MqttSubscriber::waitFor(const QString& topic, const QJsonObject& fields, int timeoutMs)
{
    // Scanning starts at the first message ever received and nothing is consumed, so a message
    // that matched before matches again in a later call.
    int next = 0;
    QJsonObject found;
    // `found` says whether it came.
    (void)QTest::qWaitFor(
        [&] {
            collect();
            for (; next < received.size(); ++next) {
                if (received.at(next).first != topic)
                    continue;
                // A payload that is not a JSON object parses to an empty object, which matches
                // only an empty `fields`.
                const QJsonObject payload = QJsonDocument::fromJson(received.at(next).second).object();
                bool matches = true;
                for (auto field = fields.begin(); field != fields.end() && matches; ++field)
                    matches = payload.value(field.key()) == field.value();
                if (matches) {
                    found = payload;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

QList<QPair<QString, QByteArray>> MqttSubscriber::messages()
{
    collect();
    // The probe's own messages are included.
    return received;
}

void MqttSubscriber::collect()
{
    // Needs start() to have made the process; a partial last line stays in `pending` until its
    // newline arrives.
    pending += process->readAllStandardOutput();
    int end;
    while ((end = pending.indexOf('\n')) >= 0) {
        const QByteArray line = pending.left(end);
        pending.remove(0, end + 1);
        const int space = line.indexOf(' ');
        // For example "a/b {"x":1}" becomes ("a/b", "{"x":1}"); a line with no space is all topic,
        // with an empty payload.
        received.append({ QString::fromUtf8(line.left(space)), space < 0 ? QByteArray() : line.mid(space + 1) });
    }
}
