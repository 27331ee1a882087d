#ifndef USBLTRACKINGPLOT_H
#define USBLTRACKINGPLOT_H

#include <QPen>
#include <QVector>

#include <qwt_plot.h>

class QwtPlotCurve;
class QwtPlotMarker;
class RangeRings;
class ReplotPacer;

// Positions of the remote modem, two of the three coordinates against each
// other, around the own modem's mark at the origin, with the points the user
// placed. Fixes are kept up to a limit, beyond which the older ones are
// thinned out; only the latest `history` are drawn, so drawing costs the
// same however long the track has grown.
class USBLTrackingPlot : public QwtPlot
{
    Q_OBJECT

public:
    // Beyond this many kept fixes every second one of the older part goes,
    // so the far past stays as a sparser track and the memory stays bounded.
    static constexpr int MaxKeptFixes = 100000;
    // The newest fixes are never thinned: the longest history offered.
    static constexpr int UnthinnedFixes = 10000;
    // No USBL reaches this far: a coordinate beyond it (or not finite) is a
    // corrupt answer and would make the axes unusable.
    static constexpr double MaxCoordinate = 1e7;
    // The least time between two pictures of a stream of fixes.
    static constexpr int MinReplotIntervalMs = 250;
    // The user's points: a colour of their own, bright on light and dark canvases.
    static constexpr QRgb PointColour = 0xffe0409a;

    explicit USBLTrackingPlot(QWidget* parent = nullptr);

    static bool isPlottable(double x, double y, double z);

    void addPoint(double x, double y, double z);
    void addCustomPoint(double x, double y, double z);
    int fixCount() const;
    // The label the user sees by point i (from 0).
    QString pointLabel(int i) const;
    void redraw();
    // Like redraw(), but drawn at most every MinReplotIntervalMs: for fixes
    // that may come faster than anyone can look at them.
    void redrawSoon();
    // The newest fix greyed out: it is not current (the link is down).
    void setStale(bool stale);
    void setHistory(int n);
    void setAxisNames(const QString& x, const QString& y, const QString& z);
    QString thirdAxisName() const;
    // The coordinate (0 x, 1 y, 2 z) that neither axis shows.
    int thirdAxis() const;
    // Whether the horizontal plane is shown, where range rings mean something.
    bool showsHorizontalPlane() const;

signals:
    void scaleChanged();

private slots:
    void movedSlot(int dx, int dy);

public slots:
    void setAutoScale(bool on);
    // Fixes and the user's points.
    void clear();
    // The track only; the user's points stay.
    void clearFixes();
    void clearPoints();
    void setAxises(const QString& pair);
    // One metre the same length on both axes.
    void setEqualScale(bool on);
    void setRangeRings(bool on);

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum { Coordinates = 3 };

    void showCurves();
    void replotNow();
    void applyPalette();
    void fitEqualScale();
    QRectF shownData() const;
    void labelPoints();
    void thinOldFixes();
    bool chooseAxis(const QString& name, int axis, int& shown);
    void showSeries(QwtPlotCurve*& curve, const QPen& pen, const QVector<double>& horizontal,
                    const QVector<double>& vertical, int first, int count);

    int history;
    QString axisNames[Coordinates];
    int shownH;
    int shownV;
    QVector<double> fixes[Coordinates];
    QVector<double> customs[Coordinates];
    const QVector<double> frameX;
    const QVector<double> frameY;
    QwtPlotCurve* historyCurve;
    QwtPlotCurve* newestCurve;
    QwtPlotCurve* customCurve;
    QwtPlotCurve* frameCurve;
    QwtPlotCurve* ownCurve;
    const QVector<double> origin;
    QList<QwtPlotMarker*> pointLabels;
    RangeRings* rings;
    bool ringsOn;
    bool autoScale;
    bool equalScale;
    bool stale;
    ReplotPacer* pacer;
};

#endif
