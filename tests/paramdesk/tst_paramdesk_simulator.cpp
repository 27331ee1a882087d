/*
 * Runs the configurator against the real modem simulator and checks that every value is read, one
 * edit is written and survives a stored restart, a loaded file reaches the modem, and the drop
 * counter resets. Before each test, init seeds a state file of the test's own with values that are
 * not the simulator's defaults, under group node1. The simulator is started on that file, and its
 * loopback address for node 1 is handed to the Configurator. storedSettings reads the same file
 * back, so a test can see what the simulator kept. Data mode must be reached before any session is
 * run.
 */
#include "Configurator.h"
#include "FileDialogAnswer.h"
#include "Modem.h"
#include "SimulatorProcess.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

// The configurator against the real simulator, started on free loopback
// ports with a settings file of its own: every value read, one written,
// stored across a restart, and the drop counter reset.
class ParamdeskSimulatorTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir home;
    // Set per test in init; the simulator is started on it, and storedSettings reads it back.
    QString stateFile;

    // Pairs a command key with the form widget that shows it and a value; for combo boxes the
    // value is the index.
    struct Setting
    {
        const char* key;
        const char* field;
        int value;
    };

    // Not the simulator's defaults, so that every value shown was read.
    static const QList<Setting>& settings()
    {
        // Seeds the state file in init and also gives the form values expected after a download,
        // so both always agree.
        static const QList<Setting> list {
            { "L", "sourceLevelSpinBox", 2 },          { "G", "gainComboBox", 1 },
            { "C", "waveformIDSpinBox", 3 },           { "AR", "remoteAddressSpinBox", 9 },
            { "AL", "localAddressSpinBox", 4 },        { "ZC", "clusterSizeSpinBox", 7 },
            { "ZP", "packetTimeSpinBox", 300 },        { "RC", "retrainCountSpinBox", 12 },
            { "RT", "retrainTimeoutSpinBox", 4000 },   { "ZL", "poolSizeLineEdit", 2048 },
            { "M", "operationRegimeComboBox", 2 },     { "ZI", "idleTimeoutLineEdit", 600 },
            { "ZH", "holdTimeoutLineEdit", 30 },       { "CA", "soundSpeedLineEdit", 1480 },
        };
        return list;
    }

    // Reads any field as an int: a spin box's value, a combo box's index, or a line edit's text
    // through toInt, which yields 0 for text that is not a number.
    static int shown(const Configurator& configurator, const char* field)
    {
        QWidget* widget = configurator.widget<QWidget>(field);
        if (auto* spinBox = qobject_cast<QSpinBox*>(widget))
            return spinBox->value();
        if (auto* comboBox = qobject_cast<QComboBox*>(widget))
            return comboBox->currentIndex();
        return qobject_cast<QLineEdit*>(widget)->text().toInt();
    }

    QStringList simulatorArguments() const
    {
        // A short guard keeps each session near the driver's own escape timing.
        return { "--nodes", "1", "--guard", "20", "--state", stateFile };
    }

    // Returns every key in node1, not only the seeded ones, so the exact comparison after the
    // restart also rejects keys the simulator added.
    QMap<QString, int> storedSettings() const
    {
        // A fresh QSettings on each call, so polling sees what the simulator has written since.
        QSettings store(stateFile, QSettings::IniFormat);
        store.beginGroup("node1");
        QMap<QString, int> values;
        for (const QString& key : store.childKeys())
            values.insert(key, store.value(key).toInt());
        return values;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        qputenv("HOME", home.path().toLocal8Bit());
        QVERIFY2(Configurator::prototype(), "libparamdesk.so is not in the services folder");
        // Checks that the simulator binary exists before any test tries to start it.
        QVERIFY2(QFile::exists(SimulatorProcess::program("modemsim")), "modemsim is not built");
    }

    void init()
    {
        // Named after the test function, so each test starts from its own file and one test's
        // store cannot reach another.
        stateFile = home.filePath(QString("modem-%1.ini").arg(QTest::currentTestFunction()));
        QSettings store(stateFile, QSettings::IniFormat);
        store.beginGroup("node1");
        for (const Setting& setting : settings())
            store.setValue(setting.key, setting.value);
    }

    void downloadUploadAndStore()
    {
        {
            // Scoped so the simulator and configurator are gone before the file is checked and the
            // simulator is restarted.
            SimulatorProcess simulator(simulatorArguments());
            QVERIFY2(simulator.start(), "modemsim does not start");
            Configurator configurator(simulator.tcpAddress(1));
            QVERIFY(configurator.waitForDataMode());

            QVERIFY(configurator.runSession("downloadButton"));
            // None of these values is a default, so each one shown must have been read from the
            // simulator.
            for (const Setting& setting : settings())
                QVERIFY2(shown(configurator, setting.field) == setting.value, setting.key);
            QCOMPARE(configurator.widget<QLabel>("idLabel")->text(), QString("T4R-SIM 1.0"));
            QCOMPARE(configurator.widget<QLabel>("idLabelExt")->text(),
                     QString("T4R-SIM node 1, simulated modem, no hardware"));
            QCOMPARE(configurator.widget<QLabel>("dropCounterLabel")->text(), QString("0"));
            // The status text varies, so it is only required to be present.
            QVERIFY(!configurator.widget<QLabel>("modemStatusLabel")->text().isEmpty());

            QSignalSpy sent(configurator.modem, &Modem::commandSent);
            configurator.widget<QSpinBox>("localAddressSpinBox")->setValue(7);
            QVERIFY(configurator.runSession("uploadButton"));
            // Only the one edit is written, as !AL7.
            QCOMPARE(sent.count(), 1);
            QCOMPARE(sent.first().value(0).toString(), QString("!AL7"));

            sent.clear();
            // A second upload with nothing changed still enters command mode once but sends no
            // command.
            QSignalSpy commandMode(configurator.modem, &Modem::switchedToCommandMode);
            QVERIFY(configurator.runSession("uploadButton"));
            QCOMPARE(commandMode.count(), 1);
            QCOMPARE(sent.count(), 0);

            configurator.click("storeSettingsButton");
            QCOMPARE(configurator.statusTexts().last(), QString("Configuration was stored"));
            // The status is set on the click, but the simulator writes its file later, so the file
            // is polled for up to 5 seconds.
            QTRY_COMPARE_WITH_TIMEOUT(storedSettings().value("AL"), 7, 5000);
            QCOMPARE(configurator.errors->count(), 0);
        }
        // Only the edited setting changed in the modem.
        QMap<QString, int> expected;
        for (const Setting& setting : settings())
            expected.insert(setting.key, setting.value);
        // Every other seeded value is unchanged, and AL alone becomes 7.
        expected["AL"] = 7;
        QCOMPARE(storedSettings(), expected);

        // A new process on the same state file; the download then shows 7, so the value outlived
        // the restart.
        SimulatorProcess restarted(simulatorArguments());
        QVERIFY2(restarted.start(), "modemsim does not start again");
        Configurator configurator(restarted.tcpAddress(1));
        QVERIFY(configurator.waitForDataMode());
        QVERIFY(configurator.runSession("downloadButton"));
        QCOMPARE(configurator.widget<QSpinBox>("localAddressSpinBox")->value(), 7);
    }

    // A file loaded into a fresh form is in the modem after one upload.
    void loadedFileReachesTheModem()
    {
        // Each value differs from the one init seeds, so the download at the end can show them
        // only if the upload wrote them.
        const QList<Setting> file {
            { "L", "sourceLevelSpinBox", 1 },        { "G", "gainComboBox", 0 },
            { "C", "waveformIDSpinBox", 1 },         { "AR", "remoteAddressSpinBox", 5 },
            { "AL", "localAddressSpinBox", 6 },      { "ZC", "clusterSizeSpinBox", 3 },
            { "ZP", "packetTimeSpinBox", 200 },      { "RC", "retrainCountSpinBox", 5 },
            { "RT", "retrainTimeoutSpinBox", 2000 }, { "ZL", "poolSizeLineEdit", 1024 },
            { "M", "operationRegimeComboBox", 1 },   { "ZI", "idleTimeoutLineEdit", 300 },
            { "ZH", "holdTimeoutLineEdit", 20 },     { "CA", "soundSpeedLineEdit", 1450 },
        };
        const QString path = home.filePath("other-modem.t4r");
        {
            // Closed when this block ends, before the configurator loads it.
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Text));
            for (const Setting& setting : file)
                out.write(QByteArray(setting.key) + " = " + QByteArray::number(setting.value) + "\n");
        }
        SimulatorProcess simulator(simulatorArguments());
        QVERIFY2(simulator.start(), "modemsim does not start");
        Configurator configurator(simulator.tcpAddress(1));
        QVERIFY(configurator.waitForDataMode());
        {
            FileDialogAnswer answer(path);
            configurator.click("loadConfigurationButton");
            QVERIFY(answer.answered);
        }

        QSignalSpy sent(configurator.modem, &Modem::commandSent);
        QVERIFY(configurator.runSession("uploadButton"));
        // Nothing was downloaded before the load, so all 14 settings count as changed and are
        // sent.
        QCOMPARE(sent.count(), file.size());
        QCOMPARE(configurator.statusTexts().last(),
                 QString("Uploaded 14 settings: L, G, C, AR, AL, ZC, ZP, RC, RT, ZL, M, ZI, ZH, CA"));
        QCOMPARE(configurator.errors->count(), 0);

        // What the modem holds now, read back into the form.
        QVERIFY(configurator.runSession("downloadButton"));
        for (const Setting& setting : file)
            QVERIFY2(shown(configurator, setting.field) == setting.value, setting.key);
    }

    // Makes the simulator drop data, then checks that the reset clears the counter both in the
    // form and in the modem.
    void dropCounterReset()
    {
        SimulatorProcess simulator(simulatorArguments());
        QVERIFY2(simulator.start(), "modemsim does not start");
        {
            // More user data than the modem's buffer holds, from a host that leaves.
            const QStringList address = simulator.tcpAddress(1).split(':');
            QTcpSocket host;
            host.connectToHost(address.value(0), address.value(1).toUShort());
            QVERIFY(host.waitForConnected(5000));
            host.write(QByteArray(5000, 'x'));
            QByteArray received;
            // Reads until the simulator reports DROPCNT on the data link, which shows that data
            // was dropped; reads are accumulated, so a notification split across reads still
            // matches.
            QTRY_VERIFY_WITH_TIMEOUT((received += host.readAll()).contains("DROPCNT"), 5000);
        }
        // Connects only after the first host's socket has gone out of scope.
        Configurator configurator(simulator.tcpAddress(1));
        QVERIFY(configurator.waitForDataMode());
        QVERIFY(configurator.runSession("downloadButton"));
        // The drops caused by the earlier host are counted.
        QVERIFY(configurator.widget<QLabel>("dropCounterLabel")->text().toInt() > 0);

        QSignalSpy sent(configurator.modem, &Modem::backEscSeqSent);
        configurator.click("pushButton_4");
        // The label and status change on the click itself, before the sending of !ZD is seen.
        QCOMPARE(configurator.widget<QLabel>("dropCounterLabel")->text(), QString("0"));
        QCOMPARE(configurator.statusTexts().last(), QString("Drop counter was reset"));
        // Searches every recorded sequence for !ZD, because other sequences may be sent as well.
        QTRY_VERIFY(std::any_of(sent.cbegin(), sent.cend(),
                                [](const QList<QVariant>& arguments) { return arguments.value(0) == "!ZD"; }));

        QVERIFY(configurator.runSession("downloadButton"));
        // A fresh download reads 0 from the simulator, so the reset reached the modem and not only
        // the label.
        QCOMPARE(configurator.widget<QLabel>("dropCounterLabel")->text(), QString("0"));
    }
};

QTEST_MAIN(ParamdeskSimulatorTest)
#include "tst_paramdesk_simulator.moc"
