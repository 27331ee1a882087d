#include "ConnectionFactory.h"
#include "LinkRecorder.h"
#include "MockConnection.h"
#include "Modem.h"
#include "PcapngReader.h"
#include "SimulatorProcess.h"
#include "TcpConnection.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>

namespace {

QString chunkText(bool received, const QByteArray& bytes)
{
    return (received ? "in " : "out ") + QString::fromLatin1(bytes.toHex());
}

// Every chunk the link's taps show, in order, as the file must hold them.
QStringList* tapLink(AbstractConnection& link, QObject* context)
{
    auto* chunks = new QStringList;
    QObject::connect(context, &QObject::destroyed, [chunks] { delete chunks; });
    QObject::connect(&link, &AbstractConnection::received, context,
                     [chunks](const QByteArray& bytes) { chunks->append(chunkText(true, bytes)); });
    QObject::connect(&link, &AbstractConnection::sent, context,
                     [chunks](const QByteArray& bytes) { chunks->append(chunkText(false, bytes)); });
    return chunks;
}

// One file read to its end: its chunks and events; a fault in `fault`.
struct ReadBack
{
    QStringList chunks;
    QStringList events;
    QString interfaceName;
    QString description;
    QString fault;
};

ReadBack readBack(const QString& path)
{
    ReadBack result;
    PcapngReader reader(path);
    if (reader.open() != PcapngReader::Status::Ok)
        return result.fault = reader.errorText(), result;
    result.interfaceName = reader.interfaceName();
    result.description = reader.interfaceDescription();
    PcapngReader::Record record;
    PcapngReader::Status status;
    while ((status = reader.next(record)) == PcapngReader::Status::Ok) {
        if (record.kind == PcapngReader::Record::Kind::Event)
            result.events << record.text;
        else
            result.chunks << chunkText(record.kind == PcapngReader::Record::Kind::Received, record.bytes);
    }
    if (status != PcapngReader::Status::End)
        result.fault = reader.errorText();
    return result;
}

// The file-size limit of this process, lowered for one test and restored;
// past it a write fails instead of ending the process.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &old);
        oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        small.rlim_cur = bytes;
        ok = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
    }
    bool ok = false;

private:
    rlimit old {};
    void (*oldHandler)(int) = nullptr;
};

// A recorder whose file is a pipe that nobody reads until release(), which
// also runs when a check failed, so that the recorder can always end.
struct StuckDisk
{
    explicit StuckDisk(const QString& path)
        : path(path)
        , made(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0)
    {
    }
    ~StuckDisk() { release(); }

    void release()
    {
        if (released)
            return;
        released = true;
        reader = std::thread([this] {
            const int end = ::open(QFile::encodeName(path).constData(), O_RDONLY);
            char block[1 << 16];
            ssize_t got;
            while (end >= 0 && (got = ::read(end, block, sizeof block)) > 0)
                drained += got;
            if (end >= 0)
                ::close(end);
        });
        recorder.reset();
        reader.join();
    }

    const QString path;
    const bool made;
    std::unique_ptr<LinkRecorder> recorder;
    qint64 drained = 0;

private:
    bool released = false;
    std::thread reader;
};

LinkRecorder::Options inFolder(const QString& folder, qint64 maxBytes = 100 * 1024 * 1024)
{
    LinkRecorder::Options options;
    options.folder = folder;
    options.maxBytes = maxBytes;
    options.application = "recorder test";
    return options;
}

} // namespace

