#ifndef KEPTLINK_H
#define KEPTLINK_H

#include <QObject>
#include <QStringList>
#include <QTimer>

class Modem;

// One modem of a headless station, kept open: reopened a second after
// every failure or loss, and asked the given back escape sequences every
// second while it is in data mode (nobody else polls it here).
class KeptLink : public QObject
{
    Q_OBJECT

public:
    KeptLink(const QStringList& polledQueries, QObject* parent = nullptr);
    ~KeptLink() override;

    // False with `error` set when the interface name is unknown.
    bool start(const QString& interfaceName, const QString& address, QString& error);
    Modem* modem() const;

private:
    void openSlot();
    void linkLostSlot();
    void dataModeSlot();
    void commandModeSlot();
    void pollSlot();

    const QStringList queries;
    Modem* m_modem = nullptr;
    QTimer retryTimer;
    QTimer pollTimer;
};

#endif
