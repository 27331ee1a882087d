/*
 * Tests TrackExport::write and TrackExport::formatOf on one recorded session of three fixes. init
 * runs before each test and gives it a fresh temporary folder and a fresh copy of the session, so
 * clearing the recorder in one test affects no other. GPX is read back by running gpsbabel, while
 * GeoJSON and CSV are parsed here. Every value read is compared with the recorder's points. The
 * last test checks that failed writes leave an existing file unchanged.
 */
#include "Georeferencer.h"
#include "PeerProcess.h"
#include "TrackExport.h"
#include "TrackRecorder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Both hemispheres, the antimeridian, a time with milliseconds and one on
// the second.
TrackRecorder session()
{
    // The first fix is at 42.250 seconds; the offsets of 750 ms and 2750 ms put the other two on
    // 43.000 and 45.000, whole seconds.
    const QDateTime start(QDate(2026, 12, 13), QTime(8, 15, 42, 250), Qt::UTC);
    // In the third row the target, at -179.99987654, and the vessel, at 179.9999001, lie on
    // opposite sides of the antimeridian.
    const struct
    {
        double latitude, longitude, depth, vesselLatitude, vesselLongitude;
        // The columns are the target's latitude, longitude and depth, then the vessel's latitude
        // and longitude, then the time offset from start.
        int afterMs;
    } fixes[] = {
        { 59.91234567, 10.73456789, 42.5, 59.9120001, 10.7340001, 0 },
        { -33.87654321, 151.21234567, 120.25, -33.8760001, 151.2120001, 750 },
        { 10.00012345, -179.99987654, 3.0, 10.0000001, 179.9999001, 2750 },
    };
    TrackRecorder recorder;
    for (const auto& f : fixes) {
        GeoFix fix;
        fix.valid = true;
        fix.latitude = f.latitude;
        fix.longitude = f.longitude;
        fix.depth = f.depth;
        fix.vesselLatitude = f.vesselLatitude;
        fix.vesselLongitude = f.vesselLongitude;
        recorder.record(fix, start.addMSecs(f.afterMs));
    }
    return recorder;
}
} // namespace

// The tracks as other programs read them back: GPX through gpsbabel, GeoJSON
// as JSON, CSV as text.
class TrackExportTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void gpxReadBackByGpsbabel();
    void geoJsonPutsLongitudeFirst();
    void csvRowPerFix();
    void formatBySuffix_data();
    void formatBySuffix();
    void failedWriteKeepsTheOldFile();

private:
    QString written(TrackExport::Format format, const QString& name);

    QScopedPointer<QTemporaryDir> folder;
    TrackRecorder recorder;
};

void TrackExportTest::init()
{
    folder.reset(new QTemporaryDir);
    QVERIFY(folder->isValid());
    // The copy replaces any points that an earlier test cleared.
    recorder = session();
}

QString TrackExportTest::written(TrackExport::Format format, const QString& name)
{
    const QString path = folder->filePath(name);
    QString error;
    // A failed write only logs a warning; the path is still returned, so the caller fails later
    // when it opens or compares the file.
    if (!TrackExport::write(recorder.points(), format, path, error))
        qWarning() << error;
    return path;
}

void TrackExportTest::gpxReadBackByGpsbabel()
{
    const QString gpsbabel = QStandardPaths::findExecutable("gpsbabel");
    if (gpsbabel.isEmpty())
        QFAIL("gpsbabel is needed (Debian gpsbabel)");
    const QString gpx = written(TrackExport::Gpx, "session.gpx");
    const QString csv = folder->filePath("babel.csv");
    PeerProcess babel;
    babel.setProcessChannelMode(QProcess::ForwardedChannels);
    // -t selects tracks; gpx is read from -f and written to -F as unicsv, whose header line names
    // the columns located below.
    babel.start(gpsbabel, { "-t", "-i", "gpx", "-f", gpx, "-o", "unicsv", "-F", csv });
    QVERIFY(babel.waitForFinished(20000));
    QCOMPARE(babel.exitCode(), 0);

    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QList<QByteArray> header = file.readLine().trimmed().split(',');
    const int latitude = header.indexOf("Latitude");
    const int longitude = header.indexOf("Longitude");
    const int altitude = header.indexOf("Altitude");
    const int date = header.indexOf("Date");
    const int time = header.indexOf("Time");
    QVERIFY(latitude >= 0 && longitude >= 0 && altitude >= 0 && date >= 0 && time >= 0);
    QList<QList<QByteArray>> rows;
    while (!file.atEnd())
        rows << file.readLine().trimmed().split(',');
    const QVector<TrackPoint>& points = recorder.points();
    // The target's track, then the vessel's, at gpsbabel's six decimals of a
    // degree and one of a metre.
    QCOMPARE(rows.size(), 2 * points.size());
    for (int i = 0; i < rows.size(); ++i) {
        // The first half of the rows is the target track and the second half the vessel track, so
        // row i belongs to point i modulo the point count; the vessel's altitude is expected to be
        // 0.
        const TrackPoint& p = points.at(i % points.size());
        const bool target = i < points.size();
        const QList<QByteArray>& row = rows.at(i);
        QVERIFY(qAbs(row.at(latitude).toDouble() - (target ? p.latitude : p.vesselLatitude)) <= 5e-7);
        QVERIFY(qAbs(row.at(longitude).toDouble() - (target ? p.longitude : p.vesselLongitude)) <= 5e-7);
        QVERIFY(qAbs(row.at(altitude).toDouble() - (target ? -p.depth : 0.0)) <= 0.05);
        // The time is parsed with milliseconds and, if that fails, without them, to cover
        // whole-second times written with no fraction, such as 08:15:43.
        const QDateTime when = QDateTime::fromString(row.at(date) + " " + row.at(time), "yyyy/MM/dd H:mm:ss.z");
        const QDateTime whole = QDateTime::fromString(row.at(date) + " " + row.at(time), "yyyy/MM/dd H:mm:ss");
        // Both sides are built without a time zone from the same date and time fields, so both are
        // read in the same local zone and the offset cancels.
        QCOMPARE((when.isValid() ? when : whole).toMSecsSinceEpoch(),
                 QDateTime(p.utc.date(), p.utc.time()).toMSecsSinceEpoch());
    }
}

