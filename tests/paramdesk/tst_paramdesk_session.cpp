/*
 * Drives the configurator's download, upload, store and drop-counter sessions against a scripted
 * modem, and checks both what reaches the modem and what the form shows. Each test builds its own
 * ScriptedModem and then a Configurator on that modem's address. The modem's script maps a command
 * to the lines it answers, and its commands list records what was received. Every test waits for
 * data mode before it starts a session. Settings files for loading are written into a temporary
 * folder, which also becomes HOME for the whole run.
 */
#include "Configurator.h"
#include "FileDialogAnswer.h"
#include "ModalAnswerer.h"
#include "Modem.h"
#include "ScriptedModem.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

// The configurator's command-mode sessions against a scripted modem on
// loopback: the answers, notifications and failures a real modem may give.
class ParamdeskSessionTest : public QObject
{
    Q_OBJECT

private:
    // Shared by every test: fullFile writes here, and initTestCase points HOME at it so anything
    // kept under HOME during the run lands in this folder.
    QTemporaryDir home;

    // The queries of a full download in the order the modem must receive them; tests compare this
    // whole list, so an added, dropped or reordered query fails.
    static const QStringList& downloadCommands()
    {
        static const QStringList commands { "?L", "?G", "?C", "?AR", "?AL", "?ZC", "?ZP", "?RC", "?RT",
                                            "?ZL", "?M", "?ZI", "?ZH", "I", "I1", "?S", "?ZD", "?CA" };
        return commands;
    }

    // Truncates any earlier settings.t4r, so each call leaves only the new content; a failed open
    // or short write only warns, and the path is returned anyway.
    QString writeFile(const QByteArray& content) const
    {
        const QString path = home.filePath("settings.t4r");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
            qWarning("cannot write %s", qPrintable(path));
        return path;
    }

    // Every writable setting, as a file.
    QString fullFile(const QByteArray& localAddress = "4") const
    {
        // Writes fourteen keys, the set the upload tests expect to see sent. Only AL varies:
        // fullFile("40") writes AL = 40, which the tests expect the local address spin box to show
        // as 15 once loaded.
        return writeFile("L = 1\nG = 1\nC = 2\nAR = 9\nAL = " + localAddress + "\nZC = 7\nZP = 300\nRC = 12\n"
                         "RT = 4000\nZL = 2048\nM = 0\nZI = 120\nZH = 30\nCA = 1480\n");
    }

    // Clicks the load button while a FileDialogAnswer supplies path to the file dialog; false
    // means no dialog was answered, so a load that never asked for a file fails the caller's
    // QVERIFY.
    static bool load(const Configurator& configurator, const QString& path)
    {
        FileDialogAnswer answer(path);
        configurator.click("loadConfigurationButton");
        return answer.answered;
    }

    // A configurator on `modem` that has read the modem's settings.
    static bool downloaded(const Configurator& configurator)
    {
        // Short-circuits: no download is tried if data mode is never reached.
        return configurator.waitForDataMode() && configurator.runSession("downloadButton");
    }

    // Spin boxes take the value through toInt, while line edits take the text as it is, which is
    // how the refusal test gets !ZLabc sent.
    static void setField(const Configurator& configurator, const QString& field, const QString& value)
    {
        if (auto* spinBox = configurator.widget<QSpinBox>(qPrintable(field)))
            spinBox->setValue(value.toInt());
        else
            configurator.widget<QLineEdit>(qPrintable(field))->setText(value);
    }

    // Tests expect true after a completed download and false after a session that failed.
    static bool controlsEnabled(const Configurator& configurator)
    {
        return configurator.widget<QWidget>("uploadButton")->isEnabled()
            && configurator.widget<QWidget>("treeWidget")->isEnabled();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        // Set before any Configurator is built, so whatever it reads or writes under HOME stays in
        // the temporary folder.
        qputenv("HOME", home.path().toLocal8Bit());
        // Stops the run early with a readable message when the service plugin cannot be loaded.
        QVERIFY2(Configurator::prototype(), "libparamdesk.so is not in the services folder");
    }

