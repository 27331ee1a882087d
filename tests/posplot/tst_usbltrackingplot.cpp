/*
 * Tests USBLTrackingPlot by reading back the Qwt curves it holds. The curves are told apart by pen
 * colour: blue for the drawn history, red for the newest fix, the palette's text colour (black by
 * default) for the origin mark, and transparent for the frame of an empty plot. Each test builds a
 * fresh plot, feeds fixes through addPoint, mostly followed by redraw, and checks curves, axis
 * titles, ranges and ring radii. The last test goes through the USBLTracking window, where a wheel
 * turn or a drag on the canvas must clear the Autoscale box.
 */
#include "MessageLog.h"
#include "QuietLog.h"
#include "RangeRings.h"
#include "USBLTracking.h"
#include "USBLTrackingPlot.h"

#include <QCheckBox>
#include <QTemporaryDir>
#include <QtTest>

#include <qwt_plot_curve.h>
#include <qwt_scale_div.h>

// The plot on its own (offscreen): what it draws of the fixes it keeps, its
// axes, and how zooming and panning reach the service's "Autoscale".
class UsblTrackingPlotTest : public QObject
{
    Q_OBJECT

private:
    // The curves are told apart by their pens.
    static QVector<QPointF> dots(const USBLTrackingPlot& plot, const QColor& colour)
    {
        // Samples of every curve with that pen are joined in item order, so two curves of one
        // colour would read as one list.
        QVector<QPointF> points;
        for (QwtPlotItem* item : plot.itemList(QwtPlotItem::Rtti_PlotCurve)) {
            auto* curve = static_cast<QwtPlotCurve*>(item);
            if (curve->pen().color() != colour)
                continue;
            for (size_t i = 0; i < curve->dataSize(); ++i)
                points << curve->sample(i);
        }
        return points;
    }

    // A curve counts even when it holds no samples; only its pen is looked at.
    static bool hasCurve(const USBLTrackingPlot& plot, const QColor& colour)
    {
        for (QwtPlotItem* item : plot.itemList(QwtPlotItem::Rtti_PlotCurve)) {
            if (static_cast<QwtPlotCurve*>(item)->pen().color() == colour)
                return true;
        }
        return false;
    }

    // Autoscaling rounds the data's range out to whole steps.
    static bool spansFrame(const USBLTrackingPlot& plot, int axis)
    {
        const QPair<double, double> shown = range(plot, axis);
        // Accepts a lower bound from -60 to -50 and an upper bound from 50 to 60, for example
        // -50..50 or -55..55.
        return shown.first <= -50 && shown.first >= -60 && shown.second >= 50 && shown.second <= 60;
    }

    static QPair<double, double> range(const USBLTrackingPlot& plot, int axis)
    {
        const QwtScaleDiv& div = plot.axisScaleDiv(axis);
        return { div.lowerBound(), div.upperBound() };
    }

    // Metres per pixel on an axis as the canvas shows it now.
    static double metresPerPixel(const USBLTrackingPlot& plot, int axis)
    {
        const QPair<double, double> shown = range(plot, axis);
        const QRect pixels = plot.canvas()->contentsRect();
        // The bottom axis is divided by the canvas width, any other axis by its height: 0..700
        // over 700 pixels gives one metre per pixel.
        return (shown.second - shown.first) / (axis == QwtPlot::xBottom ? pixels.width() : pixels.height());
    }

    static QwtPlotItem* rings(const USBLTrackingPlot& plot)
    {
        const QwtPlotItemList items = plot.itemList(QwtPlotItem::Rtti_PlotUserItem);
        // Exactly one user item is expected; none or several give nullptr, so QVERIFY(rings(plot))
        // also checks the count.
        return items.size() == 1 ? items.first() : nullptr;
    }

    // Fix i is (i, -i, 100 + i).
    static void addFixes(USBLTrackingPlot& plot, int count)
    {
        // Each fix is redrawn at once, so each one is the newest in turn. A count of 0 adds
        // nothing and never redraws.
        for (int i = 1; i <= count; ++i) {
            plot.addPoint(i, -i, 100 + i);
            plot.redraw();
        }
    }

private slots:
    void drawsTheLatestFixes_data()
    {
        QTest::addColumn<int>("history");
        QTest::addColumn<int>("fixes");
        QTest::addColumn<int>("firstDrawn");
        QTest::addColumn<QString>("offsetMessage");

        // 60 fixes with history 50: fixes 11 to 59 are blue and 60 is red, which makes 50 drawn;
        // the 10 before them are skipped and logged once as offset=10.
        QTest::newRow("history 50, 60 fixes: 11 to 60") << 50 << 60 << 11 << "offset=10";
        QTest::newRow("history 50, 3 fixes: all") << 50 << 3 << 1 << "";
        QTest::newRow("history 5, 5 fixes: all, no offset") << 5 << 5 << 1 << "";
        QTest::newRow("history off, 3 fixes: the newest alone") << 0 << 3 << 3 << "";
        // History -1 draws like 0: only the newest fix, red, with no blue points.
        QTest::newRow("negative history counts as off") << -1 << 4 << 4 << "";
    }

