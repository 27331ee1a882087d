/*
 * Runs two data terminals against one simulator process that lives for the whole run, each
 * terminal holding a Modem on a TCP connection to one simulated node, and then walks through text
 * lines, files, instant messages and failures between them. The slots share that state and run in
 * declaration order: b's received count only grows, fileNumber keeps rising, and
 * lostLinkStopsEverything stops the simulator that the last slot starts again. Each slot reads b's
 * count before sending and waits for the difference, while init empties b's received data so that
 * a save holds only the current slot's bytes. Terminal bundles a service with widget lookups and a
 * running tally of modem reports; awkwardData and column build inputs and read results.
 */
#include "AbstractConnection.h"
#include "ConnectionFactory.h"
#include "DataSender.h"
#include "DataTerminal.h"
#include "InstantMessageQueue.h"
#include "Modem.h"
#include "ModemProtocol.h"
#include "SimulatorProcess.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace {
// Upper bound for every wait on the link; at 200000 bit/s a 64 KiB file alone needs about 2.6 s of
// raw line time (524288 bits / 200000), before any report cycles.
constexpr int WaitMs = 20000;

// One data terminal on one simulated node, with its own count of what the
// modem reported sent, heard before the terminal hears it.
struct Terminal
{
    // The tally lambda is connected before the service gets the modem, so it runs before any slot
    // connected to bytesWritten later, since Qt calls slots in connection order.
    explicit Terminal(const QString& address)
        : modem(new Modem(ConnectionFactory::create("tcp", address)))
        , reported(0)
    {
        QObject::connect(modem, &Modem::bytesWritten, [this](qint64 bytes) { reported += bytes; });
        service.setModem(modem);
        service.start();
    }

    // Looks the widget up by object name anywhere under the service; a missing name ends the whole
    // run through qFatal, because every caller dereferences the result.
    template <typename T>
    T* child(const char* name)
    {
        T* widget = service.findChild<T*>(name);
        if (!widget)
            qFatal("no %s in the data terminal", name);
        return widget;
    }

    // toLongLong gives 0 for text that is not a number, so an empty label reads as zero bytes
    // received.
    qint64 received() { return child<QLabel>("receivedLabel")->text().toLongLong(); }
    DataSender* sender() { return child<DataSender>("dataSender"); }
    QTreeWidget* sentMessages() { return child<QTreeWidget>("sentMessagesTree"); }
    QTreeWidget* receivedMessages() { return child<QTreeWidget>("receivedMessagesTree"); }

    // Failures come back as marker bytes rather than aborting, so a QCOMPARE against the expected
    // data fails and prints which step went wrong.
    QByteArray saved(const QString& path)
    {
        if (!service.saveReceivedData(path))
            return "not saved";
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : "not readable";
    }

    // Goes through the line edit and button as a user would, so the service's own checks run; a
    // refused text stays in the field.
    void sendMessage(const QString& text)
    {
        child<QLineEdit>("messageLineEdit")->setText(text);
        QTest::mouseClick(child<QPushButton>("sendMessageButton"), Qt::LeftButton);
    }

    DataTerminal service;
    Modem* modem; // owned by the service
    // Never reset: tests take a value before acting and subtract it afterwards.
    qint64 reported;
};

// Random bytes salted with what the stuffing has to get right: runs of "+",
// escape sequences with and without a command, line ends.
QByteArray awkwardData(int size, quint32 seed)
{
    // A fixed seed gives the same bytes on every run, so a failing transfer can be reproduced.
    QRandomGenerator random(seed);
    const QList<QByteArray> awkward { "+", "++", "+++", "++++++", "+++AT", "+++ATZ\r\n", "\r\n", "-+" };
    QByteArray data;
    while (data.size() < size) {
        // About one step in three appends a whole awkward token, the rest append one random byte.
        if (random.bounded(3) == 0)
            data += awkward.at(int(random.bounded(awkward.size())));
        else
            data += char(random.bounded(256));
    }
    // A token can overshoot the size, e.g. an eight-byte "+++ATZ\r\n" appended at size - 1;
    // truncating can leave a partial sequence such as "+++A" at the end, which is also input the
    // stuffing must pass unchanged.
    data.truncate(size);
    return data;
}

