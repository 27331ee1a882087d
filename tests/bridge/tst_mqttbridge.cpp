#include "BridgeSettings.h"
#include "BridgeTopics.h"
#include "ConnectionFactory.h"
#include "Modem.h"
#include "MqttBroker.h"
#include "MqttClient.h"
#include "MqttSubscriber.h"
#include "SimulatorProcess.h"
#include "StationBridge.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <memory>

// The bridge of the modems to an MQTT broker, against a real mosquitto, real
// simulated modems and the broker's own command-line clients.
class MqttBridgeTest : public QObject
{
    Q_OBJECT

private:
    static constexpr int SetupMs = 10000;
    static constexpr int WaitMs = 20000;

    static BridgeSettings settingsFor(const MqttBroker& broker, const QString& station)
    {
        BridgeSettings settings;
        settings.enabled = true;
        settings.port = broker.port();
        settings.station = station;
        settings.topicPrefix = "test";
        return settings;
    }

    // The driver on node `node`, opened and through its setup.
    static std::unique_ptr<Modem> openModem(const SimulatorProcess& sim, int node)
    {
        auto modem = std::make_unique<Modem>(ConnectionFactory::create("tcp", sim.tcpAddress(node)));
        QSignalSpy space(modem.get(), &Modem::bufferFreeSpaceAvailable);
        if (!modem->open() || !(space.count() || space.wait(SetupMs)))
            return nullptr;
        return modem;
    }

    static std::unique_ptr<QProcess> startProgram(const QString& name, const QStringList& arguments)
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(SimulatorProcess::program(name), arguments);
        return process->waitForStarted(SetupMs) ? std::move(process) : nullptr;
    }

    static void stopProgram(QProcess& process)
    {
        process.terminate();
        if (!process.waitForFinished(SetupMs))
            process.kill();
        process.waitForFinished();
    }

    // Bytes a stuffing or a line-based path would mangle: runs of "+", line
    // ends, every byte value.
    static QByteArray awkwardData(int size)
    {
        QRandomGenerator random(7);
        QByteArray data;
        while (data.size() < size) {
            data.append(random.bounded(3) == 0 ? QByteArray(1 + int(random.bounded(4)), '+')
                                               : QByteArray(1, char(random.bounded(256))));
            if (random.bounded(10) == 0)
                data.append("\r\n+++AT");
        }
        data.truncate(size);
        return data;
    }

    // The bridge subscribes once the broker took it: until a refusal comes
    // back for a probe, a command could be published before anyone listens.
    static bool listening(const MqttBroker& broker, MqttSubscriber& errors, const QString& link)
    {
        for (int attempt = 0; attempt < 40; ++attempt) {
            if (!broker.publish(link + "/send/download", "probe").isEmpty())
                return false;
            if (!errors.waitFor(link + "/error", { { "command", "download" } }, 500).isEmpty())
                return true;
        }
        return false;
    }

    // A broker and the simulated modems; bridgeAs() then opens node 1's
    // driver and bridges it, so that a case says only what its station allows
    // and what it subscribes to.
    struct BridgedModem
    {
        explicit BridgedModem(const QStringList& simulatorArguments = {})
            : sim(simulatorArguments)
        {
        }

        // What went wrong, empty on success.
        QString start()
        {
            const QString problem = broker.start();
            if (!problem.isEmpty())
                return problem;
            return sim.start() ? QString() : QString("modemsim did not start");
        }

        // Node 1's driver bridged as `link`, once the bridge reached the broker;
        // what went wrong, empty on success.
        QString bridgeAs(const QString& link, const BridgeSettings& settings)
        {
            modem = openModem(sim, 1);
            if (!modem)
                return "the modem did not come through its setup";
            QString error;
            if (!bridge.start(settings, error))
                return error;
            bridge.attach(modem.get(), link, false);
            if (!QTest::qWaitFor([this] { return bridge.client()->isConnected(); }, WaitMs))
                return "the bridge did not reach the broker";
            return QString();
        }

        BridgeSettings settings() const { return settingsFor(broker, "ship"); }

        MqttBroker broker;
        SimulatorProcess sim;
        std::unique_ptr<Modem> modem;
        StationBridge bridge;
    };

