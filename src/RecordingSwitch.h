#ifndef RECORDINGSWITCH_H
#define RECORDINGSWITCH_H

#include <QPointer>
#include <QToolButton>

class AbstractConnection;
class LinkRecorder;

// The service window's record button: while it is down the link's traffic
// is recorded; its menu leads to the folder and file size. A recording that
// stops on its own (a full disk) releases the button and says why.
class RecordingSwitch : public QToolButton
{
    Q_OBJECT

public:
    RecordingSwitch(AbstractConnection* link, QWidget* parent = nullptr);
    ~RecordingSwitch() override;

    bool isRecording() const;

signals:
    // What the user should read on the status line.
    void message(const QString& text);

private:
    void switchTo(bool on);
    void fileStarted(const QString& path);
    void recorderStopped(const QString& reason);
    void editSettings();

    AbstractConnection* link;
    QPointer<LinkRecorder> recorder;
};

#endif
