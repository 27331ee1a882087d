#include "FileDialogAnswer.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>

FileDialogAnswer::FileDialogAnswer(const QString& path)
    : path(path)
{
    connect(&timer, &QTimer::timeout, this, &FileDialogAnswer::look);
    timer.start(10);
}

void FileDialogAnswer::look()
{
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog)
        return;
    timer.stop();
    answered = true;
    acceptMode = dialog->acceptMode();
    fileMode = dialog->fileMode();
    directory = dialog->directory().absolutePath();
    preselected = dialog->selectedFiles();
    nameFilters = dialog->nameFilters();
    defaultSuffix = dialog->defaultSuffix();
    if (path.isEmpty()) {
        dialog->reject();
        return;
    }
    // Typed as a user types it: selectFile() leaves a focused name field alone.
    auto* nameField = dialog->findChild<QLineEdit*>("fileNameEdit");
    if (!nameField) {
        qWarning("the file dialog has no name field");
        dialog->reject();
        return;
    }
    // A file the dialog preselected (the last one used) would win over the typed name.
    if (auto* files = dialog->findChild<QAbstractItemView*>("listView"))
        files->selectionModel()->clearSelection();
    nameField->setText(path);
    // done() rather than accept(): the toolkit's own questions (overwrite?,
    // not found) would open further modal boxes that nobody answers here.
    static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
}
