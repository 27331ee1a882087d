/*
 * Turns a session's recorded points into the text of a GPX, GeoJSON or CSV file and saves it.
 * write picks one of three private builders by the format, which formatOf can derive from the file
 * suffix. The GPX and GeoJSON builders each emit the same points twice, once as the target's track
 * and once as the vessel's. Shared helpers fix the number formats for all three.
 */
#include "TrackExport.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {
// Eight decimals of a degree: about a millimetre.
constexpr int DegreeDecimals = 8;
// Two decimals of a metre: a depth of 35.127 is written as 35.13.
constexpr int MetreDecimals = 2;

QByteArray degrees(double value)
{
    return QByteArray::number(value, 'f', DegreeDecimals);
}

QByteArray metres(double value)
{
    return QByteArray::number(value, 'f', MetreDecimals);
}

// TrackRecorder::record converts each time to UTC, so this text carries milliseconds and a
// trailing Z.
QByteArray isoTime(const QDateTime& utc)
{
    return utc.toString(Qt::ISODateWithMs).toLatin1();
}

// The target sits below the surface, the vessel on it; heights count up.
QByteArray gpxTrack(const QVector<TrackPoint>& points, const char* name, bool target)
{
    QByteArray text = QByteArray("  <trk>\n    <name>") + name + "</name>\n    <trkseg>\n";
    for (const TrackPoint& p : points) {
        // The elevation is the negated depth for the target, so 35 m deep becomes -35.00, and
        // always 0 for the vessel.
        text += "      <trkpt lat=\"" + degrees(target ? p.latitude : p.vesselLatitude) + "\" lon=\""
            + degrees(target ? p.longitude : p.vesselLongitude) + "\"><ele>" + metres(target ? -p.depth : 0)
            + "</ele><time>" + isoTime(p.utc) + "</time></trkpt>\n";
    }
    return text + "    </trkseg>\n  </trk>\n";
}

// A line of two or more positions; a single fix is a point.
QJsonObject geoJsonTrack(const QVector<TrackPoint>& points, const char* name, bool target)
{
    QJsonArray positions;
    QJsonArray times;
    for (const TrackPoint& p : points) {
        // GeoJSON puts longitude first.
        positions.append(target ? QJsonArray { p.longitude, p.latitude, -p.depth }
                                : QJsonArray { p.vesselLongitude, p.vesselLatitude });
        times.append(QString::fromLatin1(isoTime(p.utc)));
    }
    // A single point becomes a Point whose coordinates are that one position, not an array of
    // positions.
    const bool line = positions.size() > 1;
    const QJsonObject geometry { { "type", line ? "LineString" : "Point" },
                                 { "coordinates", line ? QJsonValue(positions) : positions.at(0) } };
    return QJsonObject { { "type", "Feature" },
                         { "geometry", geometry },
                         { "properties", QJsonObject { { "name", name }, { "times", times } } } };
}
} // namespace

TrackExport::Format TrackExport::formatOf(const QString& path)
{
    // Lower-casing lets "track.GPX" match; a path with no suffix falls to Csv.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == "gpx")
        return Gpx;
    if (suffix == "geojson" || suffix == "json")
        return GeoJson;
    return Csv;
}

bool TrackExport::write(const QVector<TrackPoint>& points, Format format, const QString& path, QString& error)
{
    QByteArray text;
    switch (format) {
    case Gpx:
        text = gpx(points);
        break;
    case GeoJson:
        text = geoJson(points);
        break;
    case Csv:
        text = csv(points);
        break;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any earlier file intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        error = tr("Can't write \"%1\": %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

QByteArray TrackExport::gpx(const QVector<TrackPoint>& points)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<gpx version=\"1.1\" creator=\"oxadesk\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
        + gpxTrack(points, "Target", true) + gpxTrack(points, "Vessel", false) + "</gpx>\n";
}

QByteArray TrackExport::geoJson(const QVector<TrackPoint>& points)
{
    QJsonArray features;
    // An empty session yields an empty collection; the guard keeps geoJsonTrack from taking the
    // first position of an empty list.
    if (!points.isEmpty())
        features = { geoJsonTrack(points, "Target", true), geoJsonTrack(points, "Vessel", false) };
    return QJsonDocument(QJsonObject { { "type", "FeatureCollection" }, { "features", features } }).toJson();
}

QByteArray TrackExport::csv(const QVector<TrackPoint>& points)
{
    QByteArray text = "time,latitude,longitude,depth,vessel_latitude,vessel_longitude\n";
    for (const TrackPoint& p : points) {
        // Depth stays positive here, unlike the GPX and GeoJSON elevations.
        text += isoTime(p.utc) + ',' + degrees(p.latitude) + ',' + degrees(p.longitude) + ',' + metres(p.depth) + ','
            + degrees(p.vesselLatitude) + ',' + degrees(p.vesselLongitude) + '\n';
    }
    return text;
}