// Starting at from lets a slot read only the rows it added, e.g. from = the row count taken before
// sending.
QStringList column(QTreeWidget* tree, int column, int from = 0)
{
    QStringList texts;
    for (int i = from; i < tree->topLevelItemCount(); ++i)
        texts << tree->topLevelItem(i)->text(column);
    return texts;
}
} // namespace

// Two data terminals on the two nodes of a real modemsim: user data, files
// and instant messages from one to the other, and what stops a transfer.
class DataTermLinkTest : public QObject
{
    Q_OBJECT

private:
    // Holds the state file and every sent and saved file for the whole run.
    QTemporaryDir dir;
    std::unique_ptr<SimulatorProcess> sim;
    std::unique_ptr<Terminal> a;
    std::unique_ptr<Terminal> b;
    // Shared by writeFile and savePath, so no two files of the run get the same name.
    int fileNumber = 0;

    // A fast water with a 2 KiB transmit buffer: a few KiB take a few free-space reports.
    QString smallBufferState()
    {
        // QSettings writes the file at the latest when it is destroyed at return, before the path
        // is given to the simulator.
        const QString path = dir.filePath("state.ini");
        QSettings state(path, QSettings::IniFormat);
        state.setValue("node1/ZL", 2048);
        state.setValue("node2/ZL", 2048);
        return path;
    }

    QString writeFile(const QByteArray& data)
    {
        // Pre-increment: the first file is send-1.bin.
        const QString path = dir.filePath(QString("send-%1.bin").arg(++fileNumber));
        QFile file(path);
        // A short write is fatal, since a transfer of a partial file would compare against the
        // wrong data.
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    QString savePath() { return dir.filePath(QString("saved-%1.bin").arg(++fileNumber)); }

    // Two consecutive free loopback ports, so that a restarted simulator
    // listens where the terminals look for it.
    static QString freePortPair()
    {
        for (int attempt = 0; attempt < 50; ++attempt) {
            QTcpServer first;
            QTcpServer second;
            if (first.listen(QHostAddress::LocalHost) && first.serverPort() < 65535
                && second.listen(QHostAddress::LocalHost, quint16(first.serverPort() + 1)))
                return QString("127.0.0.1:%1").arg(first.serverPort());
        }
        // qFatal does not return, so the function needs no return after the loop.
        qFatal("no two consecutive free loopback ports");
    }

    // Waits for the next free-space report after the call; a report emitted before the spy exists
    // is not counted. Returns false after WaitMs.
    static bool waitForLink(Terminal& terminal)
    {
        QSignalSpy freeSpace(&terminal.service, &AbstractService::bufferFreeSpaceAvailable);
        return freeSpace.wait(WaitMs);
    }

private slots:
    void initTestCase()
    {
        // Lets QSignalSpy store fileFinished's Outcome argument, which the slots read back with
        // value<DataSender::Outcome>().
        qRegisterMetaType<DataSender::Outcome>();
        QVERIFY(dir.isValid());
        sim = std::make_unique<SimulatorProcess>(
            QStringList { "--bitrate", "200000", "--state", smallBufferState(), "--listen", freePortPair() });
        QVERIFY2(sim->start(), "modemsim did not start; is OXA_BIN_DIR set?");
        // a is node 1 and b node 2; messages received from them show those numbers.
        a = std::make_unique<Terminal>(sim->tcpAddress(1));
        b = std::make_unique<Terminal>(sim->tcpAddress(2));
        // A free-space report shows the terminal's link carries data, so sending can start in the
        // first slot.
        QVERIFY(waitForLink(*a));
        QVERIFY(waitForLink(*b));
    }

    void cleanupTestCase()
    {
        // Terminals go first, while the simulator they are connected to still runs.
        a.reset();
        b.reset();
        sim.reset();
    }

    void init()
    {
        // Runs before every slot, emptying b's received data so each save holds only that slot's
        // bytes.
        QTest::mouseClick(b->child<QPushButton>("clearButton"), Qt::LeftButton);
    }

    void linesArrive_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hex");
        // Index into lineEndComboBox; the rows use 0 for none, 1 for LF, 2 for CR and 3 for CR LF.
        QTest::addColumn<int>("lineEnd");
        QTest::addColumn<QByteArray>("arrives");
        QTest::newRow("LF") << "hello" << false << 1 << QByteArray("hello\n");
        QTest::newRow("CR LF") << "hello" << false << 3 << QByteArray("hello\r\n");
        QTest::newRow("CR") << "a+b" << false << 2 << QByteArray("a+b\r");
        QTest::newRow("no line end, escape in the text") << "+++ATZ" << false << 0 << QByteArray("+++ATZ");
        // With hex on no line end is added even at index 3; the length 7 is given because the
        // bytes contain a zero.
        QTest::newRow("hex, no line end added") << "2b 2b 2b 41 54 00 ff" << true << 3 << QByteArray("+++AT\0\xff", 7);
    }