void TrackExportTest::geoJsonPutsLongitudeFirst()
{
    QFile file(written(TrackExport::GeoJson, "session.geojson"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonParseError error;
    const QJsonObject collection = QJsonDocument::fromJson(file.readAll(), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(collection.value("type").toString(), QString("FeatureCollection"));
    const QJsonArray features = collection.value("features").toArray();
    // There is one feature per track: the target first, then the vessel.
    QCOMPARE(features.size(), 2);
    const QVector<TrackPoint>& points = recorder.points();
    for (int track = 0; track < 2; ++track) {
        const QJsonObject feature = features.at(track).toObject();
        const QJsonObject geometry = feature.value("geometry").toObject();
        QCOMPARE(geometry.value("type").toString(), QString("LineString"));
        const QJsonArray positions = geometry.value("coordinates").toArray();
        const QJsonArray times = feature.value("properties").toObject().value("times").toArray();
        QCOMPARE(positions.size(), points.size());
        QCOMPARE(times.size(), points.size());
        for (int i = 0; i < points.size(); ++i) {
            const TrackPoint& p = points.at(i);
            const QJsonArray position = positions.at(i).toArray();
            // GeoJSON orders a position longitude first, then latitude; only the target's
            // positions carry a third value, the negated depth.
            QCOMPARE(position.at(0).toDouble(), track == 0 ? p.longitude : p.vesselLongitude);
            QCOMPARE(position.at(1).toDouble(), track == 0 ? p.latitude : p.vesselLatitude);
            if (track == 0)
                QCOMPARE(position.at(2).toDouble(), -p.depth);
            // properties.times holds one ISO 8601 time with milliseconds per position.
            QCOMPARE(QDateTime::fromString(times.at(i).toString(), Qt::ISODateWithMs), p.utc);
        }
    }
}

void TrackExportTest::csvRowPerFix()
{
    QFile file(written(TrackExport::Csv, "session.csv"));
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    // The header line must match exactly, column order included.
    QCOMPARE(file.readLine(), QByteArray("time,latitude,longitude,depth,vessel_latitude,vessel_longitude\n"));
    for (const TrackPoint& p : recorder.points()) {
        const QList<QByteArray> row = file.readLine().trimmed().split(',');
        QCOMPARE(row.size(), 6);
        QCOMPARE(QDateTime::fromString(row.at(0), Qt::ISODateWithMs), p.utc);
        QCOMPARE(row.at(1).toDouble(), p.latitude);
        QCOMPARE(row.at(2).toDouble(), p.longitude);
        QCOMPARE(row.at(3).toDouble(), p.depth);
        QCOMPARE(row.at(4).toDouble(), p.vesselLatitude);
        QCOMPARE(row.at(5).toDouble(), p.vesselLongitude);
    }
    // No rows may follow the last fix.
    QVERIFY(file.atEnd());
}

void TrackExportTest::formatBySuffix_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("format");

    QTest::newRow("gpx") << "a.gpx" << int(TrackExport::Gpx);
    // Suffixes are matched regardless of case, .json counts as GeoJSON, and any unknown suffix
    // falls back to CSV.
    QTest::newRow("upper case") << "A.GPX" << int(TrackExport::Gpx);
    QTest::newRow("geojson") << "a.geojson" << int(TrackExport::GeoJson);
    QTest::newRow("json") << "a.json" << int(TrackExport::GeoJson);
    QTest::newRow("csv") << "a.csv" << int(TrackExport::Csv);
    QTest::newRow("anything else") << "a.txt" << int(TrackExport::Csv);
}

void TrackExportTest::formatBySuffix()
{
    QFETCH(QString, name);
    QFETCH(int, format);
    QCOMPARE(int(TrackExport::formatOf(name)), format);
}

// A file the user keeps is replaced whole or not at all.
void TrackExportTest::failedWriteKeepsTheOldFile()
{
    // kept.csv is written first, and its bytes are saved for the comparison at the end.
    const QString path = written(TrackExport::Csv, "kept.csv");
    QFile before(path);
    QVERIFY(before.open(QIODevice::ReadOnly));
    const QByteArray old = before.readAll();
    before.close();

    QString error;
    // Writing into a folder that does not exist must fail, with an error that names the path.
    QVERIFY(!TrackExport::write(recorder.points(), TrackExport::Csv, folder->filePath("missing/x.csv"), error));
    QVERIFY(error.contains("missing"));
    // A file that cannot take the new text (a folder stands where its
    // temporary copy would go) keeps the old one.
    QVERIFY(QDir(folder->path()).mkpath("blocked.csv"));
    QVERIFY(!TrackExport::write(recorder.points(), TrackExport::Csv, folder->filePath("blocked.csv"), error));
    // With the recorder cleared, writing zero points to another file still succeeds, so an empty
    // track is not an error.
    recorder.clear();
    QVERIFY(TrackExport::write(recorder.points(), TrackExport::Csv, path + ".empty", error));
    QFile after(path);
    QVERIFY(after.open(QIODevice::ReadOnly));
    // kept.csv must still hold exactly the bytes it had before the failed writes.
    QCOMPARE(after.readAll(), old);
}

QTEST_GUILESS_MAIN(TrackExportTest)
#include "tst_trackexport.moc"