    void drawsTheLatestFixes()
    {
        QFETCH(int, history);
        QFETCH(int, fixes);
        QFETCH(int, firstDrawn);
        QFETCH(QString, offsetMessage);

        USBLTrackingPlot plot;
        plot.setHistory(history);
        // All fixes but the last go in before the log is made; the log check then concerns only
        // the last fix and its redraw.
        addFixes(plot, fixes - 1);
        MessageLog log;
        plot.addPoint(fixes, -fixes, 100 + fixes);
        plot.redraw();

        QVector<QPointF> blue;
        // When firstDrawn equals fixes, the expected blue list is empty; dots also returns empty
        // when no blue curve exists.
        for (int i = firstDrawn; i < fixes; ++i)
            blue << QPointF(i, -i);
        QCOMPARE(dots(plot, Qt::blue), blue);
        QCOMPARE(dots(plot, Qt::red), QVector<QPointF> { QPointF(fixes, -fixes) });
        if (offsetMessage.isEmpty())
            QVERIFY(!log.containsPart("offset="));
        else
            QCOMPARE(log.count(offsetMessage), 1);
    }

    void historyOffWithoutFixesDrawsNothing()
    {
        USBLTrackingPlot plot;
        plot.redraw();
        // With no setHistory call and no fix, neither the history curve nor the newest-fix curve
        // exists.
        QVERIFY(!hasCurve(plot, Qt::blue));
        QVERIFY(!hasCurve(plot, Qt::red));
    }

    void emptyPlotSpansTheFrameThenFollowsTheFixes()
    {
        USBLTrackingPlot plot;
        plot.redraw();
        // An empty plot keeps a transparent curve, so autoscaling still spans the frame on both
        // axes.
        QVERIFY(hasCurve(plot, QColor(Qt::transparent)));
        for (int axis : { QwtPlot::xBottom, QwtPlot::yLeft })
            QVERIFY(spansFrame(plot, axis));

        plot.setHistory(50);
        plot.addPoint(300, 400, 0);
        plot.addPoint(310, 420, 0);
        plot.redraw();
        QVERIFY(!hasCurve(plot, QColor(Qt::transparent)));
        const auto bottom = range(plot, QwtPlot::xBottom);
        const auto left = range(plot, QwtPlot::yLeft);
        // The own modem's mark at the origin stays in sight, not on the edge.
        QVERIFY2(bottom.first < 0 && bottom.first >= -50 && bottom.second >= 310 && bottom.second <= 400,
                 qPrintable(QString("%1..%2").arg(bottom.first).arg(bottom.second)));
        QVERIFY2(left.first < 0 && left.first >= -100 && left.second >= 420 && left.second <= 500,
                 qPrintable(QString("%1..%2").arg(left.first).arg(left.second)));
    }

    void axisPairs_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("pair");
        QTest::addColumn<QString>("bottomTitle");
        QTest::addColumn<QString>("leftTitle");
        QTest::addColumn<QString>("third");
        // The fix (1, 2, 3) seen on the chosen pair; the third name is the one left out.
        QTest::addColumn<QPointF>("newest"); // of the fix (1, 2, 3)

