#ifndef USBLTRACKINGPLOT_H
#define USBLTRACKINGPLOT_H

#include <QPen>
#include <QVector>

#include <qwt_plot.h>

class QwtPlotCurve;

// Positions of the remote modem, two of the three coordinates against each
// other. Every fix is kept; only the latest `history` are drawn, so drawing
// costs the same however long the track has grown.
class USBLTrackingPlot : public QwtPlot
{
    Q_OBJECT

public:
    explicit USBLTrackingPlot(QWidget* parent = nullptr);

    void addPoint(double x, double y, double z);
    void addCustomPoint(double x, double y, double z);
    void redraw();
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
};

#endif
