/*
 * Prints each signal that a source declares itself, without a slot per signal. The constructor
 * connects every such signal, except the skipped names, to a slot index just past QObject's own
 * methods. qt_metacall maps that index back to the stored QMetaMethod, and print formats the raw
 * argument pointers by their meta types.
 */
#include "EventPrinter.h"

#include <QStringList>
#include <QVariant>

EventPrinter::EventPrinter(QObject* source, const QSet<QByteArray>& skipped, QTextStream& out, QObject* parent)
    : QObject(parent)
    , out(out)
{
    qRegisterMetaType<QList<int>>();
    const QMetaObject* meta = source->metaObject();
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() != QMetaMethod::Signal || skipped.contains(method.name()))
            continue;
        // The n-th successfully connected signal gets index n past QObject's methods, matching its
        // position in printed. A failed connect adds nothing, and the next signal reuses that
        // index.
        const int slot = QObject::staticMetaObject.methodCount() + printed.size();
        if (QMetaObject::connect(source, i, this, slot, Qt::DirectConnection))
            printed << method;
    }
}

int EventPrinter::qt_metacall(QMetaObject::Call call, int id, void** arguments)
{
    // QObject handles its own method ids first and returns the id relative to this class, or a
    // negative value once handled.
    id = QObject::qt_metacall(call, id, arguments);
    if (id < 0 || call != QMetaObject::InvokeMetaMethod)
        return id;
    if (id < printed.size())
        print(printed.at(id), arguments);
    return -1;
}

void EventPrinter::print(const QMetaMethod& signal, void** arguments)
{
    QStringList fields { QString::fromLatin1(signal.name()) };
    for (int i = 0; i < signal.parameterCount(); ++i)
        fields << format(signal.parameterType(i), arguments[i + 1]);
    out << fields.join(' ') << '\n';
    out.flush();
}

QString EventPrinter::format(int type, const void* value)
{
    const QVariant variant(type, value);
    if (type == qMetaTypeId<QList<int>>()) {
        QStringList numbers;
        for (const int number : variant.value<QList<int>>())
            numbers << QString::number(number);
        return numbers.join(',');
    }
    switch (type) {
    case QMetaType::Double:
        return QString::number(variant.toDouble());
    case QMetaType::Bool:
        return variant.toBool() ? "true" : "false";
    case QMetaType::QStringList:
        return variant.toStringList().join(',');
    default:
        return variant.toString();
    }
}