class LinkRecorderTest : public QObject
{
    Q_OBJECT

private slots:
    // A real driver session with the simulator: the file holds every chunk
    // both ways in the order the link saw them, between "opened" and
    // "closed". The recorder is switched on after the driver, so the
    // driver's first writes come before the recorder hears of the link.
    void simulatorSessionReadsBackExactly()
    {
        QTemporaryDir dir;
        SimulatorProcess sim;
        QVERIFY2(sim.start(), "modemsim did not start");
        Modem modem(ConnectionFactory::create("tcp", sim.tcpAddress(1)));
        QSignalSpy dataMode(&modem, &Modem::switchedToDataMode);
        QVERIFY(modem.open());
        QObject context;
        QStringList* tapped = tapLink(*modem.connection(), &context);
        QStringList files;
        {
            LinkRecorder recorder(modem.connection(), inFolder(dir.path()));
            connect(&recorder, &LinkRecorder::fileStarted, [&](const QString& path) { files << path; });
            QVERIFY(dataMode.wait(10000));
            QByteArray data("a+++b++ATZ\r\n+");
            for (int i = 0; i < 3000; ++i)
                data += char(i * 7);
            // The driver takes what the modem's buffer has room for.
            const auto writeMore = [&] {
                data.remove(0, int(qMax<qint64>(0, modem.write(data))));
                return data.isEmpty();
            };
            QTRY_VERIFY_WITH_TIMEOUT(writeMore(), 10000);
            // Status answers come back at least once a second.
            QTRY_VERIFY_WITH_TIMEOUT(tapped->filter(QRegularExpression("^in ")).size() >= 3, 10000);
            modem.close();
            QTRY_VERIFY(!modem.connection()->isConnected());
        }
        QCOMPARE(files.size(), 1);
        QVERIFY2(QFileInfo(files.first()).fileName().startsWith(
                     "tcp-" + sim.tcpAddress(1).replace(':', '_') + "-" + QDate::currentDate().toString("yyyyMMdd")),
                 qPrintable(files.first()));
        const ReadBack file = readBack(files.first());
        QCOMPARE(file.fault, QString());
        QCOMPARE(file.events, QStringList({ "opened", "closed" }));
        QCOMPARE(file.interfaceName, "tcp " + sim.tcpAddress(1));
        QCOMPARE(file.description, "TCP client to " + sim.tcpAddress(1));
        QVERIFY(tapped->size() >= 4);
        QCOMPARE(file.chunks, *tapped);
    }

    // Past the size limit the session goes on in a new file: each file opens
    // alone, the next one names the one it continues, and together they hold
    // every chunk.
    void rotationKeepsEveryByte()
    {
        QTemporaryDir dir;
        MockConnection link("bench:1");
        QObject context;
        QStringList* tapped = tapLink(link, &context);
        QStringList files;
        {
            LinkRecorder recorder(&link, inFolder(dir.path(), 1500));
            connect(&recorder, &LinkRecorder::fileStarted, [&](const QString& path) { files << path; });
            link.open();
            for (int i = 0; i < 40; ++i) {
                link.write(QByteArray(60 + i, char('a' + i % 26)));
                link.receive(QByteArray(1 + i, char(i)));
                link.takeReceived();
            }
            link.close();
        }
        QVERIFY2(files.size() >= 3, qPrintable(files.join(", ")));
        QStringList all;
        for (int i = 0; i < files.size(); ++i) {
            const QString expectedName = QString("mock-bench_1-%1%2.pcapng")
                                             .arg(QFileInfo(files.first()).fileName().mid(13, 15))
                                             .arg(i ? QString("-%1").arg(i + 1) : QString());
            QCOMPARE(QFileInfo(files.at(i)).fileName(), expectedName);
            QVERIFY2(QFileInfo(files.at(i)).size() <= 1500, qPrintable(files.at(i)));
            const ReadBack file = readBack(files.at(i));
            QCOMPARE(file.fault, QString());
            if (i > 0)
                QCOMPARE(file.events.value(0), "continued from " + QFileInfo(files.at(i - 1)).fileName());
            all += file.chunks;
        }
        QCOMPARE(all, *tapped);
    }

    // Switched on while the link is up: the file starts at once, without a
    // made-up "opened".
    void switchedOnMidSession()
    {
        QTemporaryDir dir;
        MockConnection link("m");
        link.open();
        QStringList files;
        {
            LinkRecorder recorder(&link, inFolder(dir.path()));
            files << recorder.currentFile();
            QVERIFY(!files.first().isEmpty());
            link.write("AT");
        }
        const ReadBack file = readBack(files.value(0));
        QCOMPARE(file.fault, QString());
        QCOMPARE(file.events, QStringList());
        QCOMPARE(file.chunks, QStringList { chunkText(false, "AT") });
    }