        const QStringList device { "X", "Y", "Z" };
        const QStringList compensated { "West<->East", "South<->North", "Altitude" };
        QTest::newRow("X Y") << device << "X Y" << "X, m" << "Y, m" << "Z" << QPointF(1, 2);
        QTest::newRow("X Z") << device << "X Z" << "X, m" << "Z, m" << "Y" << QPointF(1, 3);
        QTest::newRow("Y Z") << device << "Y Z" << "Y, m" << "Z, m" << "X" << QPointF(2, 3);
        // Q matches no name, so the left axis stays Y; only the bottom becomes Z, leaving X as the
        // third, and the newest point is (3, 2).
        QTest::newRow("unknown vertical keeps the previous")
            << device << "Z Q" << "Z, m" << "Y, m" << "X" << QPointF(3, 2);
        QTest::newRow("compensated, west-east altitude")
            << compensated << "West<->East Altitude" << "West<->East, m" << "Altitude, m" << "South<->North"
            << QPointF(1, 3);
        // After setAxisNames, the old names X and Z match nothing, so the first two new names stay
        // on the axes.
        QTest::newRow("old names after a change of names")
            << compensated << "X Z" << "West<->East, m" << "South<->North, m" << "Altitude" << QPointF(1, 2);
    }

    void axisPairs()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, pair);
        QFETCH(QString, bottomTitle);
        QFETCH(QString, leftTitle);
        QFETCH(QString, third);
        QFETCH(QPointF, newest);

        USBLTrackingPlot plot;
        plot.setAxisNames(names.at(0), names.at(1), names.at(2));
        plot.addPoint(1, 2, 3);
        // No redraw follows; the red dot checked below must already come from addPoint or
        // setAxises.
        plot.setAxises(pair);

        QCOMPARE(plot.axisTitle(QwtPlot::xBottom).text(), bottomTitle);
        QCOMPARE(plot.axisTitle(QwtPlot::yLeft).text(), leftTitle);
        QCOMPARE(plot.thirdAxisName(), third);
        QCOMPARE(dots(plot, Qt::red), QVector<QPointF> { newest });
    }

    void autoscaleOffFreezesTheRange_data()
    {
        QTest::addColumn<int>("fixes");
        QTest::newRow("no fix: the frame") << 0;
        QTest::newRow("with fixes: what is shown") << 3;
    }

    void autoscaleOffFreezesTheRange()
    {
        QFETCH(int, fixes);

        USBLTrackingPlot plot;
        plot.setHistory(50);
        addFixes(plot, fixes);
        auto bottom = range(plot, QwtPlot::xBottom);
        auto left = range(plot, QwtPlot::yLeft);
        // With no fix, addFixes never redrew, so the expected frozen range is the ±50 frame rather
        // than what the axes report now.
        if (fixes == 0)
            bottom = left = qMakePair(-50.0, 50.0);

        plot.setAutoScale(false);
        // The far fix lies well outside both ranges; with autoscale off, neither range may move.
        plot.addPoint(1000, -1000, 0);
        plot.redraw();
        QCOMPARE(range(plot, QwtPlot::xBottom), bottom);
        QCOMPARE(range(plot, QwtPlot::yLeft), left);

        // No redraw follows, so turning autoscale back on must rescale by itself to reach 1000.
        plot.setAutoScale(true);
        QVERIFY(range(plot, QwtPlot::xBottom).second >= 1000);
    }

    // A long watch keeps a bounded number of fixes: the older part is
    // thinned to every second fix, the newest ones (the longest history
    // offered) stay as they came.
    void keptFixesAreBoundedOldestThinned()
    {
        QuietLog quiet("oxa.posplot");
        USBLTrackingPlot plot;
        plot.setHistory(USBLTrackingPlot::UnthinnedFixes);
        // For example, with MaxKeptFixes 10 and UnthinnedFixes 4, 11 fixes (0 to 10) go in. old is
        // 6, and the kept fixes are 0, 2, 4 and then 6 to 10, so 3 + 4 + 1 = 8.
        const int total = USBLTrackingPlot::MaxKeptFixes + 1;
        for (int i = 0; i < total; ++i)
            plot.addPoint(i, 0, 0);
        plot.redraw();

        const int old = USBLTrackingPlot::MaxKeptFixes - USBLTrackingPlot::UnthinnedFixes;
        QCOMPARE(plot.fixCount(), old / 2 + USBLTrackingPlot::UnthinnedFixes + 1);
        const QVector<QPointF> history = dots(plot, Qt::blue);
        const QVector<QPointF> newest = dots(plot, Qt::red);
        QCOMPARE(newest, QVector<QPointF> { QPointF(total - 1, 0) });
        // History UnthinnedFixes draws that many fixes: one fewer in blue, plus the newest in red.
        // In the example above, 7, 8 and 9 are blue and 10 is red.
        QCOMPARE(history.size(), USBLTrackingPlot::UnthinnedFixes - 1);
        for (int i = 0; i < history.size(); ++i)
            QCOMPARE(history.at(i).x(), double(total - USBLTrackingPlot::UnthinnedFixes + i));

        // Drawn in full: the thinned part is every second fix, oldest first.
        plot.setHistory(total);
        const QVector<QPointF> all = dots(plot, Qt::blue);
        QCOMPARE(all.at(0).x(), 0.0);
        QCOMPARE(all.at(1).x(), 2.0);
        // In the example above, all[2] is 4 (old - 2) and all[3] is 6 (old): the thinned part ends
        // and the unthinned part begins.
        QCOMPARE(all.at(old / 2 - 1).x(), double(old - 2));
        QCOMPARE(all.at(old / 2).x(), double(old));

        // Thinning has to go on as fixes keep arriving, up to three times the cap, and not happen
        // only once.
        for (int i = total; i < 3 * USBLTrackingPlot::MaxKeptFixes; ++i)
            plot.addPoint(i, 0, 0);
        QVERIFY(plot.fixCount() <= USBLTrackingPlot::MaxKeptFixes);
    }

    void clearLeavesTheOriginAlone()
    {
        USBLTrackingPlot plot;
        plot.setHistory(50);
        addFixes(plot, 5);
        plot.addCustomPoint(7, 8, 9);
        plot.clear();

        // clear removes the fixes but keeps the origin mark, and the transparent frame curve comes
        // back.
        QCOMPARE(dots(plot, Qt::black), QVector<QPointF> { QPointF(0, 0) });
        QVERIFY(!hasCurve(plot, Qt::blue));
        QVERIFY(!hasCurve(plot, Qt::red));
        QVERIFY(hasCurve(plot, QColor(Qt::transparent)));

        plot.addPoint(1, 1, 1);
        plot.redraw();
        // After clear, the next fix is drawn as the newest at once, with nothing in blue.
        QCOMPARE(dots(plot, Qt::red), QVector<QPointF> { QPointF(1, 1) });
    }

    // Under a dark palette (or style sheet) the canvas and the own modem's mark
    // take its colours: a fixed white canvas or black mark would glare or vanish.
    void coloursFollowThePalette()
    {
        USBLTrackingPlot plot;
        plot.redraw();
        QPalette dark = plot.palette();
        dark.setColor(QPalette::Base, QColor(30, 30, 35));
        dark.setColor(QPalette::Text, QColor(230, 230, 230));
        plot.setPalette(dark);
        plot.addCustomPoint(5, 5, 0);
        plot.redraw();

        QCOMPARE(plot.canvasBackground().color(), QColor(30, 30, 35));
        // The origin mark is drawn in the palette's Text colour and the canvas in Base; a custom
        // point keeps PointColour and gets the label P1.
        QCOMPARE(dots(plot, QColor(230, 230, 230)), QVector<QPointF> { QPointF(0, 0) });
        QCOMPARE(dots(plot, QColor(USBLTrackingPlot::PointColour)), QVector<QPointF> { QPointF(5, 5) });
        QCOMPARE(plot.pointLabel(0), QString("P1"));
    }

    void equalScale_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("autoscale");
        // Wide and tall windows pull equal scaling in opposite directions; the frozen row checks
        // that it also works with autoscale off.
        QTest::newRow("wide window, autoscaled") << QSize(700, 350) << true;
        QTest::newRow("tall window, autoscaled") << QSize(350, 700) << true;
        QTest::newRow("wide window, range frozen") << QSize(700, 350) << false;
    }

    // One metre is as long across as up; what was in sight stays in sight,
    // also after the window changed its shape.
    void equalScale()
    {
        QFETCH(QSize, size);
        QFETCH(bool, autoscale);
        USBLTrackingPlot plot;
        plot.resize(size);
        plot.show();
        // The window must be exposed, because metresPerPixel divides by the canvas's real pixel
        // size.
        QVERIFY(QTest::qWaitForWindowExposed(&plot));
        plot.setHistory(50);
        plot.addPoint(100, 10, 0);
        plot.addPoint(300, 30, 0);
        plot.redraw();
        plot.setAutoScale(autoscale);
        plot.setEqualScale(true);

        // Metres per pixel must agree within 1% on both axes, and both fixes must stay inside the
        // ranges.
        QVERIFY(qAbs(metresPerPixel(plot, QwtPlot::xBottom) / metresPerPixel(plot, QwtPlot::yLeft) - 1) < 0.01);
        QVERIFY(range(plot, QwtPlot::xBottom).second >= 300 && range(plot, QwtPlot::yLeft).first <= 10);

        plot.resize(size.transposed());
        // QTRY waits while the resize and the rescaling that follows it pass through the event
        // loop.
        QTRY_VERIFY(qAbs(metresPerPixel(plot, QwtPlot::xBottom) / metresPerPixel(plot, QwtPlot::yLeft) - 1) < 0.01);

        plot.setEqualScale(false);
        // Turning equal scale off hands both axes back to Qwt autoscaling when autoscale was on.
        if (autoscale)
            QVERIFY(plot.axisAutoScale(QwtPlot::xBottom) && plot.axisAutoScale(QwtPlot::yLeft));
    }

    void rangeRingRadii_data()
    {
        QTest::addColumn<QList<double>>("ticks");
        QTest::addColumn<double>("farthest");
        QTest::addColumn<QVector<double>>("radii");
        QTest::newRow("one per step to the farthest corner")
            << QList<double> { -100, -50, 0, 50, 100 } << 160.0 << QVector<double> { 50, 100, 150 };
        QVector<double> capped;
        for (int k = 1; k <= RangeRings::MaxRings; ++k)
            capped << k;
        // A step of 1 up to a million is cut at RangeRings::MaxRings rings.
        QTest::newRow("no more than a canvas can hold") << QList<double> { 0, 1 } << 1e6 << capped;
        QTest::newRow("no step") << QList<double> { 5 } << 100.0 << QVector<double> {};
        // A single tick gives no spacing, and an infinite corner gives no end; both give no rings.
        QTest::newRow("corner not finite") << QList<double> { 0, 10 } << qInf() << QVector<double> {};
    }

    void rangeRingRadii()
    {
        QFETCH(QList<double>, ticks);
        QFETCH(double, farthest);
        QFETCH(QVector<double>, radii);
        QCOMPARE(RangeRings::radii(ticks, farthest), radii);
    }

    // Rings measure horizontal range: they show only over the horizontal plane.
    void rangeRingsOnlyOverTheHorizontalPlane()
    {
        USBLTrackingPlot plot;
        QVERIFY(rings(plot));
        // The rings item exists from construction but stays hidden until setRangeRings(true).
        QVERIFY(!rings(plot)->isVisible());
        plot.setRangeRings(true);
        QVERIFY(rings(plot)->isVisible());
        plot.setAxises("X Z");
        QVERIFY(!rings(plot)->isVisible());
        // The swapped pair Y X is still the horizontal plane, so the rings show again.
        plot.setAxises("Y X");
        QVERIFY(rings(plot)->isVisible());
    }

    void zoomOrPanUnchecksAutoscale_data()
    {
        QTest::addColumn<bool>("wheel");
        QTest::newRow("wheel") << true;
        QTest::newRow("drag") << false;
    }

    void zoomOrPanUnchecksAutoscale()
    {
        QFETCH(bool, wheel);

        QTemporaryDir home;
        // HOME points at an empty temporary folder, so anything the service reads or writes under
        // the home directory starts fresh.
        qputenv("HOME", home.path().toLocal8Bit());
        USBLTracking service;
        service.show();
        QVERIFY(QTest::qWaitForWindowExposed(&service));
        auto* plot = service.findChild<USBLTrackingPlot*>("usblTrackingPlot");
        auto* autoscale = service.findChild<QCheckBox*>("autoScaleCheckBox");
        QVERIFY(plot && autoscale);
        // Two fixes arrive through the service's slot, so the plot has data before the zoom or
        // pan.
        service.usblAvailableSlot(1, 2, 10, 20, 30);
        service.usblAvailableSlot(2, 2, 40, 60, 30);
        QVERIFY(autoscale->isChecked());
        QWidget* canvas = plot->canvas();
        const QPoint centre = canvas->rect().center();

        if (wheel) {
            // One notch of a vertical wheel (angle delta 120) at the canvas centre.
            QWheelEvent event(centre, canvas->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(canvas, &event);
        } else {
            QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, centre);
            // The move is built by hand so that it carries the held left button, which a plain
            // mouseMove would leave out.
            QMouseEvent move(QEvent::MouseMove, centre + QPoint(40, 30), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(canvas, &move);
            QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, centre + QPoint(40, 30));
        }

        QVERIFY(!autoscale->isChecked());
        // The range the user chose stays while fixes go on arriving.
        const auto bottom = range(*plot, QwtPlot::xBottom);
        service.usblAvailableSlot(3, 2, 5000, 5000, 0);
        // A far fix arriving after the user's zoom or pan must leave the chosen range as it is.
        QCOMPARE(range(*plot, QwtPlot::xBottom), bottom);
        autoscale->setChecked(true);
        // Checking the box again rescales at once to take in the far fix.
        QVERIFY(range(*plot, QwtPlot::xBottom).second >= 5000);
    }
};

// QTEST_MAIN creates a QApplication, which the plot and the service widgets need.
QTEST_MAIN(UsblTrackingPlotTest)
#include "tst_usbltrackingplot.moc"
