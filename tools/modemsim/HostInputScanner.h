#ifndef HOSTINPUTSCANNER_H
#define HOSTINPUTSCANNER_H

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

// Splits what a host sends to a modem into stuffed user data, back escape
// sequences and the guarded escape (data mode), or command lines (command
// mode). Input may be split anywhere.
class HostInputScanner : public QObject
{
    Q_OBJECT

public:
    HostInputScanner(int guardMs, QObject* parent);

    void setCommandMode(bool on);
    // Forgets a partial line or escape, as for a new host.
    void reset();

    // A line longer than this is dropped: a host that never ends its line
    // must not make the modem hold an unbounded amount of text.
    static constexpr int MaxLineSize = 4096;

public slots:
    void feed(const QByteArray& bytes);

signals:
    void userData(QByteArray stuffed);
    void backEscSeq(QString command);
    void escape();
    void commandLine(QString line);

private slots:
    void guardTimeoutSlot();

private:
    enum State {
        Data,
        Prefix, // "+++A" seen, skipping "T"
        Line,
    };

    void scanData(char byte);
    void scanLine(char byte);
    void endLine();
    void flushData();
    static bool isLineEnd(char byte);

    QTimer guardTimer;
    State state;
    bool commandMode;
    int plusRun; // "+" bytes held back until the next byte shows what they are
    QByteArray data;
    QByteArray line;
    bool lineTooLong;
};

#endif