private slots:
    // The driver's trace of every byte would bury a failure.
    void initTestCase() { QLoggingCategory::setFilterRules("oxa.*.debug=false"); }

    // A link's topic level never carries a password and nothing MQTT reads
    // as a level separator or wildcard.
    void linkNames_data()
    {
        QTest::addColumn<QString>("interfaceName");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("name");
        QTest::newRow("tcp") << "tcp" << "127.0.0.1:9200" << "tcp-127.0.0.1_9200";
        QTest::newRow("ssh without user and password") << "ssh" << "diver:s3cret@buoy.local:22"
                                                       << "ssh-buoy.local_22";
        QTest::newRow("password with @") << "ssh" << "diver:a@b@buoy:22" << "ssh-buoy_22";
        QTest::newRow("serial path") << "serial" << "/dev/ttyUSB0:b115200" << "serial-_dev_ttyUSB0_b115200";
        QTest::newRow("wildcards") << "mock" << "a+b#c d" << "mock-a_b_c_d";
    }
    void linkNames()
    {
        QFETCH(QString, interfaceName);
        QFETCH(QString, address);
        QFETCH(QString, name);
        QCOMPARE(BridgeTopics::linkName(interfaceName, address), name);
    }

    // Each fix the modem reports appears once on the link's USBL topic with
    // the modem's values, and the link's state is retained.
    void usblFixPublishedWithItsValues()
    {
        BridgedModem station;
        QCOMPARE(station.start(), QString());
        QCOMPARE(station.bridgeAs("usbl1", station.settings()), QString());
        Modem* modem = station.modem.get();
        MqttSubscriber subscriber(station.broker, { "test/ship/usbl1/#" });
        QCOMPARE(subscriber.start(), QString());
        QVERIFY(!subscriber.waitFor("test/ship/usbl1/state", { { "link", "up" } }).isEmpty());

        QSignalSpy fixes(modem, &Modem::usblAvailable);
        QJsonObject published;
        QElapsedTimer clock;
        clock.start();
        while (published.isEmpty() && clock.elapsed() < WaitMs) {
            QVERIFY(modem->sendBackEscSeq("?UP", QString()));
            published = subscriber.waitFor("test/ship/usbl1/usbl", {}, 500);
        }
        QVERIFY(!published.isEmpty());
        const int fix = published.value("fix").toInt();
        QList<QVariant> reported;
        for (const QList<QVariant>& entry : qAsConst(fixes)) {
            if (entry.at(0).toInt() == fix)
                reported = entry;
        }
        QVERIFY2(!reported.isEmpty(), "no such fix reported by the modem");
        QCOMPARE(published.value("address").toInt(), reported.at(1).toInt());
        QCOMPARE(published.value("x_m").toDouble(), reported.at(2).toDouble());
        QCOMPARE(published.value("y_m").toDouble(), reported.at(3).toDouble());
        QCOMPARE(published.value("z_m").toDouble(), reported.at(4).toDouble());
        QVERIFY(published.contains("geo"));
        QVERIFY(QDateTime::fromString(published.value("time").toString(), Qt::ISODateWithMs).isValid());
        // Polled again, the same fix is no news.
        int copies = 0;
        for (const auto& message : subscriber.messages())
            copies += message.first.endsWith("/usbl")
                && QJsonDocument::fromJson(message.second).object().value("fix").toInt() == fix;
        QCOMPARE(copies, 1);
    }

    // User data published to a link's send topic leaves the far modem
    // byte for byte, whatever its bytes.
    void sentDataArrivesByteExact_data()
    {
        QTest::addColumn<QString>("encoding");
        QTest::newRow("base64") << "base64";
        QTest::newRow("hex") << "hex";
    }
    void sentDataArrivesByteExact()
    {
        QFETCH(QString, encoding);
        BridgedModem station({ "--bitrate", "200000" });
        QCOMPARE(station.start(), QString());
        auto far = startProgram("modemcat", { "tcp", station.sim.tcpAddress(2) });
        QVERIFY(far);
        BridgeSettings settings = station.settings();
        settings.acceptData = true;
        QCOMPARE(station.bridgeAs("near", settings), QString());

        // More than the modem's buffer takes at once.
        const QByteArray data = awkwardData(3000);
        const QByteArray text = encoding == "hex" ? data.toHex() : data.toBase64();
        const QJsonObject command { { "encoding", encoding }, { "data", QString::fromLatin1(text) } };
        QCOMPARE(station.broker.publish("test/ship/near/send/data", QJsonDocument(command).toJson()), QString());
        QTRY_VERIFY_WITH_TIMEOUT(far->bytesAvailable() >= data.size(), WaitMs);
        QCOMPARE(far->readAllStandardOutput(), data);
        stopProgram(*far);
    }

    // A command that cannot be carried out is refused with its reason on
    // the link's error topic, and the link goes on taking good ones.
    void malformedCommandsRefusedWithReason_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not JSON") << "data" << QByteArray("hello") << "the payload is not a JSON object";
        QTest::newRow("JSON array") << "message" << QByteArray("[1]") << "the payload is not a JSON object";
        QTest::newRow("data not base64") << "data" << QByteArray(R"({"data":"@@@"})") << "\"data\" is not base64";
        QTest::newRow("odd hex") << "data" << QByteArray(R"({"encoding":"hex","data":"abc"})")
                                 << "\"data\" is not hexadecimal";
        QTest::newRow("unknown encoding") << "data" << QByteArray(R"({"encoding":"rot13","data":"x"})")
                                          << "\"encoding\" must be \"base64\" or \"hex\"";
        QTest::newRow("data missing") << "data" << QByteArray("{}") << "\"data\" must be a string";
        QTest::newRow("empty message") << "message" << QByteArray(R"({"text":""})")
                                       << "\"text\" must be a non-empty string";
        QTest::newRow("setting not enabled") << "setting" << QByteArray(R"({"key":"AL","value":"5"})")
                                             << "this command is not enabled on this station";
    }
    void malformedCommandsRefusedWithReason()
    {
        QFETCH(QString, command);
        QFETCH(QByteArray, payload);
        QFETCH(QString, reason);
        BridgedModem station;
        QCOMPARE(station.start(), QString());
        BridgeSettings settings = station.settings();
        settings.acceptData = settings.acceptMessages = true;
        QCOMPARE(station.bridgeAs("near", settings), QString());
        MqttSubscriber subscriber(station.broker, { "test/ship/near/error" });
        QCOMPARE(subscriber.start(), QString());
        QVERIFY(listening(station.broker, subscriber, "test/ship/near"));

        QCOMPARE(station.broker.publish("test/ship/near/send/" + command, payload), QString());
        const QJsonObject refusal = subscriber.waitFor("test/ship/near/error", { { "command", command },
                                                                               { "topic", "test/ship/near/send/" + command } });
        QCOMPARE(refusal.value("reason").toString(), reason);
    }

    // A command the broker kept from before is not carried out when the
    // bridge subscribes: it would be again at every reconnection.
    void retainedCommandRefused()
    {
        MqttBroker broker;
        QCOMPARE(broker.start(), QString());
        QCOMPARE(broker.publish("test/ship/near/send/message", R"({"text":"stale"})", true), QString());
        MqttSubscriber subscriber(broker, { "test/ship/near/error" });
        QCOMPARE(subscriber.start(), QString());
        SimulatorProcess sim;
        QVERIFY(sim.start());
        auto modem = openModem(sim, 1);
        QVERIFY(modem);
        BridgeSettings settings = settingsFor(broker, "ship");
        settings.acceptMessages = true;
        StationBridge bridge;
        QString error;
        QVERIFY2(bridge.start(settings, error), qPrintable(error));
        QSignalSpy sent(modem.get(), &Modem::instantMessageSent);
        bridge.attach(modem.get(), "near", false);
        const QJsonObject refusal = subscriber.waitFor("test/ship/near/error", { { "command", "message" } });
        QCOMPARE(refusal.value("reason").toString(), QString("retained commands are not carried out"));
        QCOMPARE(sent.count(), 0);
    }

    // Once allowed, a setting reaches the modem, which a download then
    // shows; one the modem refuses comes back with the modem's own answer.
    void settingChangedWhenAllowed()
    {
        BridgedModem station;
        QCOMPARE(station.start(), QString());
        BridgeSettings settings = station.settings();
        settings.acceptSettings = settings.acceptDownload = true;
        QCOMPARE(station.bridgeAs("near", settings), QString());
        MqttBroker& broker = station.broker;
        MqttSubscriber subscriber(broker, { "test/ship/near/#" });
        QCOMPARE(subscriber.start(), QString());

        QVERIFY(listening(broker, subscriber, "test/ship/near"));
        QSignalSpy sent(station.modem.get(), &Modem::commandSent);
        QSignalSpy dataMode(station.modem.get(), &Modem::switchedToDataMode);
        QCOMPARE(broker.publish("test/ship/near/send/setting", R"({"key":"L","value":2})"), QString());
        QVERIFY(dataMode.wait(WaitMs));
        QCOMPARE(sent.count(), 1);
        QCOMPARE(sent.first().at(0).toString(), QString("!L2"));
        QCOMPARE(broker.publish("test/ship/near/send/download", "{}"), QString());
        const QJsonObject downloaded = subscriber.waitFor("test/ship/near/config").value("parameters").toObject();
        QCOMPARE(downloaded.value("L").toString(), QString("2"));

        QCOMPARE(broker.publish("test/ship/near/send/setting", R"({"key":"L","value":"9"})"), QString());
        const QJsonObject refusal = subscriber.waitFor("test/ship/near/error", { { "command", "setting" } });
        QCOMPARE(refusal.value("reason").toString(), QString("the modem answered !L9 with ERROR OUT OF RANGE"));
    }

    // A broker that is not there yet holds nothing up: the modem's link
    // comes up, and what it reported meanwhile reaches the broker once it
    // is there.
    void brokerDownAtStart()
    {
        MqttBroker broker;
        QCOMPARE(broker.start(), QString());
        broker.kill(); // its port is known, nobody listens
        SimulatorProcess sim;
        QVERIFY(sim.start());
        StationBridge bridge;
        QString error;
        QVERIFY2(bridge.start(settingsFor(broker, "ship"), error), qPrintable(error));
        auto modem = openModem(sim, 1);
        QVERIFY(modem);
        bridge.attach(modem.get(), "near", false);
        QVERIFY(!bridge.client()->isConnected());
        QVERIFY(bridge.client()->queued() > 0);

        QCOMPARE(broker.start(), QString());
        MqttSubscriber subscriber(broker, { "test/ship/#" });
        QCOMPARE(subscriber.start(), QString());
        QVERIFY(!subscriber.waitFor("test/ship/near/state", { { "link", "up" } }).isEmpty());
        QVERIFY(!subscriber.waitFor("test/ship/near/status", { { "acoustic", "ONLINE STABLE" } }).isEmpty());
        QVERIFY(!subscriber.waitFor("test/ship/bridge", { { "bridge", "online" } }).isEmpty());
        QCOMPARE(bridge.client()->queued(), 0);
    }

    // While the broker is away only the newest messages are kept, the
    // others counted; they all go out once it is back.
    void queueKeepsNewestWhileBrokerAway()
    {
        MqttBroker broker;
        QCOMPARE(broker.start(), QString());
        BridgeSettings settings = settingsFor(broker, "ship");
        settings.queueLimit = 5;
        MqttClient client;
        QString error;
        QVERIFY2(client.start(settings, QString(), QByteArray(), error), qPrintable(error));
        QTRY_VERIFY_WITH_TIMEOUT(client.isConnected(), WaitMs);

        broker.kill();
        QTRY_VERIFY_WITH_TIMEOUT(!client.isConnected(), WaitMs);
        QSignalSpy dropped(&client, &MqttClient::droppedChanged);
        // Retained, so the subscriber that comes after the broker sees them.
        for (int n = 1; n <= 12; ++n)
            client.publish("test/ship/queued/" + QString::number(n), QByteArray::number(n), 1, true);
        QCOMPARE(client.queued(), 5);
        QCOMPARE(client.dropped(), qint64(7));
        QCOMPARE(dropped.last().at(0).toLongLong(), qint64(7));

        QCOMPARE(broker.start(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(client.isConnected(), WaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(client.queued(), 0, WaitMs);
        MqttSubscriber subscriber(broker, { "test/ship/queued/+" });
        QCOMPARE(subscriber.start(), QString());
        const auto kept = [&] {
            QStringList values;
            for (const auto& message : subscriber.messages()) {
                if (message.first.startsWith("test/ship/queued/"))
                    values << QString::fromLatin1(message.second);
            }
            values.sort();
            return values;
        };
        QTRY_COMPARE_WITH_TIMEOUT(kept(), QStringList({ "10", "11", "12", "8", "9" }), WaitMs);
    }

    // The broker goes away and comes back: the modem's link goes on, the
    // bridge reconnects, the retained link state is there again although
    // the broker forgot it, and publishing resumes.
    void brokerRestartModemLinkGoesOn()
    {
        BridgedModem station;
        QCOMPARE(station.start(), QString());
        QCOMPARE(station.bridgeAs("near", station.settings()), QString());
        MqttBroker& broker = station.broker;
        MqttClient* client = station.bridge.client();

        QSignalSpy modemDown(station.modem.get(), &Modem::disconnected);
        QSignalSpy channel(station.modem.get(), &Modem::rmsAvailable);
        broker.kill();
        QTRY_VERIFY_WITH_TIMEOUT(!client->isConnected(), WaitMs);
        QVERIFY(channel.wait(WaitMs)); // the modem still reports
        QVERIFY(client->queued() > 0);

        QCOMPARE(broker.start(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(client->isConnected(), WaitMs);
        MqttSubscriber subscriber(broker, { "test/ship/#" });
        QCOMPARE(subscriber.start(), QString());
        QVERIFY(!subscriber.waitFor("test/ship/near/state", { { "link", "up" } }).isEmpty());
        QVERIFY(!subscriber.waitFor("test/ship/bridge", { { "bridge", "online" } }).isEmpty());
        QVERIFY(!subscriber.waitFor("test/ship/near/channel", { { "figure", "rms" } }).isEmpty());
        QCOMPARE(modemDown.count(), 0);
    }

    // Two stations on two modems, one broker: a subscriber to all stations
    // hears both, each under its own name.
    void twoStationsOneBroker()
    {
        MqttBroker broker;
        QCOMPARE(broker.start(), QString());
        SimulatorProcess sim;
        QVERIFY(sim.start());
        MqttSubscriber subscriber(broker, { "test/+/+/state" });
        QCOMPARE(subscriber.start(), QString());
        auto first = openModem(sim, 1);
        auto second = openModem(sim, 2);
        QVERIFY(first && second);
        StationBridge ship;
        StationBridge buoy;
        QString error;
        QVERIFY2(ship.start(settingsFor(broker, "ship"), error), qPrintable(error));
        QVERIFY2(buoy.start(settingsFor(broker, "buoy"), error), qPrintable(error));
        ship.attach(first.get(), "modem", false);
        buoy.attach(second.get(), "modem", false);
        QVERIFY(!subscriber.waitFor("test/ship/modem/state", { { "link", "up" } }).isEmpty());
        QVERIFY(!subscriber.waitFor("test/buoy/modem/state", { { "link", "up" } }).isEmpty());
    }

    // modembridge on its own, as a headless station runs it: two links of
    // one station, fixes polled by itself, an instant message sent on one
    // link heard on the other, a download of the settings published.
    void headlessStationEndToEnd()
    {
        MqttBroker broker;
        QCOMPARE(broker.start(), QString());
        SimulatorProcess sim;
        QVERIFY(sim.start());
        MqttSubscriber subscriber(broker, { "test/buoy/#" });
        QCOMPARE(subscriber.start(), QString());
        auto station = startProgram("modembridge",
                                    { "--broker", "127.0.0.1:" + QString::number(broker.port()), "--station", "buoy",
                                      "--prefix", "test", "--usbl", "--accept", "message,download", "--link",
                                      "a=tcp:" + sim.tcpAddress(1), "--link", "b=tcp:" + sim.tcpAddress(2) });
        QVERIFY(station);
        QVERIFY(!subscriber.waitFor("test/buoy/a/state", { { "link", "up" } }).isEmpty());
        QVERIFY(!subscriber.waitFor("test/buoy/b/state", { { "link", "up" } }).isEmpty());
        const QJsonObject fix = subscriber.waitFor("test/buoy/a/usbl", { { "address", 2 } });
        QVERIFY(fix.value("fix").toInt() > 0);

        QTRY_VERIFY_WITH_TIMEOUT(broker.publish("test/buoy/a/send/message", R"({"text":"surface now"})").isEmpty()
                                     && !subscriber.waitFor("test/buoy/b/message", { { "text", "surface now" } }, 2000)
                                             .isEmpty(),
                                 WaitMs);
        QCOMPARE(broker.publish("test/buoy/a/send/download", "{}"), QString());
        const QJsonObject settings = subscriber.waitFor("test/buoy/a/config").value("parameters").toObject();
        QCOMPARE(settings.value("AL").toString(), QString("1"));
        QVERIFY(settings.contains("I"));

        station->terminate();
        QVERIFY(station->waitForFinished(SetupMs));
        QCOMPARE(station->exitCode(), 0);
        QVERIFY(!subscriber.waitFor("test/buoy/bridge", { { "bridge", "offline" } }).isEmpty());
    }
};

QTEST_GUILESS_MAIN(MqttBridgeTest)
#include "tst_mqttbridge.moc"