    // Marked, out-of-range and named values, notifications in the middle of
    // the answers, then uploads of what the form could not show as received.
    void downloadTakesOddAnswers()
    {
        ScriptedModem modem;
        // A marked value: the form must show 3 and, having altered it for display, later upload it
        // as !L3.
        modem.script.insert("?L", { "[*]3" });
        // Above what the local address spin box allows: it shows 15, and !AL15 is uploaded later.
        modem.script.insert("?AL", { "20" });
        // A named value: the number before the name selects combo index 2.
        modem.script.insert("?M", { "2 (passive)" });
        // Three notifications come before the real answer 7. RADDR must raise
        // remoteAddressAvailable with 5 exactly once, and RECVIM must not be taken as the answer.
        // Only the final line answers ?ZC.
        modem.script.insert("?ZC", { "RADDR,5", "DROPCNT,12", "RECVIM,5,1,2,ack,100,-50,3,4,0.5,hello", "7" });
        Configurator configurator(modem.address());
        QVERIFY(configurator.waitForDataMode());
        // Attached after data mode is reached, so only addresses raised during the download are
        // counted.
        QSignalSpy remoteAddresses(configurator.service.get(), &AbstractService::remoteAddressAvailable);
        // Cleared so that statusTexts holds only this download's three messages.
        configurator.statuses->clear();

        configurator.click("downloadButton");
        // The service is disabled while the session runs, so the user cannot start a second one.
        QVERIFY(!configurator.service->isEnabled());
        QVERIFY(configurator.waitForDataMode());
        // Every query is still sent once and in order despite the notifications mixed into the ?ZC
        // answer.
        QCOMPARE(modem.commands, downloadCommands());
        QCOMPARE(remoteAddresses.count(), 1);
        QCOMPARE(remoteAddresses.first().value(0).toInt(), 5);
        QCOMPARE(configurator.statusTexts(),
                 (QStringList { "Switching to Command Mode", "Sending commands...", "Switching to Data Mode" }));
        QVERIFY(configurator.service->isEnabled());
        QVERIFY(controlsEnabled(configurator));
        // Each odd answer lands as its number: the marked level as 3, the address clamped to 15,
        // the named regime as index 2, and ?ZC as 7 rather than any notification field.
        QCOMPARE(configurator.widget<QSpinBox>("sourceLevelSpinBox")->value(), 3);
        QCOMPARE(configurator.widget<QSpinBox>("localAddressSpinBox")->value(), 15);
        QCOMPARE(configurator.widget<QComboBox>("operationRegimeComboBox")->currentIndex(), 2);
        QCOMPARE(configurator.widget<QSpinBox>("clusterSizeSpinBox")->value(), 7);
        QCOMPARE(configurator.widget<QSpinBox>("packetTimeSpinBox")->value(), 300);
        QCOMPARE(configurator.widget<QLineEdit>("soundSpeedLineEdit")->text(), QString("1480"));
        QCOMPARE(configurator.widget<QLabel>("idLabel")->text(), QString("T4R scripted"));
        QCOMPARE(configurator.widget<QLabel>("idLabelExt")->text(), QString("scripted modem for the tests"));
        QCOMPARE(configurator.widget<QLabel>("modemStatusLabel")->text(), QString("ONLINE STABLE"));
        QCOMPARE(configurator.widget<QLabel>("dropCounterLabel")->text(), QString("17"));

        modem.commands.clear();
        QVERIFY(configurator.runSession("uploadButton"));
        // Only the two values the form altered for display count as changed; every setting shown
        // as received is left out.
        QCOMPARE(modem.commands, (QStringList { "!L3", "!AL15" }));

        // Nothing left to write, yet the session still goes through command mode.
        modem.commands.clear();
        // Counts switches into command mode, which must happen once even though no command
        // follows.
        QSignalSpy commandMode(configurator.modem, &Modem::switchedToCommandMode);
        QVERIFY(configurator.runSession("uploadButton"));
        QCOMPARE(commandMode.count(), 1);
        QCOMPARE(modem.commands, QStringList());
        QCOMPARE(configurator.statusTexts().last(), QString("Nothing to upload"));
        QCOMPARE(configurator.errors->count(), 0);
    }