    // When the disk fails the recording stops with words the user can act
    // on; the link itself goes on as if nothing happened.
    void diskFailureStopsOnlyTheRecording_data()
    {
        QTest::addColumn<bool>("fullDisk");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder under a regular file") << false << "Recording stopped: cannot make the folder ";
        QTest::newRow("full disk") << true << "Recording stopped: cannot write ";
    }
    void diskFailureStopsOnlyTheRecording()
    {
        QFETCH(bool, fullDisk);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QFile regular(dir.filePath("file"));
        QVERIFY(regular.open(QIODevice::WriteOnly));
        regular.close();
        const QString folder = fullDisk ? dir.path() : regular.fileName() + "/recordings";

        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        TcpConnection link(QString("127.0.0.1:%1").arg(server.serverPort()));
        LinkRecorder recorder(&link, inFolder(folder));
        QSignalSpy stopped(&recorder, &LinkRecorder::stopped);
        QVERIFY(link.open());
        QVERIFY(server.waitForNewConnection(2000));
        std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
        QTRY_VERIFY(link.isConnected());

        QByteArray got;
        connect(peer.get(), &QTcpSocket::readyRead, [&] { got += peer->readAll(); });
        QByteArray sent;
        {
            std::unique_ptr<FileSizeLimit> limit(fullDisk ? new FileSizeLimit(4096) : nullptr);
            QVERIFY(!limit || limit->ok);
            for (int i = 0; i < 10; ++i) {
                const QByteArray chunk(1000, char('0' + i));
                QCOMPARE(link.write(chunk), qint64(chunk.size()));
                sent += chunk;
            }
            QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, 3000);
        }
        const QString text = stopped.at(0).at(0).toString();
        QVERIFY2(text.startsWith(reason), qPrintable(text));
        QVERIFY(!recorder.isRecording());

        QCOMPARE(link.write("after"), qint64(5));
        sent += "after";
        QTRY_COMPARE(got, sent);
        peer->write("still up");
        QByteArray back;
        connect(&link, &AbstractConnection::readyRead, [&] { back += link.takeReceived(); });
        QTRY_COMPARE(back, QByteArray("still up"));
        QCOMPARE(stopped.count(), 1);
    }

    // A disk that takes nothing (here a pipe nobody reads yet, so even the
    // file's opening hangs) never holds up the link: the recording stops
    // once the backlog passes its limit, and the link's writes go on.
    void stuckDiskStopsTheRecordingNotTheLink()
    {
        QTemporaryDir dir;
        MockConnection link("m");
        link.open();
        StuckDisk disk(dir.filePath("stuck.pcapng"));
        QVERIFY(disk.made);
        LinkRecorder::Options options;
        options.fixedPath = disk.path;
        disk.recorder.reset(new LinkRecorder(&link, options));
        QSignalSpy stopped(disk.recorder.get(), &LinkRecorder::stopped);
        const QByteArray chunk(1024, 'x');
        link.setWriteLimit(chunk.size());
        qint64 written = 0;
        while (written <= 2 * LinkRecorder::maxBacklog && stopped.isEmpty())
            written += link.write(chunk);
        QCOMPARE(stopped.count(), 1);
        QCOMPARE(stopped.at(0).at(0).toString(), QString("Recording stopped: the disk does not keep up"));
        QVERIFY(written > LinkRecorder::maxBacklog / 2);
        QCOMPARE(link.write(chunk), qint64(chunk.size()));

        // The disk comes back: what was handed over is written, then the file ends.
        disk.release();
        QVERIFY2(disk.drained > written, qPrintable(QString::number(disk.drained)));
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("interfaceName");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("name");
        QTest::newRow("tcp") << "tcp" << "127.0.0.1:9200" << "tcp-127.0.0.1_9200-20261213-070809";
        QTest::newRow("serial with frame") << "serial" << "/dev/ttyUSB0:b115200:8N1"
                                           << "serial-_dev_ttyUSB0_b115200_8N1-20261213-070809";
        QTest::newRow("ssh without password") << "ssh" << "pi@10.0.0.2:22"
                                              << "ssh-pi_10.0.0.2_22-20261213-070809";
        QTest::newRow("spaces and non-ASCII") << "mock" << "Bänk 1" << "mock-B_nk_1-20261213-070809";
    }
    void fileNames()
    {
        QFETCH(QString, interfaceName);
        QFETCH(QString, address);
        QFETCH(QString, name);
        const QDateTime start(QDate(2026, 12, 13), QTime(7, 8, 9));
        QCOMPARE(LinkRecorder::baseName(interfaceName, address, start), name);
    }
};

QTEST_GUILESS_MAIN(LinkRecorderTest)
#include "tst_linkrecorder.moc"