    void linesArrive()
    {
        QFETCH(QString, text);
        QFETCH(bool, hex);
        QFETCH(int, lineEnd);
        QFETCH(QByteArray, arrives);
        const qint64 before = b->received();
        auto* line = a->child<QLineEdit>("sendLineEdit");
        line->setText(text);
        a->child<QCheckBox>("hexCheckBox")->setChecked(hex);
        a->child<QComboBox>("lineEndComboBox")->setCurrentIndex(lineEnd);
        QTest::mouseClick(a->child<QPushButton>("sendButton"), Qt::LeftButton);
        // A sent line clears the field.
        QVERIFY(line->text().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(b->received(), before + arrives.size(), WaitMs);
        QCOMPARE(b->saved(savePath()), arrives);
        // Later slots send plain text, so hex is switched back off.
        a->child<QCheckBox>("hexCheckBox")->setChecked(false);
    }

    // What the user typed shows among the received data, marked, and comes
    // back with Up; the far end gets the lines only.
    void sentLinesShowAndComeBack()
    {
        // Index 1 ends each line with LF, as in the data rows above.
        a->child<QComboBox>("lineEndComboBox")->setCurrentIndex(1);
        auto* line = a->child<QLineEdit>("sendLineEdit");
        auto* view = a->child<QPlainTextEdit>("receivedView");
        auto* echo = a->child<QCheckBox>("echoCheckBox");
        QVERIFY(echo->isChecked());
        const qint64 before = b->received();
        for (const char* text : { "first", "second" }) {
            QTest::keyClicks(line, text);
            QTest::keyClick(line, Qt::Key_Return);
            QVERIFY(line->text().isEmpty());
        }
        // Each echoed line starts with a twelve-character time of digits, colons and dots, then
        // two spaces and "> "; the $ makes "second" the last line.
        const QRegularExpression echoed("\\d\\d\\.\\d{3}  > first\n[0-9:.]{12}  > second\n$");
        QVERIFY2(echoed.match(view->toPlainText()).hasMatch(), qPrintable(view->toPlainText()));
        // With echo off the line is still sent, only not shown.
        echo->setChecked(false);
        QTest::keyClicks(line, "third");
        QTest::keyClick(line, Qt::Key_Return);
        QVERIFY(!view->toPlainText().contains("third"));
        echo->setChecked(true);

        // Up recalls sent lines newest first, including the one sent with echo off.
        QTest::keyClick(line, Qt::Key_Up);
        QCOMPARE(line->text(), QString("third"));
        QTest::keyClick(line, Qt::Key_Up);
        QCOMPARE(line->text(), QString("second"));
        line->clear();
        // 19 bytes are "first\n" (6), "second\n" (7) and "third\n" (6).
        QTRY_COMPARE_WITH_TIMEOUT(b->received(), before + 19, WaitMs);
        QCOMPARE(b->saved(savePath()), QByteArray("first\nsecond\nthird\n"));
        // The "> " marks exist only on the sending side; b sees the bare lines.
        QVERIFY(!b->child<QPlainTextEdit>("receivedView")->toPlainText().contains(">"));
    }

    void badHexIsKeptAndReported()
    {
        QSignalSpy errors(&a->service, &AbstractService::error);
        const qint64 handedOver = a->sender()->handedOver();
        a->child<QCheckBox>("hexCheckBox")->setChecked(true);
        auto* line = a->child<QLineEdit>("sendLineEdit");
        // The last byte has only one hex digit.
        line->setText("41 4");
        QTest::mouseClick(a->child<QPushButton>("sendButton"), Qt::LeftButton);
        a->child<QCheckBox>("hexCheckBox")->setChecked(false);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(line->text(), QString("41 4"));
        // Nothing reached the sender: the handed-over count is unchanged.
        QCOMPARE(a->sender()->handedOver(), handedOver);
    }

    void fileArrivesByteExact()
    {
        // The modem reports what it sent once a second: the file must take
        // longer than that, or whether its progress is ever seen between 0
        // and 100 % is left to the phase of those reports.
        const QByteArray data = awkwardData(64 * 1024, 16);
        QVERIFY(data.contains("+++AT"));
        const qint64 receivedBefore = b->received();
        const qint64 reportedBefore = a->reported;
        auto* progress = a->child<QProgressBar>("progressBar");
        QList<QPair<int, qint64>> seen; // (progress, bytes the modem had reported by then)
        connect(progress, &QProgressBar::valueChanged, this,
                [&](int value) { seen.append({ value, a->reported - reportedBefore }); });
        QSignalSpy finished(a->sender(), &DataSender::fileFinished);

        QVERIFY(a->service.sendFile(writeFile(data)));
        // During a file the line and file buttons are off and only Cancel is on.
        QVERIFY(!a->child<QPushButton>("sendButton")->isEnabled());
        QVERIFY(!a->child<QPushButton>("sendFileButton")->isEnabled());
        QVERIFY(a->child<QPushButton>("cancelButton")->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, WaitMs);
        // The lambda refers to locals of this slot and the progress bar outlives it, so it is cut
        // off before they go.
        disconnect(progress, nullptr, this, nullptr);

        QCOMPARE(finished.at(0).at(0).value<DataSender::Outcome>(), DataSender::Completed);
        QCOMPARE(progress->value(), progress->maximum());
        QVERIFY(a->child<QPushButton>("sendButton")->isEnabled());
        QVERIFY(!a->child<QPushButton>("cancelButton")->isEnabled());
        bool between = false;
        for (const auto& [value, reported] : qAsConst(seen)) {
            between = between || (value > 0 && value < progress->maximum());
            // Reaching the maximum with fewer reported bytes than the file holds would mean
            // progress counted what was only handed over.
            if (value == progress->maximum())
                QVERIFY2(reported >= data.size(), qPrintable(QString("100 %% with %1 bytes reported").arg(reported)));
        }
        QVERIFY2(between, "the progress jumped straight to the end");

        QTRY_COMPARE_WITH_TIMEOUT(b->received(), receivedBefore + data.size(), WaitMs);
        QCOMPARE(b->saved(savePath()), data);
        QCOMPARE(b->child<QLabel>("receivedLabel")->text().toLongLong(), receivedBefore + data.size());
    }

    void cancelStopsSending()
    {
        // 200000 bytes take about 8 s at 200000 bit/s, so the file is still going when Cancel is
        // clicked.
        const QByteArray data = awkwardData(200000, 17);
        const qint64 receivedBefore = b->received();
        QSignalSpy finished(a->sender(), &DataSender::fileFinished);
        QVERIFY(a->service.sendFile(writeFile(data)));
        // Waiting for the first handed-over bytes makes the cancel interrupt a transfer under way.
        QTRY_VERIFY_WITH_TIMEOUT(a->sender()->fileHandedOver() > 0, WaitMs);
        QTest::mouseClick(a->child<QPushButton>("cancelButton"), Qt::LeftButton);
        // Cancel finishes the file at once, without waiting for the link.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).value<DataSender::Outcome>(), DataSender::Cancelled);
        const qint64 handedOver = a->sender()->handedOver();
        const qint64 fileHandedOver = a->sender()->fileHandedOver();
        QVERIFY(fileHandedOver < data.size());

        // What the modem held still arrives, and nothing after it, however
        // much room the modem reports afterwards.
        QTRY_COMPARE_WITH_TIMEOUT(b->received(), receivedBefore + fileHandedOver, WaitMs);
        QSignalSpy freeSpace(&a->service, &AbstractService::bufferFreeSpaceAvailable);
        // Two fresh free-space reports give the sender room to send; handedOver must still not
        // move.
        QTRY_VERIFY_WITH_TIMEOUT(freeSpace.count() >= 2, WaitMs);
        QCOMPARE(a->sender()->handedOver(), handedOver);
        QCOMPARE(b->received(), receivedBefore + fileHandedOver);
        // b holds exactly the prefix of the file that was handed over.
        QCOMPARE(b->saved(savePath()), data.left(int(fileHandedOver)));
        QVERIFY(a->child<QProgressBar>("progressBar")->value() < a->child<QProgressBar>("progressBar")->maximum());
        QVERIFY(a->child<QPushButton>("sendFileButton")->isEnabled());
        QVERIFY(!a->child<QPushButton>("cancelButton")->isEnabled());
    }

    // After a reset the modem still sends what it holds and reports it first:
    // none of that may count for the next file.
    void resetKeepsTheAccountForTheNextFile()
    {
        const QByteArray first = awkwardData(100000, 19);
        const QByteArray second = awkwardData(1000, 20);
        const qint64 receivedBefore = b->received();
        QSignalSpy finished(a->sender(), &DataSender::fileFinished);
        QVERIFY(a->service.sendFile(writeFile(first)));
        QTRY_VERIFY_WITH_TIMEOUT(a->sender()->fileHandedOver() > 0, WaitMs);
        const qint64 firstHandedOver = a->sender()->fileHandedOver();
        // Bytes handed over but not yet reported sent; the modem still reports them after the
        // reset.
        const qint64 owed = a->sender()->inModem();
        QVERIFY(owed > 0);
        a->service.reset();
        // Reset ends the file at once, as Failed.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).value<DataSender::Outcome>(), DataSender::Failed);

        const qint64 reportedBefore = a->reported;
        QVERIFY(a->service.sendFile(writeFile(second)));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, WaitMs);
        QCOMPARE(finished.at(1).at(0).value<DataSender::Outcome>(), DataSender::Completed);
        // The second file may count as done only once the reports cover the owed bytes of the
        // first plus its own; counting the owed reports for it would end it early.
        QVERIFY2(a->reported - reportedBefore >= owed + second.size(),
                 qPrintable(QString("done with %1 bytes reported").arg(a->reported - reportedBefore)));
        QTRY_COMPARE_WITH_TIMEOUT(b->received(), receivedBefore + firstHandedOver + second.size(), WaitMs);
        // b gets the handed-over part of the first file followed by the whole second one.
        QCOMPARE(b->saved(savePath()), first.left(int(firstHandedOver)) + second);
    }

