#include "TrackingPlot.h"

#include "TrackingRecord.h"

#include <qwt_date_scale_draw.h>
#include <qwt_date_scale_engine.h>
#include <qwt_legend.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_text_label.h>

#include <QPen>
#include <QSet>

namespace {
const QColor Palette[] = {
    QColor(31, 119, 180), QColor(214, 39, 40), QColor(44, 160, 44), QColor(255, 127, 14),
    QColor(148, 103, 189), QColor(140, 86, 75), QColor(23, 190, 207), QColor(127, 127, 127),
};
}

TrackingPlot::TrackingPlot(QWidget* parent)
    : QwtPlot(parent)
{
    // Times of day only: the date would double the height of the time axis.
    auto* timeAxis = new QwtDateScaleDraw(Qt::LocalTime);
    timeAxis->setDateFormat(QwtDate::Second, "hh:mm:ss");
    timeAxis->setDateFormat(QwtDate::Minute, "hh:mm");
    timeAxis->setDateFormat(QwtDate::Hour, "hh:mm");
    setAxisScaleDraw(QwtPlot::xBottom, timeAxis);
    setAxisScaleEngine(QwtPlot::xBottom, new QwtDateScaleEngine(Qt::LocalTime));
    // The same room for every value axis, so the time axes of stacked charts
    // line up; the legend goes below the time axis, where it takes no width
    // from the canvas and covers no curve.
    axisScaleDraw(QwtPlot::yLeft)->setMinimumExtent(60);
    setAxisMaxMajor(QwtPlot::yLeft, MaxValueSteps);
    insertLegend(new QwtLegend, QwtPlot::BottomLegend);
    auto* grid = new QwtPlotGrid;
    grid->setMajorPen(QPen(Qt::lightGray, 0, Qt::DotLine));
    grid->attach(this);
    // A plot takes its size hint as its minimum by default; stacked charts
    // may share less room than that.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QSize TrackingPlot::minimumSizeHint() const
{
    return QSize(320, 140);
}

void TrackingPlot::setFigures(const QString& title, const QStringList& charted)
{
    // In the window's own bold type: the toolkit's large title would take
    // the height the curves need.
    QFont bold = font();
    bold.setBold(true);
    titleLabel()->setFont(bold);
    setTitle(title);
    figures = charted;
}

void TrackingPlot::showRecord(const TrackingRecord& record, double fromMs, double toMs)
{
    QSet<QString> shown;
    for (int i = 0; i < record.seriesCount(); ++i) {
        const TrackingRecord::Series& series = record.series(i);
        if (!figures.contains(series.figure))
            continue;
        QwtPlotCurve* c = curve(series.channel, series.figure);
        if (!c)
            c = addCurve(series.channel, series.figure);
        c->setSamples(series.samples.visible(fromMs, toMs, MaxBuckets));
        shown.insert(key(series.channel, series.figure));
    }
    // Curves whose series were cleared go too.
    for (auto it = curves.begin(); it != curves.end();) {
        if (shown.contains(it.key())) {
            ++it;
            continue;
        }
        delete it.value();
        it = curves.erase(it);
    }
    setAxisScale(QwtPlot::xBottom, fromMs, toMs);
    replot();
}

QwtPlotCurve* TrackingPlot::curve(const QString& channel, const QString& figure) const
{
    return curves.value(key(channel, figure));
}

QString TrackingPlot::key(const QString& channel, const QString& figure)
{
    return channel.isEmpty() ? figure : channel + ' ' + figure;
}

QwtPlotCurve* TrackingPlot::addCurve(const QString& channel, const QString& figure)
{
    auto* c = new QwtPlotCurve(key(channel, figure));
    c->setPen(Palette[curves.size() % (sizeof Palette / sizeof Palette[0])], 1.5);
    c->setRenderHint(QwtPlotItem::RenderAntialiased);
    c->attach(this);
    curves.insert(key(channel, figure), c);
    return c;
}

// A low chart gets fewer value labels, or they would be written over one
// another. The canvas changes height with the window and with its legend.
void TrackingPlot::updateLayout()
{
    QwtPlot::updateLayout();
    const int steps = qBound(1, canvas()->height() / (2 * fontMetrics().height()), MaxValueSteps);
    if (steps == axisMaxMajor(QwtPlot::yLeft))
        return;
    setAxisMaxMajor(QwtPlot::yLeft, steps);
    replot();
}
