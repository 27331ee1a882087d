#include "../fuzz/FuzzHarness.h"

#include "MessageLog.h"

#include <QDir>
#include <QFile>
#include <QtTest>

// Replays the inputs kept in tests/fuzz/regressions through the fuzz
// targets' code in the normal build: "receive-*" through the receive path,
// "stuffing-*" through the stuffing round trip. An input the fuzzer once
// crashed on goes there.
class FuzzRegressionsTest : public QObject
{
    Q_OBJECT

private slots:
    void replay_data()
    {
        QTest::addColumn<QString>("path");
        const QDir folder(QFileInfo(QStringLiteral(__FILE__)).absolutePath() + "/../fuzz/regressions");
        const QFileInfoList files = folder.entryInfoList(QDir::Files, QDir::Name);
        QVERIFY2(!files.isEmpty(), qPrintable("no inputs in " + folder.path()));
        for (const QFileInfo& file : files)
            QTest::newRow(qPrintable(file.fileName())) << file.absoluteFilePath();
    }
    void replay()
    {
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray input = file.readAll();
        MessageLog quiet;
        if (QFileInfo(path).fileName().startsWith("stuffing-"))
            FuzzHarness::roundTrip(input);
        else
            FuzzHarness::receive(input);
    }
};

QTEST_GUILESS_MAIN(FuzzRegressionsTest)
#include "tst_fuzzregressions.moc"
