#ifndef VIRTUALDISPLAY_H
#define VIRTUALDISPLAY_H

#include "PeerProcess.h"

#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>

// An X server of the test's own (Xvfb on a display it picks itself) and the
// keyboard of a user in front of it (xdotool).
class VirtualDisplay
{
public:
    ~VirtualDisplay();

    // Returns what went wrong, empty on success. `screen` is the size of the
    // server's one screen in pixels.
    QString start(const QSize& screen = QSize(1280, 800));
    // ":N", for DISPLAY.
    QString name() const;
    // The environment a program needs to show its windows here.
    QProcessEnvironment environment() const;

    // The first top-level window titled `title` once it is there; empty when
    // none comes within ten seconds.
    QString windowOf(const QString& title);
    // Focuses `window` and presses `keys` (xdotool's key names).
    bool press(const QString& window, const QString& keys);

    // A program of the system's path; a warning names it when it is missing.
    static QString tool(const QString& name);
    // Ends `p` with SIGTERM, or SIGKILL when it does not end.
    static void stop(QProcess& p);

private:
    bool xdotool(const QStringList& args, QString* output = nullptr);

    PeerProcess server;
    QString display;
};

#endif
