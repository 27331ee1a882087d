/*
 * Keeps one modem's integer settings by short command key, checked against a fixed table of ranges
 * and initial values. The constructor takes both the values and the listing order from the table,
 * then puts the node's addresses into AL and AR. set() checks each change against the table.
 * save() writes every key to a QSettings store, and load() reads them back through set(), so a
 * stored value that is malformed or out of range is ignored.
 */
#include "ModemSettings.h"

#include <QSettings>

namespace {

// One table row: the key, its inclusive range and its initial value.
struct Parameter
{
    const char* key;
    int minimum;
    int maximum;
    int initial;
};

// Address-like defaults are filled in per node; -1 marks them.
constexpr Parameter Parameters[] = {
    { "L", 0, 3, 0 },           // source level
    { "G", 0, 1, 0 },           // gain
    { "C", 0, 3, 0 },           // carrier waveform
    { "AR", 0, 15, -1 },        // remote address
    { "AL", 0, 15, -1 },        // local address
    { "ZC", 1, 31, 10 },        // cluster size
    { "ZP", 50, 1000, 200 },    // packet time, ms
    { "RC", 1, 50, 3 },         // retrain count
    { "RT", 500, 12000, 1000 }, // retrain timeout, ms
    { "ZL", 16, 65535, 1024 },  // transmit buffer size, bytes
    { "M", 0, 2, 1 },           // operation regime
    { "ZI", 0, 3600, 120 },     // idle timeout, s
    { "ZH", 0, 3600, 20 },      // hold timeout, s
    { "CA", 1300, 1700, 1500 }, // sound speed, m/s
};

const Parameter* find(const QString& key)
{
    for (const Parameter& parameter : Parameters) {
        if (key == QLatin1String(parameter.key))
            return &parameter;
    }
    // An unknown key gives null, which set() reports as UnknownKey.
    return nullptr;
}

} // namespace

ModemSettings::ModemSettings(int localAddress, int remoteAddress)
{
    for (const Parameter& parameter : Parameters) {
        const QString key(parameter.key);
        order << key;
        values[key] = parameter.initial;
    }
    // These replace the -1 placeholders. The addresses are stored as given, without the range
    // check that set() applies.
    values["AL"] = localAddress;
    values["AR"] = remoteAddress;
}

bool ModemSettings::contains(const QString& key) const
{
    return values.contains(key);
}

QString ModemSettings::value(const QString& key) const
{
    return QString::number(number(key));
}

int ModemSettings::number(const QString& key) const
{
    // An unknown key reads as 0, QMap's default.
    return values.value(key);
}

ModemSettings::Result ModemSettings::set(const QString& key, const QString& text)
{
    const Parameter* parameter = find(key);
    if (!parameter)
        return UnknownKey;
    bool ok = false;
    const int number = text.toInt(&ok);
    // Text such as "12abc" fails the conversion. On every failure the old value stays.
    if (!ok)
        return WrongFormat;
    // The bounds are inclusive: ZP accepts "50" and rejects "49" as OutOfRange.
    if (number < parameter->minimum || number > parameter->maximum)
        return OutOfRange;
    values[key] = number;
    return Accepted;
}

QStringList ModemSettings::keys() const
{
    return order;
}

void ModemSettings::save(QSettings& store) const
{
    for (const QString& key : order)
        store.setValue(key, values.value(key));
}

void ModemSettings::load(QSettings& store)
{
    for (const QString& key : order) {
        // A rejected stored value leaves the current value in place; the result of set() is not
        // checked.
        if (store.contains(key))
            set(key, store.value(key).toString());
    }
}
