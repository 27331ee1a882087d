#ifndef GEOTRACKPLOT_H
#define GEOTRACKPLOT_H

#include "LocalTangentPlane.h"

#include <QVector>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>

#include <memory>

struct GeoFix;
class ReplotPacer;

// The georeferenced fixes north up: the vessel's track and the target's, in
// metres east and north of where the vessel was at the first fix, one metre
// as long on both axes. Only the latest `history` fixes are drawn.
class GeoTrackPlot : public QwtPlot
{
    Q_OBJECT

public:
    explicit GeoTrackPlot(QWidget* parent = nullptr);
    ~GeoTrackPlot() override;

    void addFix(const GeoFix& fix);
    int fixCount() const;
    // Where the newest target and vessel positions lie in the plot, metres east and north.
    QPointF newestTarget() const;
    QPointF newestVessel() const;
    void setHistory(int n);
    void redraw();
    // Like redraw(), but drawn at most every MinReplotIntervalMs.
    void redrawSoon();

public slots:
    void clear();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitEqualScale();
    void showCurves();
    void replotNow();
    void show(QwtPlotCurve*& curve, const QPen& pen, QwtPlotCurve::CurveStyle style, const QVector<double>& east,
              const QVector<double>& north, int first, int count);

    std::unique_ptr<LocalTangentPlane> origin;
    QVector<double> targetEast;
    QVector<double> targetNorth;
    QVector<double> vesselEast;
    QVector<double> vesselNorth;
    int history;
    QwtPlotCurve* targetCurve;
    QwtPlotCurve* newestCurve;
    QwtPlotCurve* vesselCurve;
    ReplotPacer* pacer;
};

#endif
