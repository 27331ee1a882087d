#include "RecentFolder.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// File dialogs open where the operator last went for the same purpose, and
// in the documents folder before that or when that folder has gone.
class RecentFolderTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;

    QString fallback() const
    {
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        return QFileInfo(documents).isDir() ? documents : QDir::homePath();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QCoreApplication::setOrganizationName("RecentFolderTest");
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.filePath("settings"));
        QVERIFY(QDir().mkpath(dir.filePath("exports/2026")));
    }

    void init() { QSettings().clear(); }

    void startsWhereTheOperatorLastWent_data()
    {
        QTest::addColumn<QString>("chosen"); // below the temporary folder; empty: a cancelled dialog
        QTest::addColumn<QString>("purpose"); // asked for afterwards
        QTest::addColumn<QString>("start"); // below the temporary folder; empty: the fallback
        QTest::newRow("a file chosen") << "exports/2026/run.csv" << "export-csv" << "exports/2026";
        QTest::newRow("a folder chosen") << "exports" << "export-csv" << "exports";
        QTest::newRow("cancelled") << "" << "export-csv" << "";
        QTest::newRow("another purpose") << "exports/2026/run.csv" << "send-file" << "";
        QTest::newRow("folder gone since") << "removed/run.csv" << "export-csv" << "";
    }
    void startsWhereTheOperatorLastWent()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, purpose);
        QFETCH(QString, start);
        RecentFolder::remember("export-csv", chosen.isEmpty() ? QString() : dir.filePath(chosen));
        QCOMPARE(RecentFolder::start(purpose), start.isEmpty() ? fallback() : dir.filePath(start));
    }
};

QTEST_GUILESS_MAIN(RecentFolderTest)
#include "tst_recentfolder.moc"
