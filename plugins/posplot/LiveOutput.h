#ifndef LIVEOUTPUT_H
#define LIVEOUTPUT_H

#include <QHostAddress>
#include <QObject>

class QTcpServer;
class QTcpSocket;

// The fixes as text lines for other programs: every connected client gets
// every line. What clients send is read and thrown away, and a client that
// does not take its lines is dropped, so no peer can make the program grow.
class LiveOutput : public QObject
{
    Q_OBJECT

public:
    static constexpr quint16 Port = 9800;
    static constexpr int MaxClients = 16;
    // Lines waiting for one client beyond this mean it stopped reading.
    static constexpr qint64 MaxBacklogBytes = 256 * 1024;

    explicit LiveOutput(QObject* parent = nullptr);

    // The address to listen on from the settings store ("liveOutput/address"):
    // loopback unless the user opened it to the network.
    static QHostAddress configuredAddress();

    bool listen(const QHostAddress& address, quint16 port = Port);
    bool isListening() const;
    QString errorString() const;
    int clientCount() const;
    void writeLine(const QByteArray& line);

private slots:
    void newConnectionSlot();

private:
    void drop(QTcpSocket* client, const char* why);

    QTcpServer* server;
    QList<QTcpSocket*> clients;
};

#endif
