#ifndef PSEUDOTERMINAL_H
#define PSEUDOTERMINAL_H

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

// The master side of a pseudo-terminal: a host opens the slave path as a
// serial port. The slave is kept open here as well, so that a host closing
// and reopening it does not hang the line up.
class PseudoTerminal : public QObject
{
    Q_OBJECT

public:
    explicit PseudoTerminal(QObject* parent);
    ~PseudoTerminal() override;

    bool open();
    QString path() const;
    void write(const QByteArray& bytes);

signals:
    void received(QByteArray bytes);

private slots:
    void readSlot();
    void writeSlot();

private:
    int master;
    int slave;
    QString slavePath;
    QSocketNotifier* readNotifier;
    QSocketNotifier* writeNotifier;
    QByteArray pending; // what the line did not take yet
};

#endif
