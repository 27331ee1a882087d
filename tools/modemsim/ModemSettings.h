#ifndef MODEMSETTINGS_H
#define MODEMSETTINGS_H

#include <QMap>
#include <QString>
#include <QStringList>

class QSettings;

// The settings of one simulated modem, by command key, each with its range.
class ModemSettings
{
public:
    enum Result {
        Accepted,
        UnknownKey,
        WrongFormat,
        OutOfRange,
    };

    ModemSettings(int localAddress, int remoteAddress);

    bool contains(const QString& key) const;
    QString value(const QString& key) const;
    int number(const QString& key) const;
    Result set(const QString& key, const QString& text);
    // Every key, in the order of a settings listing.
    QStringList keys() const;

    void save(QSettings& store) const;
    // Takes what the store holds for known keys, as far as it is valid.
    void load(QSettings& store);

private:
    QMap<QString, int> values;
    QStringList order;
};

#endif
