// libFuzzer target: settings stores as the program reads them at start: the
// version check, the profiles and the window places, each place fitted into
// its area.
#include "FuzzHarness.h"
#include "Profiles.h"
#include "SettingsStore.h"
#include "WindowGeometry.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {
QString folder;

void checkPlace(const QVariant& position, const QVariant& size)
{
    const QRect area(0, 0, 1024, 768);
    const QRect fitted
        = WindowGeometry::fit(position.toPoint(), size.toSize(), area, WindowGeometry::SubWindowMinimumSize);
    FuzzHarness::check(area.contains(fitted));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    static QTemporaryDir temporary;
    folder = temporary.path();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A store that cannot be read is copied aside: each input starts alone.
    QDir store(folder);
    for (const QString& name : store.entryList(QDir::Files | QDir::Hidden))
        store.remove(name);
    const QString path = store.filePath("store.conf");
    {
        QFile file(path);
        FuzzHarness::check(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    QSettings settings(path, QSettings::IniFormat);
    SettingsStore::prepare(settings);
    checkPlace(settings.value("pos"), settings.value("size"));
    QStringList profiles = Profiles::names(settings);
    profiles << Profiles::LastLayout;
    for (const QString& name : profiles) {
        const QList<QVariantMap> entries = Profiles::entries(settings, name);
        FuzzHarness::check(entries.size() <= Profiles::MaxServices);
        for (const QVariantMap& entry : entries)
            for (const QString& prefix : { QString(), QStringLiteral("tracking_"), QStringLiteral("USBLTracking_") })
                checkPlace(entry.value(prefix + "pos"), entry.value(prefix + "size"));
    }
    return 0;
}
