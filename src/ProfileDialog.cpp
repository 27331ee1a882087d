/*
 * Keeps the profile manager's buttons in step with what the operator is doing. Typing a name
 * enables Save; picking a list entry, by mouse or keyboard, enables Load, Save and Delete, and the
 * default button follows whichever was done last. Saving and loading do no work here: they record
 * the name and "save" or "load", then accept, and the caller reads both afterwards. Deleting is
 * done at once through Profiles::remove, and the entry leaves the list with it. A name is checked
 * by Profiles::refusal before the dialog accepts it.
 */
#include "ProfileDialog.h"
#include "Profiles.h"
#include "ui_ProfileDialog.h"

#include <QMessageBox>
#include <QSettings>

ProfileDialog::ProfileDialog(QSettings* settings, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::ProfileDialog)
    , settings(settings)
{
    ui->setupUi(this);
    // Profiles::names leaves out the store's own groups, so none of them can be loaded or deleted
    // from this list.
    ui->profileListWidget->addItems(Profiles::names(*settings));
    connect(ui->profileLineEdit, &QLineEdit::textChanged, this, &ProfileDialog::profileTextChanged);
    connect(ui->profileListWidget, &QListWidget::itemClicked, this, &ProfileDialog::profileSelected);
    // A profile chosen with the keyboard counts as one chosen with the mouse.
    connect(ui->profileListWidget, &QListWidget::currentItemChanged, this, &ProfileDialog::currentProfileChanged);
    connect(ui->profileListWidget, &QListWidget::itemDoubleClicked, this,
            qOverload<QListWidgetItem*>(&ProfileDialog::loadProfile));
    connect(ui->savePushButton, &QPushButton::clicked, this, &ProfileDialog::saveProfile);
    connect(ui->loadPushButton, &QPushButton::clicked, this, qOverload<>(&ProfileDialog::loadProfile));
    connect(ui->deletePushButton, &QPushButton::clicked, this, &ProfileDialog::deleteProfile);
    connect(ui->pushButton, &QPushButton::clicked, this, &ProfileDialog::reject);
}

ProfileDialog::~ProfileDialog() = default;

QString ProfileDialog::profileName() const
{
    return m_profileName;
}

QString ProfileDialog::action() const
{
    return m_action;
}

void ProfileDialog::profileTextChanged()
{
    m_profileName = ui->profileLineEdit->text();
    // Save depends on the typed text alone, whether or not a list entry is current.
    ui->savePushButton->setEnabled(!m_profileName.isEmpty());
    // Enter does what the operator is at: a name typed is to be saved.
    if (!m_profileName.isEmpty())
        ui->savePushButton->setDefault(true);
}

void ProfileDialog::profileSelected(QListWidgetItem*)
{
    ui->loadPushButton->setEnabled(true);
    ui->savePushButton->setEnabled(true);
    ui->deletePushButton->setEnabled(true);
    // ... and a profile picked from the list is to be loaded.
    ui->loadPushButton->setDefault(true);
}

void ProfileDialog::currentProfileChanged(QListWidgetItem* item)
{
    if (item)
        profileSelected(item);
    else
        disableLoadAndDelete();
}

void ProfileDialog::disableLoadAndDelete()
{
    ui->loadPushButton->setEnabled(false);
    ui->deletePushButton->setEnabled(false);
    // Save stays usable while a name is typed, because saveProfile takes the typed name before any
    // list entry.
    ui->savePushButton->setEnabled(!ui->profileLineEdit->text().isEmpty());
}

void ProfileDialog::saveProfile()
{
    QString name = ui->profileLineEdit->text();
    // The typed name wins. With "dive" typed and "survey" current, "dive" is saved. With the field
    // empty and "survey" current, "survey" is saved again.
    if (name.isEmpty() && ui->profileListWidget->currentItem())
        name = ui->profileListWidget->currentItem()->text();
    if (name.isEmpty())
        return;
    // The name becomes a group of the settings store: one that makes a nested
    // group or meets the store's own keys would lose the profile or the store.
    const QString refusal = Profiles::refusal(name);
    if (!refusal.isEmpty()) {
        QMessageBox::warning(this, windowTitle(), refusal);
        return;
    }
    m_profileName = name;
    m_action = "save";
    // A name that is already a group asks first. Answering No returns with the dialog still open,
    // so the operator can choose another name.
    if (settings->childGroups().contains(name) && !confirm(tr("Are you sure you want to overwrite this profile?")))
        return;
    accept();
}

void ProfileDialog::loadProfile()
{
    if (QListWidgetItem* item = ui->profileListWidget->currentItem())
        choose(item->text(), "load");
}

void ProfileDialog::loadProfile(QListWidgetItem* item)
{
    choose(item->text(), "load");
}

void ProfileDialog::deleteProfile()
{
    QListWidgetItem* item = ui->profileListWidget->currentItem();
    if (item && confirm(tr("Are you sure you want to delete this profile?"))) {
        Profiles::remove(*settings, item->text());
        // Deleting the item also takes it out of the list widget.
        delete item;
    }
    // Nothing is left current afterwards, whether the delete happened or was declined. Load and
    // Delete are then off until another entry is picked.
    ui->profileListWidget->clearSelection();
    ui->profileListWidget->setCurrentItem(nullptr);
    disableLoadAndDelete();
}

bool ProfileDialog::confirm(const QString& question)
{
    // Yes is the default answer, so Enter confirms.
    return QMessageBox::question(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
           == QMessageBox::Yes;
}

void ProfileDialog::choose(const QString& name, const char* action)
{
    m_profileName = name;
    m_action = action;
    accept();
}
