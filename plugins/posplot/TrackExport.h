#ifndef TRACKEXPORT_H
#define TRACKEXPORT_H

#include "TrackRecorder.h"

#include <QCoreApplication>
#include <QString>

// A session's tracks written for other programs: GPX and GeoJSON (the target
// and the vessel as two tracks, each point with its time) or CSV (one row per
// fix). A file is replaced only once it is written whole.
class TrackExport
{
    Q_DECLARE_TR_FUNCTIONS(TrackExport)

public:
    enum Format { Gpx, GeoJson, Csv };

    // The format a file name asks for by its suffix; Csv for any other.
    static Format formatOf(const QString& path);
    // False with the reason in `error` when the file could not be written.
    static bool write(const QVector<TrackPoint>& points, Format format, const QString& path, QString& error);

private:
    static QByteArray gpx(const QVector<TrackPoint>& points);
    static QByteArray geoJson(const QVector<TrackPoint>& points);
    static QByteArray csv(const QVector<TrackPoint>& points);
};

#endif
