#include "AbstractService.h"
#include "MainWindow.h"
#include "ServiceCatalog.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

// The real plug-ins beside the program: listing them reads their metadata
// only, what the metadata says is what the services are, and the services
// made to serve as prototypes go with the catalog.
class PluginDiscoveryTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir home;

    QStringList homeEntries() const
    {
        return QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        qputenv("HOME", QFile::encodeName(home.path()));
    }

    // What the connection dialog asks for builds no form and writes nothing
    // below the user's home.
    void listingBuildsAndWritesNothing()
    {
        MainWindow w;
        const int widgets = QApplication::allWidgets().size();
        QStringList names = w.serviceNames();
        names.sort();
        QCOMPARE(names, QStringList({ "Data terminal", "Modem configurator" }));
        QCOMPARE(QApplication::allWidgets().size(), widgets);
        QCOMPARE(homeEntries(), QStringList());
    }

    void metadataIsWhatTheServiceIs()
    {
        QList<QPointer<AbstractService>> prototypes;
        {
            ServiceCatalog catalog;
            QStringList names;
            for (const ServiceCatalog::Entry& entry : catalog.entries()) {
                names << entry.name;
                AbstractService* prototype = catalog.prototype(entry);
                QVERIFY2(prototype, qPrintable(entry.path));
                QCOMPARE(prototype->name, entry.name);
                QCOMPARE(prototype->subService, entry.subService);
                if (!entry.subService)
                    QCOMPARE(prototype->supportsTracking(), entry.tracking);
                QCOMPARE(catalog.prototype(entry), prototype);
                prototypes << prototype;
            }
            names.sort();
            QCOMPARE(names, QStringList({ "Data terminal", "Modem configurator", "Tracking", "USBL Tracking" }));
        }
        for (const QPointer<AbstractService>& prototype : prototypes)
            QVERIFY(prototype.isNull());
    }
};

QTEST_MAIN(PluginDiscoveryTest)
#include "tst_plugindiscovery.moc"
