#ifndef EVENTPRINTER_H
#define EVENTPRINTER_H

#include <QByteArray>
#include <QList>
#include <QMetaMethod>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTextStream>

// Prints every signal that an object declares itself, one line each: the
// signal's name, then its arguments separated by blanks (lists joined with
// ","). Like a signal spy, it connects to the signals by index and takes the
// calls in qt_metacall, so it needs no slot per signal.
class EventPrinter : public QObject
{
public:
    EventPrinter(QObject* source, const QSet<QByteArray>& skipped, QTextStream& out, QObject* parent = nullptr);

    int qt_metacall(QMetaObject::Call call, int id, void** arguments) override;

    static QString format(int type, const void* value);

private:
    void print(const QMetaMethod& signal, void** arguments);

    QList<QMetaMethod> printed;
    QTextStream& out;
};

#endif
