#ifndef SIGNALRECORDER_H
#define SIGNALRECORDER_H

#include <QList>
#include <QMetaMethod>
#include <QObject>
#include <QStringList>
#include <QVariant>

// Records every signal an object declares (not those of its bases) as one
// ordered list of texts such as "localAddressAvailable(7)", so a test can
// compare what was emitted, and in which order, with one list.
class SignalRecorder : public QObject
{
public:
    // Signals named in `ignored` are left out.
    explicit SignalRecorder(QObject* sender, const QStringList& ignored = QStringList())
    {
        const QMetaObject* meta = sender->metaObject();
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() != QMetaMethod::Signal || ignored.contains(QString::fromLatin1(method.name())))
                continue;
            QMetaObject::connect(sender, i, this, QObject::staticMetaObject.methodCount() + recorded.size(),
                                 Qt::DirectConnection);
            recorded.append(method);
        }
    }

    QStringList events;

    // The events whose text starts with one of `names`.
    QStringList only(const QStringList& names) const
    {
        QStringList kept;
        for (const QString& e : events)
            for (const QString& n : names)
                if (e.startsWith(n + '('))
                    kept << e;
        return kept;
    }

    int qt_metacall(QMetaObject::Call call, int id, void** args) override
    {
        id = QObject::qt_metacall(call, id, args);
        if (id < 0 || call != QMetaObject::InvokeMetaMethod)
            return id;
        const QMetaMethod& method = recorded.at(id);
        QStringList texts;
        for (int i = 0; i < method.parameterCount(); ++i)
            texts << text(method.parameterType(i), args[i + 1]);
        events << QString::fromLatin1(method.name()) + '(' + texts.join(',') + ')';
        return -1;
    }

private:
    static QString text(int type, void* arg)
    {
        if (type == qMetaTypeId<QList<int>>()) {
            QStringList numbers;
            for (int n : *static_cast<QList<int>*>(arg))
                numbers << QString::number(n);
            return numbers.join(' ');
        }
        if (type == QMetaType::QStringList)
            return static_cast<QStringList*>(arg)->join('|');
        return QVariant(type, arg).toString();
    }

    QList<QMetaMethod> recorded;
};

#endif