    void instantMessagesBothWays()
    {
        const int sentBefore = a->sentMessages()->topLevelItemCount();
        const int receivedBefore = b->receivedMessages()->topLevelItemCount();
        a->sendMessage("hello, node 2");
        a->sendMessage("second");
        QCOMPARE(column(a->sentMessages(), 1, sentBefore), QStringList({ "hello, node 2", "second" }));
        // The second message waits as "queued" while the first is "pending", so one message is in
        // flight at a time.
        QCOMPARE(column(a->sentMessages(), 2, sentBefore), QStringList({ "pending", "queued" }));
        QTRY_COMPARE_WITH_TIMEOUT(column(a->sentMessages(), 2, sentBefore), QStringList({ "delivered", "delivered" }),
                                  WaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(column(b->receivedMessages(), 2, receivedBefore),
                                  QStringList({ "hello, node 2", "second" }), WaitMs);
        // Column 1 shows the sending node, here node 1.
        QCOMPARE(column(b->receivedMessages(), 1, receivedBefore), QStringList({ "1", "1" }));

        const int backBefore = a->receivedMessages()->topLevelItemCount();
        // An escape sequence inside a message must arrive as text.
        b->sendMessage("+++AT back");
        QTRY_COMPARE_WITH_TIMEOUT(column(a->receivedMessages(), 2, backBefore), QStringList({ "+++AT back" }), WaitMs);
        QCOMPARE(column(a->receivedMessages(), 1, backBefore), QStringList({ "2" }));
        QTRY_COMPARE_WITH_TIMEOUT(b->sentMessages()->topLevelItem(b->sentMessages()->topLevelItemCount() - 1)->text(2),
                                  QString("delivered"), WaitMs);
    }

    void unsendableMessageIsRefused()
    {
        QSignalSpy errors(&a->service, &AbstractService::error);
        const int before = a->sentMessages()->topLevelItemCount();
        // This text is refused before sending: one error, no new row and the field unchanged.
        a->sendMessage(QString::fromUtf8("Grüße"));
        QCOMPARE(errors.count(), 1);
        QCOMPARE(a->sentMessages()->topLevelItemCount(), before);
        QCOMPARE(a->child<QLineEdit>("messageLineEdit")->text(), QString::fromUtf8("Grüße"));
        a->child<QLineEdit>("messageLineEdit")->clear();
    }

    void messageToNobodyFails()
    {
        QSignalSpy accepted(&a->service, &AbstractService::remoteAddressSettingSucceed);
        // No node 9 is on the link, so the message cannot be delivered; the address is set back to
        // 2 at the end for the slots that follow.
        a->service.setRemoteAddress(9);
        QVERIFY(accepted.wait(WaitMs));
        a->sendMessage("anyone?");
        QTreeWidgetItem* item = a->sentMessages()->topLevelItem(a->sentMessages()->topLevelItemCount() - 1);
        QTRY_COMPARE_WITH_TIMEOUT(item->text(2), QString("failed: not delivered"), WaitMs);
        // However narrow the column, the whole reason is one hover away.
        QCOMPARE(item->toolTip(2), item->text(2));
        a->service.setRemoteAddress(2);
        QVERIFY(accepted.wait(WaitMs));
    }

    // A message the modem dropped is never reported; it must not hold back the next.
    void unreportedMessageGivesWay()
    {
        // A one-second report timeout makes the missing report fail quickly; the default is set
        // back at the end.
        a->child<InstantMessageQueue>("instantMessageQueue")->setReportTimeout(1000);
        const int sentBefore = a->sentMessages()->topLevelItemCount();
        const int receivedBefore = b->receivedMessages()->topLevelItemCount();
        a->sendMessage("dropped");
        // The first message is expected to get no delivery report; after the timeout it fails and
        // the second is sent and delivered.
        a->service.dropInstantMessage();
        a->sendMessage("after");
        QTRY_COMPARE_WITH_TIMEOUT(column(a->sentMessages(), 2, sentBefore),
                                  QStringList({ "failed: no delivery report", "delivered" }), WaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(column(b->receivedMessages(), 2, receivedBefore), QStringList({ "after" }), WaitMs);
        a->child<InstantMessageQueue>("instantMessageQueue")->setReportTimeout(InstantMessageQueue::DefaultReportTimeoutMs);
    }

    // The simulator never drops what the driver hands it, so the test plays
    // the modem itself here, on a loopback socket.
    void droppedDataStopsTheFile()
    {
        // The socket stands in for the modem, so the test writes the modem's answers itself and
        // reads what the driver sends.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QSignalSpy clients(&server, &QTcpServer::newConnection);
        Terminal terminal(QString("127.0.0.1:%1").arg(server.serverPort()));
        QVERIFY(clients.wait(WaitMs));
        QTcpSocket* modem = server.nextPendingConnection();
        QByteArray wire;
        // Bytes are gathered until the driver's query appears, since it may come in several reads.
        QTRY_VERIFY_WITH_TIMEOUT((wire += modem->readAll()).contains("+++AT?AL"), WaitMs);
        QSignalSpy dataMode(terminal.modem, &Modem::switchedToDataMode);
        // Answering the query is what lets the modem switch to data mode here.
        modem->write(ModemProtocol::answerLine("?AL", "1"));
        QVERIFY(dataMode.wait(WaitMs));

        QSignalSpy finished(terminal.sender(), &DataSender::fileFinished);
        QVERIFY(terminal.service.sendFile(writeFile(QByteArray(10000, 'x'))));
        // A status answer with 4096: the sender hands over 4096 bytes of the 10000-byte file.
        modem->write(ModemProtocol::answerLine("?S", "ONLINE STABLE 4096"));
        QTRY_COMPARE_WITH_TIMEOUT(terminal.sender()->handedOver(), 4096, WaitMs);
        // A line with no command and a drop count, which the sender turns into a Failed outcome
        // naming the 4096 unreported bytes.
        modem->write(ModemProtocol::answerLine(QByteArray(), "DROPCNT,100"));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, WaitMs);
        QCOMPARE(finished.at(0).at(0).value<DataSender::Outcome>(), DataSender::Failed);
        QCOMPARE(finished.at(0).at(1).toString(), QString("Sending stopped: the modem dropped 100 bytes; "
                                                          "4096 bytes handed to the modem were never reported sent"));
        QCOMPARE(terminal.child<QLabel>("droppedLabel")->text(), QString("100"));
        // After the drop nothing is counted as held by the modem any more.
        QCOMPARE(terminal.sender()->inModem(), 0);

        // The room the drop gave back is not taken by the rest of the file.
        QSignalSpy freeSpace(&terminal.service, &AbstractService::bufferFreeSpaceAvailable);
        modem->write(ModemProtocol::answerLine("?S", "ONLINE STABLE 4096"));
        QVERIFY(freeSpace.wait(WaitMs));
        // Still 4096: the stopped file hands over nothing more when room is reported.
        QCOMPARE(terminal.sender()->handedOver(), 4096);
    }

    // Next to last: it takes the simulator down.
    void lostLinkStopsEverything()
    {
        QSignalSpy finished(a->sender(), &DataSender::fileFinished);
        QVERIFY(a->service.sendFile(writeFile(awkwardData(100000, 18))));
        QTRY_VERIFY_WITH_TIMEOUT(a->sender()->fileHandedOver() > 0, WaitMs);
        // A message left pending so that losing the link has to fail it too.
        a->sendMessage("never answered");
        QTreeWidgetItem* message = a->sentMessages()->topLevelItem(a->sentMessages()->topLevelItemCount() - 1);
        // Stopping the simulator drops both terminals' connections with a file and a message under
        // way.
        sim->stop();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, WaitMs);
        QCOMPARE(finished.at(0).at(0).value<DataSender::Outcome>(), DataSender::Failed);
        QVERIFY(finished.at(0).at(1).toString().contains("lost"));
        QCOMPARE(message->text(2), QString("failed: link lost"));
        // Nothing is left owed by the modem, so a later file starts from zero.
        QCOMPARE(a->sender()->inModem(), 0);
        QCOMPARE(a->child<QLabel>("linkStatusLabel")->text(), QString("OFFLINE"));
        // The file button is usable again once the failed file has ended.
        QVERIFY(a->child<QPushButton>("sendFileButton")->isEnabled());
    }

