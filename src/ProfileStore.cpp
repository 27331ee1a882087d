#include "ProfileStore.h"
#include "AbstractConnection.h"
#include "AbstractService.h"
#include "Modem.h"
#include "Profiles.h"
#include "ServiceWidget.h"
#include "SettingsStore.h"
#include "ShellLog.h"
#include "SshAddress.h"
#include "SubServiceController.h"
#include "WindowGeometry.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMdiSubWindow>
#include <QScreen>
#include <QSettings>
#include <QStyle>

namespace {
// What a profile keeps of a link's address: an SSH password is asked for again
// when the profile is loaded, never written to disk. Empty when the address
// cannot be stored without giving the password away.
QString storedAddress(const AbstractConnection& link)
{
    return link.interfaceName() == "ssh" ? SshAddress::withoutPassword(link.address()) : link.address();
}

// A sub-window as far as it lies inside its MDI area: one that grew past the
// area (a restore after maximising can do that) is kept at a size that fits.
// An area never shown has no size of its own yet to fit to.
QRect keptGeometry(const QMdiSubWindow* window)
{
    const QWidget* area = window->parentWidget();
    if (!area || !area->isVisible())
        return window->geometry();
    return WindowGeometry::fit(window->pos(), window->size(), area->rect(), WindowGeometry::SubWindowMinimumSize);
}
} // namespace

ProfileStore::ProfileStore()
{
    // The store's place follows from these names.
    QCoreApplication::setOrganizationName("Halvane");
    QCoreApplication::setOrganizationDomain("halvane.local");
    QCoreApplication::setApplicationName("T4R OXA");
    store = new QSettings;
    SettingsStore::prepare(*store);
}

ProfileStore::~ProfileStore()
{
    store->sync();
    delete store;
}

QSettings* ProfileStore::settings() const
{
    return store;
}

void ProfileStore::restoreGeometry(QWidget* window) const
{
    QPoint position = window->pos();
    QSize wanted = window->size();
    if (store->contains("pos"))
        position = store->value("pos").toPoint();
    if (store->contains("size") && store->value("size").toSize().isValid())
        wanted = store->value("size").toSize();
    const QScreen* screen = QGuiApplication::screenAt(position);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The window's place includes the window manager's frame, its size does
    // not, and the frame is not known before the window is shown: a title
    // bar's height is kept free for it, so that the framed window fits.
    const int titleBar = window->style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const QRect available = screen->availableGeometry().adjusted(0, 0, 0, -titleBar);
    const QRect fitted = WindowGeometry::fit(position, wanted, available);
    window->move(fitted.topLeft());
    window->resize(fitted.size());
}

void ProfileStore::saveGeometry(const QWidget* window)
{
    store->setValue("pos", window->pos());
    store->setValue("size", window->size());
}

bool ProfileStore::save(const QString& name, const QList<QMdiSubWindow*>& windows)
{
    qCDebug(lcShell) << "Saving profile " << name;
    store->beginGroup(name);
    store->beginWriteArray("services");
    int index = 0;
    for (QMdiSubWindow* window : windows) {
        auto* widget = qobject_cast<ServiceWidget*>(window->widget());
        if (!widget || !widget->service() || widget->service()->parentService()
            || storedAddress(*widget->service()->modem->connection()).isEmpty()) {
            qCDebug(lcShell) << "Service is unsavable";
            continue;
        }
        store->setArrayIndex(index++);
        saveEntry(window);
    }
    store->endArray();
    store->endGroup();
    store->sync();
    return store->status() == QSettings::NoError;
}

void ProfileStore::saveEntry(QMdiSubWindow* window)
{
    auto* widget = static_cast<ServiceWidget*>(window->widget());
    const AbstractService* service = widget->service();
    const AbstractConnection* link = service->modem->connection();
    qCDebug(lcShell) << "Saving " << service->name;
    store->setValue("name", service->name);
    // The connection's own name, so that RS485 and the mock link come back as
    // what they were.
    store->setValue("interface", link->interfaceName());
    store->setValue("address", storedAddress(*link));
    store->setValue("record", widget->isRecording());
    const QRect kept = keptGeometry(window);
    store->setValue("pos", kept.topLeft());
    store->setValue("size", kept.size());
    for (const SubServiceController::Kind* kind : SubServiceController::kinds) {
        const QString key = kind->profileKey;
        // An entry without the window clears what an older save kept at this index.
        if (QMdiSubWindow* sub = (widget->*kind->window)()) {
            const QRect subKept = keptGeometry(sub);
            store->setValue(key, true);
            store->setValue(key + "_pos", subKept.topLeft());
            store->setValue(key + "_size", subKept.size());
        } else {
            store->remove(key);
            store->remove(key + "_pos");
            store->remove(key + "_size");
        }
    }
}

QList<QVariantMap> ProfileStore::entries(const QString& name) const
{
    return Profiles::entries(*store, name);
}

void ProfileStore::remove(const QString& name)
{
    Profiles::remove(*store, name);
}

bool ProfileStore::hasServices(const QString& name) const
{
    store->beginGroup(name);
    const int count = store->beginReadArray("services");
    store->endArray();
    store->endGroup();
    return count > 0;
}

QStringList ProfileStore::names() const
{
    return Profiles::names(*store);
}

QString ProfileStore::addressToOpen(QWidget* parent, const QString& interfaceName, const QString& address)
{
    if (interfaceName != "ssh" || !SshAddress::lacksPassword(address))
        return address;
    bool ok = false;
    const QString title = QCoreApplication::translate("ProfileStore", "SSH password");
    const QString label = QCoreApplication::translate("ProfileStore", "Password for %1:").arg(address);
    const QString password = QInputDialog::getText(parent, title, label, QLineEdit::Password, QString(), &ok);
    if (!ok) {
        qCDebug(lcShell) << "No password given for" << address;
        return QString();
    }
    return SshAddress::withPassword(address, password);
}
