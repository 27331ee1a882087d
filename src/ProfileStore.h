#ifndef PROFILESTORE_H
#define PROFILESTORE_H

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class QMdiSubWindow;
class QSettings;
class QWidget;

// The settings store of the main window: its own geometry, and the profiles
// that keep which services were open where.
class ProfileStore
{
public:
    ProfileStore();
    ~ProfileStore();
    ProfileStore(const ProfileStore&) = delete;
    ProfileStore& operator=(const ProfileStore&) = delete;

    QSettings* settings() const;

    // "pos" and "size" from the store, kept on the screen.
    void restoreGeometry(QWidget* window) const;
    void saveGeometry(const QWidget* window);

    // Every main service among `windows` whose address can be kept, with its
    // sub-service windows, as profile `name`.
    // False when the store could not be written.
    bool save(const QString& name, const QList<QMdiSubWindow*>& windows);
    QList<QVariantMap> entries(const QString& name) const;
    void remove(const QString& name);
    bool hasServices(const QString& name) const;
    QStringList names() const;

    // The address to open for a profile entry: an SSH address saved without
    // its password gets one from the user. Null when the user declines.
    static QString addressToOpen(QWidget* parent, const QString& interfaceName, const QString& address);

private:
    void saveEntry(QMdiSubWindow* window);

    QSettings* store;
};

#endif