    // The modems come back on the same ports: both terminals find them again
    // by themselves, and the next file goes through whole.
    void nextFileGoesThroughOnceTheModemsAreBack()
    {
        // The simulator comes back on the ports chosen at the start, where the terminals'
        // connections look for it.
        QVERIFY2(sim->start(), "modemsim did not start again on the same ports");
        // Both links must come back by themselves, then each terminal needs a fresh free-space
        // report before a file can flow.
        QTRY_VERIFY_WITH_TIMEOUT(a->service.isLinkUp() && b->service.isLinkUp(), WaitMs);
        QVERIFY(waitForLink(*a));
        QVERIFY(waitForLink(*b));
        // Clears data left over from the transfers cut off by the lost link.
        QTest::mouseClick(b->child<QPushButton>("clearButton"), Qt::LeftButton);
        const qint64 receivedBefore = b->received();

        const QByteArray data = awkwardData(6000, 19);
        QSignalSpy finished(a->sender(), &DataSender::fileFinished);
        QVERIFY(a->service.sendFile(writeFile(data)));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, WaitMs);
        QCOMPARE(finished.at(0).at(0).value<DataSender::Outcome>(), DataSender::Completed);
        QTRY_COMPARE_WITH_TIMEOUT(b->received(), receivedBefore + data.size(), WaitMs);
        QCOMPARE(b->saved(savePath()), data);
    }
};

// QTEST_MAIN creates the application and runs the slots in declaration order, which the shared
// state above depends on.
QTEST_MAIN(DataTermLinkTest)
#include "tst_datatermlink.moc"
