/*
 * Writes a recording built from PcapngBlocks to a temporary file, reads it back through
 * Tshark::fields and checks every frame in order. Times are microseconds since the epoch, so each
 * expected time is start plus the offset written, shown with nine fraction digits. The 200 KiB
 * chunk must come out as several frames of at most 65535 bytes each.
 */
#include "PcapngBlocks.h"
#include "Tshark.h"

#include <QTemporaryDir>
#include <QtTest>

// A standard tool reads our recordings as meant: one frame per chunk with its
// length, direction and time to the microsecond, events as comments, and a
// chunk too large for such tools split into frames they still take.
class PcapngTsharkTest : public QObject
{
    Q_OBJECT

private slots:
    void framesAsWritten()
    {
        // In microseconds, so 1765619999123456 reads back as 1765619999.123456000.
        constexpr qint64 start = 1765619999123456;
        const QString name = "TCP 127.0.0.1:9200";
        const QByteArray large(200 * 1024, '+');
        QByteArray file = PcapngBlocks::sectionHeader("oxadesk 4.2.0")
            + PcapngBlocks::interfaceBlock(name, "TCP client to 127.0.0.1:9200")
            + PcapngBlocks::eventBlock(start, "opened")
            + PcapngBlocks::packetBlocks(start + 17, PcapngBlocks::Direction::Sent, "+++AT?S\n")
            + PcapngBlocks::packetBlocks(start + 250000, PcapngBlocks::Direction::Received, "[*]ST\r\n")
            + PcapngBlocks::packetBlocks(start + 1000001, PcapngBlocks::Direction::Sent, large)
            + PcapngBlocks::eventBlock(start + 1000002, "error: Connection reset by peer")
            + PcapngBlocks::eventBlock(start + 1000003, "continued from link-1.pcapng")
            + PcapngBlocks::eventBlock(start + 2000000, "closed");

        QTemporaryDir dir;
        const QString path = dir.filePath("link.pcapng");
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(out.write(file), qint64(file.size()));
        // Closed so every byte is on disk before tshark reads the path.
        out.close();

        QString error;
        const QStringList frames = Tshark::fields(path,
                                                  { "frame.len", "frame.packet_flags_direction", "frame.comment",
                                                    "frame.interface_name", "frame.time_epoch" },
                                                  {}, error);
        // An empty list is taken as tshark failing, and error then holds the reason.
        QVERIFY2(!frames.isEmpty(), qPrintable(error));
        // Inbound is 1, outbound 2; events carry no flags.
        const QString sent = "0x00000002", received = "0x00000001";
        // Each row lists the five requested fields in order, joined by |. Events have length 0 and
        // an empty direction.
        QStringList expected = {
            "0||opened|" + name + "|1765619999.123456000",
            "8|" + sent + "||" + name + "|1765619999.123473000",
            "7|" + received + "||" + name + "|1765619999.373456000",
        };
        // The 204800 bytes split as 65535 + 65535 + 65535 + 8195. All four frames carry the stamp
        // start + 1000001, which is 1765620000.123457.
        for (const int length : { 65535, 65535, 65535, 200 * 1024 - 3 * 65535 })
            expected << QString::number(length) + "|" + sent + "||" + name + "|1765620000.123457000";
        expected << "0||error: Connection reset by peer|" + name + "|1765620000.123458000"
                 << "0||continued from link-1.pcapng|" + name + "|1765620000.123459000"
                 << "0||closed|" + name + "|1765620001.123456000";
        QCOMPARE(frames, expected);
    }
};

QTEST_GUILESS_MAIN(PcapngTsharkTest)
#include "tst_pcapngtshark.moc"
