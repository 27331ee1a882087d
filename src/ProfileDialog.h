#ifndef PROFILEDIALOG_H
#define PROFILEDIALOG_H

#include <QDialog>
#include <QString>
#include <memory>

class QListWidgetItem;
class QSettings;

namespace Ui {
class ProfileDialog;
}

// The profile manager: names a profile to save, or picks one to load or
// delete. It deletes profiles itself; saving and loading are the main
// window's, which reads profileName() and action() once it is accepted.
class ProfileDialog : public QDialog
{
    Q_OBJECT

public:
    ProfileDialog(QSettings* settings, QWidget* parent);
    ~ProfileDialog() override;

    QString profileName() const;
    // "save" or "load".
    QString action() const;

public slots:
    void profileTextChanged();
    void profileSelected(QListWidgetItem* item);
    void saveProfile();
    void loadProfile();
    void loadProfile(QListWidgetItem* item);
    void deleteProfile();

private:
    void currentProfileChanged(QListWidgetItem* item);
    void disableLoadAndDelete();
    bool confirm(const QString& question);
    void choose(const QString& name, const char* action);

    std::unique_ptr<Ui::ProfileDialog> ui;
    QSettings* settings;
    QString m_profileName;
    QString m_action;
};

#endif
