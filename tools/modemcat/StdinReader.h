#ifndef STDINREADER_H
#define STDINREADER_H

#include <QByteArray>
#include <QObject>

class QSocketNotifier;

// Reads standard input as it comes, in chunks, without blocking the event
// loop; can be paused while the reader has no room for more.
class StdinReader : public QObject
{
    Q_OBJECT

public:
    explicit StdinReader(QObject* parent = nullptr);

    void setPaused(bool paused);

signals:
    void dataAvailable(QByteArray data);
    void ended();

private slots:
    void readSlot();

private:
    QSocketNotifier* notifier;
    bool atEnd;
};

#endif
