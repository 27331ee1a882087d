/*
 * The button's checked state drives a LinkRecorder. Checking it creates one with the current
 * options, and unchecking deletes it. When the recorder stops on its own, it unchecks the button
 * itself. The QPointer becomes null once the recorder is deleted, so every check reads as "not
 * recording" afterwards.
 */
#include "RecordingSwitch.h"

#include "LinkRecorder.h"
#include "RecordingSettings.h"
#include "RecordingSettingsDialog.h"
#include "ShellLog.h"

#include <QDir>
#include <QMenu>

RecordingSwitch::RecordingSwitch(AbstractConnection* link, QWidget* parent)
    : QToolButton(parent)
    , link(link)
{
    setObjectName("recordToolButton");
    setCheckable(true);
    setIcon(QIcon(":/record.png"));
    setToolTip(tr("Record the link's traffic both ways to a file"));
    setPopupMode(QToolButton::MenuButtonPopup);
    auto* menu = new QMenu(this);
    menu->addAction(tr("Recording folder and file size..."), this, &RecordingSwitch::editSettings);
    setMenu(menu);
    connect(this, &QToolButton::toggled, this, &RecordingSwitch::switchTo);
    // Set after the toggled connection, so a run started with --record begins recording as the
    // window is built.
    setChecked(RecordingSettings::everyLinkRecords());
}

RecordingSwitch::~RecordingSwitch()
{
    delete recorder;
}

bool RecordingSwitch::isRecording() const
{
    return recorder && recorder->isRecording();
}

void RecordingSwitch::switchTo(bool on)
{
    if (!on) {
        if (recorder && recorder->isRecording())
            emit message(tr("Recording ended"));
        // Deleting through the QPointer also clears it, so the next check creates a fresh recorder
        // with the options of that moment.
        delete recorder;
        return;
    }
    // Already recording: a second check must not start another recorder on the same link.
    if (recorder)
        return;
    recorder = new LinkRecorder(link, RecordingSettings::recorderOptions());
    connect(recorder, &LinkRecorder::fileStarted, this, &RecordingSwitch::fileStarted);
    connect(recorder, &LinkRecorder::stopped, this, &RecordingSwitch::recorderStopped);
    // A link that is up has its file already.
    if (recorder->currentFile().isEmpty())
        emit message(tr("Recording from the next time the link opens"));
    else
        fileStarted(recorder->currentFile());
}

void RecordingSwitch::fileStarted(const QString& path)
{
    emit message(tr("Recording to %1").arg(QDir::toNativeSeparators(path)));
}

void RecordingSwitch::recorderStopped(const QString& reason)
{
    qCWarning(lcShell).noquote() << reason;
    // The recorder is in the middle of telling us: it goes once it is done.
    recorder->deleteLater();
    // Cleared before unchecking, so the switchTo(false) that unchecking causes finds no recorder
    // and does not also report "Recording ended".
    recorder = nullptr;
    setChecked(false);
    emit message(reason);
}

void RecordingSwitch::editSettings()
{
    RecordingSettingsDialog dialog(this);
    dialog.exec();
}
