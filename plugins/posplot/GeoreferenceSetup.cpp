/*
 * Reads and writes a GeoreferenceSetup under the settings store's "georeference" group, one key
 * per field. load starts from a default-constructed setup, and a stored value replaces a default
 * only when it passes its check: numbers must be finite, talkers must be two letters or digits,
 * and the host must parse as an address. Ports work differently: a missing or broken port reads as
 * 0, not as the default. save writes every field back in a form that load reads again.
 */
#include "GeoreferenceSetup.h"

#include <QSettings>

#include <algorithm>

namespace {
const QString Group("georeference");

double number(QSettings& settings, const char* key, double fallback)
{
    bool ok = false;
    const double value = settings.value(key, fallback).toDouble(&ok);
    return ok && qIsFinite(value) ? value : fallback;
}

quint16 port(QSettings& settings, const char* key)
{
    bool ok = false;
    const uint value = settings.value(key, 0).toUInt(&ok);
    // No default is taken here: a value above 65535, or one that is no unsigned number, reads as
    // 0. For example, 70000 gives 0.
    return ok && value <= 65535 ? quint16(value) : 0;
}

// Two letters or digits, as NMEA talkers are.
QByteArray talker(QSettings& settings, const char* key, const QByteArray& fallback)
{
    // Upper-cased before the check, so a stored "gp" is taken as "GP". The fallback is returned as
    // it is.
    const QByteArray value = settings.value(key, fallback).toByteArray().toUpper();
    const bool good = value.size() == 2 && std::all_of(value.begin(), value.end(), [](char c) {
                          return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
                      });
    return good ? value : fallback;
}
} // namespace

GeoreferenceSetup GeoreferenceSetup::load(QSettings& settings)
{
    GeoreferenceSetup setup;
    GeoreferenceSettings& t = setup.transform;
    NmeaOutputSettings& o = setup.output;
    // Every key below lands under "georeference/" until endGroup.
    settings.beginGroup(Group);
    t.leverForward = number(settings, "leverForward", t.leverForward);
    t.leverStarboard = number(settings, "leverStarboard", t.leverStarboard);
    t.leverDown = number(settings, "leverDown", t.leverDown);
    t.antennaHeight = number(settings, "antennaHeight", t.antennaHeight);
    t.mountYaw = number(settings, "mountYaw", t.mountYaw);
    t.mountPitch = number(settings, "mountPitch", t.mountPitch);
    t.mountRoll = number(settings, "mountRoll", t.mountRoll);
    t.useAttitude = settings.value("useAttitude", t.useAttitude).toBool();
    // Read as a number, then clamped to 100..600000 ms. For example, 50 becomes 100 and 900000
    // becomes 600000.
    t.staleMs = qBound(100, int(number(settings, "staleMs", t.staleMs)), 600000);
    o.talker = talker(settings, "talker", o.talker);
    o.sendVessel = settings.value("sendVessel", o.sendVessel).toBool();
    o.vesselTalker = talker(settings, "vesselTalker", o.vesselTalker);
    o.udpPort = port(settings, "udpPort");
    // A missing key gives empty text, which makes a null address, so the default host stays.
    const QHostAddress host(settings.value("udpHost").toString());
    if (!host.isNull())
        o.udpHost = host;
    o.tcpPort = port(settings, "tcpPort");
    o.allInterfaces = settings.value("allInterfaces", o.allInterfaces).toBool();
    settings.endGroup();
    return setup;
}

void GeoreferenceSetup::save(QSettings& settings) const
{
    const GeoreferenceSettings& t = transform;
    const NmeaOutputSettings& o = output;
    settings.beginGroup(Group);
    settings.setValue("leverForward", t.leverForward);
    settings.setValue("leverStarboard", t.leverStarboard);
    settings.setValue("leverDown", t.leverDown);
    settings.setValue("antennaHeight", t.antennaHeight);
    settings.setValue("mountYaw", t.mountYaw);
    settings.setValue("mountPitch", t.mountPitch);
    settings.setValue("mountRoll", t.mountRoll);
    settings.setValue("useAttitude", t.useAttitude);
    settings.setValue("staleMs", t.staleMs);
    // Stored as text so that load's toByteArray gets the two characters back.
    settings.setValue("talker", QString::fromLatin1(o.talker));
    settings.setValue("sendVessel", o.sendVessel);
    settings.setValue("vesselTalker", QString::fromLatin1(o.vesselTalker));
    settings.setValue("udpPort", o.udpPort);
    // A null host is written as empty text, which load treats as absent.
    settings.setValue("udpHost", o.udpHost.toString());
    settings.setValue("tcpPort", o.tcpPort);
    settings.setValue("allInterfaces", o.allInterfaces);
    settings.endGroup();
}
