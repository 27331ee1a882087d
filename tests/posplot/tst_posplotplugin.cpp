/*
 * Loads the built libposplot.so from OXA_BIN_DIR's services folder. It checks that the root object
 * is the USBL Tracking sub-service prototype and implements the service interface id. It also
 * checks that createInstance returns a separate, parentless UsblTrackingInterface.
 */
#include "AbstractService.h"
#include "UsblTrackingInterface.h"

#include <QPluginLoader>
#include <QtTest>

// The built plug-in as the program loads it from its "services" folder.
class PosplotPluginTest : public QObject
{
    Q_OBJECT

private slots:
    void isTheUsblSubService()
    {
        const QString path = qEnvironmentVariable("OXA_BIN_DIR") + "/services/libposplot.so";
        QPluginLoader loader(path);
        QObject* root = loader.instance();
        QVERIFY2(root, qPrintable(loader.errorString()));
        // QPluginLoader keeps one root object per plug-in, so a second instance() call must return
        // the same pointer.
        QCOMPARE(root, loader.instance());

        auto* prototype = qobject_cast<AbstractService*>(root);
        QVERIFY(prototype);
        QCOMPARE(prototype->name, QString("USBL Tracking"));
        QVERIFY(prototype->subService);
        QVERIFY(root->qt_metacast("Halvane.T4R.OXA.Services/1.0"));

        // The new instance has no parent, so the QScopedPointer owns it and deletes it.
        QScopedPointer<AbstractService> instance(prototype->createInstance());
        QVERIFY(instance && instance.data() != prototype);
        QVERIFY(!instance->parent());
        QVERIFY(qobject_cast<UsblTrackingInterface*>(instance.data()));
        QCOMPARE(instance->windowTitle(), QString("USBLTracking"));
    }
};

QTEST_MAIN(PosplotPluginTest)
#include "tst_posplotplugin.moc"