    // A modem gone wrong may answer with pages of text: the form shows the
    // start of it, and keeps its width.
    void longAnswersAreCutInLabels_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("shown");
        // The limit is 80 characters. Longer text keeps the first 80 and gains one ellipsis, so 81
        // and 5000 characters show the same thing.
        const QString eighty(80, 'x');
        QTest::newRow("80 characters fit") << 80 << eighty;
        QTest::newRow("81 are cut") << 81 << eighty + QChar(0x2026);
        QTest::newRow("5000 are cut") << 5000 << eighty + QChar(0x2026);
    }

    void longAnswersAreCutInLabels()
    {
        QFETCH(int, length);
        QFETCH(QString, shown);
        ScriptedModem modem;
        // The I1 answer is the text the extended id label shows.
        modem.script.insert("I1", { QString(length, 'x') });
        Configurator configurator(modem.address());
        QVERIFY(configurator.waitForDataMode());
        // Width before the download is the baseline for checking that the long text does not widen
        // the form.
        const int width = configurator.service->sizeHint().width();

        QVERIFY(configurator.runSession("downloadButton"));
        QCOMPARE(configurator.widget<QLabel>("idLabelExt")->text(), shown);
        // Allows growth below 1000 pixels, and a failure prints both widths.
        QVERIFY2(configurator.service->sizeHint().width() < width + 1000,
                 qPrintable(QString("%1 -> %2").arg(width).arg(configurator.service->sizeHint().width())));
    }

    // A loaded file is meant for the modem: what the modem does not hold
    // counts as changed, and the upload says what it wrote.
    void loadedFileIsUploaded_data()
    {
        QTest::addColumn<bool>("downloadFirst");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QString>("summary");
        // Every setting in fullFile order, with AL at 15 because the spin box holds fullFile("40")
        // as 15.
        const QStringList all { "!L1", "!G1", "!C2", "!AR9", "!AL15", "!ZC7", "!ZP300",
                                "!RC12", "!RT4000", "!ZL2048", "!M0", "!ZI120", "!ZH30", "!CA1480" };
        // With nothing downloaded, nothing is known to be in the modem, so all 14 count as changed
        // and the summary names them in this order.
        QTest::newRow("nothing downloaded: every field") << false << all
                                                         << "Uploaded 14 settings: L, G, C, AR, AL, ZC, ZP, RC, RT, ZL, M, ZI, ZH, CA";
        // The scripted modem holds the file's values but the local address.
        QTest::newRow("after a download: what differs") << true << QStringList { "!AL15" }
                                                        << "Uploaded 1 setting: AL";
    }

    void loadedFileIsUploaded()
    {
        QFETCH(bool, downloadFirst);
        QFETCH(QStringList, sent);
        QFETCH(QString, summary);
        ScriptedModem modem;
        Configurator configurator(modem.address());
        QVERIFY(configurator.waitForDataMode());
        // A download first tells the configurator what the modem holds, which shrinks the upload
        // to what differs.
        if (downloadFirst)
            QVERIFY(configurator.runSession("downloadButton"));
        modem.commands.clear();
        QVERIFY(load(configurator, fullFile("40")));
        // 40 is clamped to 15 on load, and 15 is the value the upload sends.
        QCOMPARE(configurator.widget<QSpinBox>("localAddressSpinBox")->value(), 15);

        QVERIFY(configurator.runSession("uploadButton"));
        QCOMPARE(modem.commands, sent);
        QCOMPARE(configurator.statusTexts().last(), summary);

        // Now the modem holds the file.
        modem.commands.clear();
        // Nothing is sent now, because the first upload's values count as held by the modem.
        QVERIFY(configurator.runSession("uploadButton"));
        QCOMPARE(modem.commands, QStringList());
        QCOMPARE(configurator.statusTexts().last(), QString("Nothing to upload"));
    }

    // A refused setting is named by the command it came from, whatever its
    // value looks like, and stays changed so that the next upload tries again.
    void refusedSettingIsReportedAndTriedAgain_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("error");
        // Both rows also set AR to 3, which the modem accepts, so the message begins with that one
        // uploaded setting and then names the refused one by key and raw value.
        QTest::newRow("number") << "localAddressSpinBox" << "7" << "!AL7" << "ERROR OUT OF RANGE"
                                << "Uploaded 1 setting: AR. The modem refused AL = 7 (ERROR OUT OF RANGE)";
        QTest::newRow("text") << "poolSizeLineEdit" << "abc" << "!ZLabc" << "ERROR WRONG FORMAT"
                              << "Uploaded 1 setting: AR. The modem refused ZL = abc (ERROR WRONG FORMAT)";
    }

    void refusedSettingIsReportedAndTriedAgain()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, command);
        QFETCH(QString, refusal);
        QFETCH(QString, error);
        ScriptedModem modem;
        // Only the refused command is scripted; its refusal is the single answer line.
        modem.script.insert(command, { refusal });
        Configurator configurator(modem.address());
        QVERIFY(downloaded(configurator));
        // Set after the download, so only this edit and the AR edit below count as changed.
        setField(configurator, field, value);
        // A second edit the modem accepts, so the upload is partly accepted and partly refused.
        configurator.widget<QSpinBox>("remoteAddressSpinBox")->setValue(3);
        modem.commands.clear();

        QVERIFY(configurator.runSession("uploadButton"));
        QVERIFY(modem.commands.contains("!AR3"));
        QVERIFY(modem.commands.contains(command));
        // Only membership and count are checked, not the order of the two commands.
        QCOMPARE(modem.commands.size(), 2);
        QCOMPARE(configurator.lastError(), error);

        // With the refusal gone, the refused setting is still marked changed and is sent again
        // alone, while AR, accepted before, is not resent.
        modem.script.remove(command);
        modem.commands.clear();
        configurator.errors->clear();
        QVERIFY(configurator.runSession("uploadButton"));
        QCOMPARE(modem.commands, QStringList { command });
        QCOMPARE(configurator.errors->count(), 0);
        // mid(1, 2) takes the two-letter key after the "!": "!AL7" gives "AL" and "!ZLabc" gives
        // "ZL".
        QCOMPARE(configurator.statusTexts().last(), "Uploaded 1 setting: " + command.mid(1, 2));
    }

    // Storing keeps what the modem holds: edits not uploaded would be lost
    // without a word, so the user chooses.
    void storeAsksAboutEditsNotUploaded_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<bool>("stored");
        // Yes uploads the edit before storing, so !AL7 is the one command sent.
        QTest::newRow("upload, then store") << int(QMessageBox::Yes) << QStringList { "!AL7" } << true;
        QTest::newRow("store without them") << int(QMessageBox::No) << QStringList() << true;
        // Cancel leaves both the upload and the store undone.
        QTest::newRow("cancel") << int(QMessageBox::Cancel) << QStringList() << false;
    }

    void storeAsksAboutEditsNotUploaded()
    {
        QFETCH(int, choice);
        QFETCH(QStringList, commands);
        QFETCH(bool, stored);
        ScriptedModem modem;
        Configurator configurator(modem.address());
        QVERIFY(downloaded(configurator));
        // The only edit after the download, so the question must name AL alone.
        configurator.widget<QSpinBox>("localAddressSpinBox")->setValue(7);
        modem.commands.clear();
        // Cleared so the cancel row can require no status at all.
        configurator.statuses->clear();

        // Created before the click, so the return to data mode after the Yes row's upload cannot
        // be missed.
        QSignalSpy dataMode(configurator.modem, &Modem::switchedToDataMode);
        {
            // The answerer lives only in this block; seen holds the text of each modal it
            // answered, and exactly one is expected.
            ModalAnswerer answerer(ModalAnswerer::clicking(QMessageBox::StandardButton(choice)));
            configurator.click("storeSettingsButton");
            QCOMPARE(answerer.seen.size(), 1);
            // The question must list AL as not yet in the modem, and a failure prints the whole
            // text.
            QVERIFY2(answerer.seen.first().contains("not in the modem yet: AL|"), qPrintable(answerer.seen.first()));
        }
        // Only the Yes row runs an upload session, so only then is there a return to data mode to
        // wait for.
        if (!commands.isEmpty())
            QVERIFY(dataMode.wait(8000));
        QCOMPARE(modem.commands, commands);
        if (stored) {
            // The store goes out as the back escape sequence &W, possibly after the click returns,
            // so it is polled for.
            QTRY_VERIFY(modem.backEscSeqs.contains("&W"));
            QCOMPARE(configurator.statusTexts().last(), QString("Configuration was stored"));
        } else {
            QCOMPARE(configurator.statusTexts(), QStringList());
            QVERIFY(!modem.backEscSeqs.contains("&W"));
        }
        QCOMPARE(configurator.errors->count(), 0);
    }

    // An upload the modem refuses in part is not followed by the store the
    // user asked for: the modem would keep its old value.
    void refusedUploadIsNotStored()
    {
        ScriptedModem modem;
        // The modem refuses the one edit, so the upload that Yes triggers is refused in part.
        modem.script.insert("!AL7", { "ERROR OUT OF RANGE" });
        Configurator configurator(modem.address());
        QVERIFY(downloaded(configurator));
        configurator.widget<QSpinBox>("localAddressSpinBox")->setValue(7);

        QSignalSpy dataMode(configurator.modem, &Modem::switchedToDataMode);
        {
            ModalAnswerer answerer(ModalAnswerer::clicking(QMessageBox::Yes));
            configurator.click("storeSettingsButton");
        }
        // The refused upload still ends with the modem back in data mode.
        QVERIFY(dataMode.wait(8000));
        QCOMPARE(configurator.lastError(), QString("The modem refused AL = 7 (ERROR OUT OF RANGE)"));
        // The probe and the status poll go on; no store among them.
        QSignalSpy sent(configurator.modem, &Modem::backEscSeqSent);
        // Waits for the next back escape sequence, which gives any store that would follow the
        // upload time to show up before its absence is checked.
        QVERIFY(sent.wait(3000));
        QVERIFY(!modem.backEscSeqs.contains("&W"));
    }

    // The second line arrives after the last command was answered, while the
    // modem is still in command mode: it belongs to no command.
    void extraAnswerLineIsIgnored()
    {
        ScriptedModem modem;
        // Two lines for one command: the first answers it, and the second arrives with no command
        // waiting.
        modem.script.insert("!AL7", { "OK", "OK" });
        Configurator configurator(modem.address());
        QVERIFY(downloaded(configurator));
        configurator.widget<QSpinBox>("localAddressSpinBox")->setValue(7);
        modem.commands.clear();

        QVERIFY(configurator.runSession("uploadButton"));
        QCOMPARE(modem.commands, QStringList { "!AL7" });
        // The stray line raises no error and leaves the form usable.
        QCOMPARE(configurator.errors->count(), 0);
        QVERIFY(controlsEnabled(configurator));
    }

    // A modem that never answers one query: the session gives up, tells the user, leaves command
    // mode and keeps the form unusable until a new download.
    void silentModemEndsTheSession()
    {
        ScriptedModem modem;
        // An empty answer list means ?ZC is received but never answered.
        modem.script.insert("?ZC", {});
        Configurator configurator(modem.address());
        QVERIFY(configurator.waitForDataMode());

        configurator.click("downloadButton");
        // The 8000 ms timeout must cover the session's own wait before it gives up on ?ZC.
        QTRY_COMPARE_WITH_TIMEOUT(configurator.lastError(),
                                  QString("The modem did not answer ?ZC; download the settings again"), 8000);
        // The download stops at ?ZC. With ?ZC at index 5, mid(0, 6) keeps ?L through ?ZC and
        // nothing after it.
        QCOMPARE(modem.commands, downloadCommands().mid(0, downloadCommands().indexOf("?ZC") + 1));
        // The modem is led out of command mode even though the session failed.
        QTRY_VERIFY(!modem.commandMode);
        QVERIFY(configurator.service->isEnabled());
        QVERIFY(configurator.widget<QWidget>("downloadButton")->isEnabled());
        // Settings were only partly read, so upload and the settings tree stay disabled while
        // download remains available.
        QVERIFY(!controlsEnabled(configurator));

        // The next session starts clean.
        modem.script.remove("?ZC");
        modem.commands.clear();
        // A complete download afterwards checks that nothing left from the failed session, such as
        // the unanswered ?ZC, shifts its answers.
        QVERIFY(configurator.runSession("downloadButton"));
        QCOMPARE(modem.commands, downloadCommands());
        QVERIFY(controlsEnabled(configurator));
    }

    // A modem that has not answered the probe has no known mode, so a session cannot begin and
    // must leave nothing queued for later.
    void failedSwitchLeavesNothingForLater()
    {
        ScriptedModem modem;
        // The probe is received but goes unanswered until answerProbe below.
        modem.probeAnswered = false;
        Configurator configurator(modem.address());
        // Waits for the probe, so the upload is clicked while the mode is still unknown.
        QTRY_VERIFY(modem.probeReceived);
        // A loaded file and an edit give the upload something it would send.
        QVERIFY(load(configurator, fullFile()));
        configurator.widget<QSpinBox>("localAddressSpinBox")->setValue(7);

        // The modem's mode is not known yet, so it cannot switch.
        configurator.click("uploadButton");
        // Checked straight after the click, because the failure is reported at once.
        QCOMPARE(configurator.statusTexts().last(), QString("Switch to command mode failed"));
        QVERIFY(configurator.service->isEnabled());
        QVERIFY(configurator.widget<QWidget>("downloadButton")->isEnabled());
        QVERIFY(!controlsEnabled(configurator));

        modem.answerProbe();
        QVERIFY(configurator.waitForDataMode());
        QVERIFY(configurator.runSession("downloadButton"));
        // After the probe is answered, a download sends exactly the download list, so no command
        // from the failed upload was held back and sent late.
        QCOMPARE(modem.commands, downloadCommands());
    }

    void backEscSeqsNeedALink_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("error");
        // Store and drop-counter reset both go out as back escape sequences, and each has its own
        // error text when the modem cannot take a command.
        QTest::newRow("store") << "storeSettingsButton" << "&W"
                               << "The configuration was not stored: the modem takes no command now";
        QTest::newRow("drop counter") << "pushButton_4" << "!ZD"
                                      << "The drop counter was not reset: the modem takes no command now";
    }

    void backEscSeqsNeedALink()
    {
        QFETCH(QString, button);
        QFETCH(QString, command);
        QFETCH(QString, error);
        ScriptedModem modem;
        Configurator configurator(modem.address());
        QVERIFY(downloaded(configurator));

        configurator.click(qPrintable(button));
        // With the link up, the sequence reaches the modem and no error is shown.
        QTRY_VERIFY(modem.backEscSeqs.contains(command));
        QCOMPARE(configurator.errors->count(), 0);

        // Catches the service noticing that the host link is gone.
        QSignalSpy lost(configurator.service.get(), &AbstractService::disconnected);
        modem.dropHost();
        QVERIFY(lost.wait());
        configurator.click(qPrintable(button));
        // Clicked after the disconnect, the error is reported at once rather than waited for.
        QCOMPARE(configurator.lastError(), error);
    }
};

QTEST_MAIN(ParamdeskSessionTest)
#include "tst_paramdesk_session.moc"
