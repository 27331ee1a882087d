#ifndef TRACKINGPLOT_H
#define TRACKINGPLOT_H

#include <qwt_plot.h>

#include <QMap>
#include <QStringList>

class QwtPlotCurve;
class TrackingRecord;

// A strip chart over time of some figures of a record, one curve per channel
// word and figure. It draws at most 2 * MaxBuckets points per curve whatever
// the time span holds (see SampleSeries::visible).
class TrackingPlot : public QwtPlot
{
    Q_OBJECT

public:
    static constexpr int MaxBuckets = 500;
    static constexpr int MaxValueSteps = 4;

    explicit TrackingPlot(QWidget* parent = nullptr);

    void setFigures(const QString& title, const QStringList& figures);
    // Shows the samples of [fromMs, toMs] of the figures it charts.
    void showRecord(const TrackingRecord& record, double fromMs, double toMs);

    // Fixed, so that the tick labels of some time span cannot widen the
    // window for good (a sub-window grows to its content's minimum, and
    // never shrinks back by itself).
    QSize minimumSizeHint() const override;

    // The curve of a channel word and figure, or null.
    QwtPlotCurve* curve(const QString& channel, const QString& figure) const;

    void updateLayout() override;

private:
    static QString key(const QString& channel, const QString& figure);
    QwtPlotCurve* addCurve(const QString& channel, const QString& figure);

    QStringList figures;
    QMap<QString, QwtPlotCurve*> curves;
};

#endif
