#ifndef RETRIER_H
#define RETRIER_H

#include <QObject>
#include <QTimer>

class AbstractConnection;

// Opens a connection again one second after each failure or loss, as a
// service does with its link.
class Retrier : public QObject
{
public:
    explicit Retrier(AbstractConnection& connection);

    // Opens now; later attempts follow by themselves.
    void start();
    int attempts() const { return m_attempts; }

private:
    void attempt();

    AbstractConnection& connection;
    QTimer again;
    int m_attempts = 0;
};

#endif
