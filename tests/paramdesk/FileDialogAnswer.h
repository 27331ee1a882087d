#ifndef FILEDIALOGANSWER_H
#define FILEDIALOGANSWER_H

#include <QFileDialog>
#include <QStringList>
#include <QTimer>

// Answers the next file dialog that opens as a modal window, as a user
// would: picks `path`, or cancels when it is empty. Records what the dialog
// offered.
class FileDialogAnswer : public QObject
{
    Q_OBJECT

public:
    explicit FileDialogAnswer(const QString& path);

    bool answered = false;
    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
    QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
    QString directory;
    QStringList preselected;
    QStringList nameFilters;
    QString defaultSuffix;

private:
    void look();

    QString path;
    QTimer timer;
};

#endif
