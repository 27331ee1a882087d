/*
 * Binds a settings key to a line edit: read fills the edit and its completer from the stored list,
 * record moves the edit's current text to the end of that list in memory, and write stores the
 * list again.
 */
#include "HistoryField.h"
#include "PopupClickRelay.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QSettings>

HistoryField::HistoryField(const QString& key)
    : edit(nullptr)
    , key(key)
{
}

void HistoryField::read(QSettings& settings, QLineEdit* edit)
{
    this->edit = edit;
    entries = settings.value(key).toStringList();
    // The most recent entry, which is the last one, is shown.
    if (!entries.isEmpty())
        edit->setText(entries.last());
    auto* completer = new QCompleter(entries, edit);
    edit->setCompleter(completer);
    PopupClickRelay::install(completer->popup());
}

void HistoryField::write(QSettings& settings) const
{
    // An empty list is written only to clear a key that already exists, so no empty key is ever
    // created.
    if (!entries.isEmpty() || settings.contains(key))
        settings.setValue(key, entries);
}

void HistoryField::record()
{
    const QString text = edit->text();
    if (!text.isEmpty()) {
        // Removes an earlier copy so that a repeated connection moves to the end instead of being
        // listed twice.
        entries.removeOne(text);
        entries.append(text);
    }
}
