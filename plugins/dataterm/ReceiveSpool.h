#ifndef RECEIVESPOOL_H
#define RECEIVESPOOL_H

#include <QByteArray>
#include <QString>
#include <QTemporaryFile>

// Every received byte, in a temporary file, so that "Save received data"
// writes the whole stream byte for byte while the view keeps only its tail.
class ReceiveSpool
{
public:
    ReceiveSpool();

    // False when the bytes could not be kept; errorString() says why. From
    // then on the spool is incomplete: it takes nothing more and cannot be
    // saved until cleared.
    bool append(const QByteArray& bytes);
    bool isComplete() const;
    // Writes everything kept so far to `path`, replacing the file as a whole
    // only once it is complete.
    bool saveTo(const QString& path);
    void clear();
    qint64 size() const;
    QString errorString() const;

private:
    QTemporaryFile file;
    QString error;
    bool gap;
};

#endif
