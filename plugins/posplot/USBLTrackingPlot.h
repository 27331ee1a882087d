#ifndef USBLTRACKINGPLOT_H
#define USBLTRACKINGPLOT_H

#include <QElapsedTimer>
#include <QPen>
#include <QTimer>
#include <QVector>

#include <qwt_plot.h>

class QwtPlotCurve;

// Positions of the remote modem, two of the three coordinates against each
// other. Fixes are kept up to a limit, beyond which the older ones are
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

    explicit USBLTrackingPlot(QWidget* parent = nullptr);

    static bool isPlottable(double x, double y, double z);

    void addPoint(double x, double y, double z);
    void addCustomPoint(double x, double y, double z);
    int fixCount() const;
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

signals:
    void scaleChanged();

private slots:
    void movedSlot(int dx, int dy);

public slots:
    void setAutoScale(bool on);
    void clear();
    void setAxises(const QString& pair);

private:
    enum { Coordinates = 3 };

    void showCurves();
    void replotNow();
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
    bool stale;
    QTimer replotTimer;
    QElapsedTimer sinceReplot;
};

#endif
