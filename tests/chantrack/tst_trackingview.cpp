/*
 * Drives TrackingView and ModemLogPane directly with Qt Test: samples go in through addSample,
 * each redraw happens at a moment the test picks with refresh(now), and results are read back from
 * the view's named children (the three TrackingPlot charts, the span combo box, pause and clear
 * buttons, figure labels and log pane). Curves are read point by point through points(), and axis
 * bounds through each chart's bottom scale division. Tests that depend on layout show the window,
 * wait for it to be exposed and poll with QTRY_ macros, so clippedWidgets and the label spacing
 * check run on real geometry.
 */
#include "ClippedWidgets.h"
#include "ModemLogPane.h"
#include "TrackingCsv.h"
#include "TrackingPlot.h"
#include "TrackingView.h"

#include <qwt_plot_curve.h>
#include <qwt_scale_div.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

// The tracking window without a modem: samples in, chart data out, over the
// chosen time span, with pause, clear, export and the bounded log pane.
class TrackingViewTest : public QObject
{
    Q_OBJECT

private:
    // Milliseconds since the epoch; every sample time and refresh moment below is an offset from
    // it.
    static constexpr qint64 Start = 1700000000000; // any fixed moment

    // Charts are found by object name, so these tests rely on the view naming them signalPlot,
    // bitratePlot and distancePlot.
    static TrackingPlot* plot(TrackingView& view, const char* name) { return view.findChild<TrackingPlot*>(name); }

    // Copies a curve's samples in order; a null curve gives an empty vector, so comparing against
    // a missing curve fails instead of dereferencing null.
    static QVector<QPointF> points(const QwtPlotCurve* curve)
    {
        QVector<QPointF> result;
        for (size_t i = 0; curve && i < curve->dataSize(); ++i)
            result << curve->sample(int(i));
        return result;
    }

    // One RMS sample a second for `seconds` seconds, from Start.
    static void feedSeconds(TrackingView& view, int seconds)
    {
        // Sample s has time Start + s seconds and value s, so a drawn point's value tells which
        // second it came from; 7200 seconds end at Start + 7199000 with value 7199.
        for (int s = 0; s < seconds; ++s)
            view.addSample("CH2", "RMS", Start + s * 1000LL, s);
    }

private slots:
    // Each quantity must land on its own chart: RMS and LEVEL on the signal chart, both bitrates
    // on the bitrate chart, DISTANCE on the distance chart, with channel-less samples keyed by an
    // empty channel.
    void samplesReachTheirCharts()
    {
        TrackingView view;
        view.addSample("CH2", "RMS", Start, 70);
        view.addSample("CH2", "LEVEL", Start, 210);
        view.addSample("CH2", "L2RBITRATE", Start, 1800);
        view.addSample("CH2", "R2LBITRATE", Start, 1700);
        view.addSample("", "DISTANCE", Start, 154.03);
        view.addSample("", "T", Start, 102687);
        // Curves change only on refresh; one second after the samples puts them inside every span.
        view.refresh(Start + 1000);

        TrackingPlot* signal = plot(view, "signalPlot");
        QCOMPARE(points(signal->curve("CH2", "RMS")), QVector<QPointF>({ QPointF(Start, 70) }));
        QCOMPARE(points(signal->curve("CH2", "LEVEL")), QVector<QPointF>({ QPointF(Start, 210) }));
        QVERIFY(!signal->curve("CH2", "L2RBITRATE"));
        TrackingPlot* bitrate = plot(view, "bitratePlot");
        QCOMPARE(points(bitrate->curve("CH2", "L2RBITRATE")), QVector<QPointF>({ QPointF(Start, 1800) }));
        QCOMPARE(points(bitrate->curve("CH2", "R2LBITRATE")), QVector<QPointF>({ QPointF(Start, 1700) }));
        TrackingPlot* distance = plot(view, "distancePlot");
        QCOMPARE(points(distance->curve("", "DISTANCE")), QVector<QPointF>({ QPointF(Start, 154.03) }));
        // The raw travel time is recorded for the export, not charted.
        QVERIFY(!distance->curve("", "T"));
        // Six series are recorded, T included, though only five curves are drawn.
        QCOMPARE(view.record().seriesCount(), 6);
        // A curve's title joins channel and quantity with a space.
        QCOMPARE(signal->curve("CH2", "RMS")->title().text(), QString("CH2 RMS"));
    }

    void timeSpan_data()
    {
        QTest::addColumn<qint64>("span");
        QTest::addColumn<int>("shown");
        QTest::addColumn<qint64>("axisStart");

        // Two hours of samples, looked at right after the last one.
        const qint64 now = Start + 7199 * 1000LL;
        // 301 points are seconds 6899 through 7199 inclusive, one per sample.
        QTest::newRow("last 5 min") << TrackingView::FiveMinutesMs << 301 << now - 300 * 1000;
        // An hour holds 3601 samples and the whole recording 7200; both are expected to come out
        // as exactly 2 * MaxBuckets drawn points.
        QTest::newRow("last 1 h") << TrackingView::OneHourMs << 2 * TrackingPlot::MaxBuckets << now - 3600 * 1000;
        // With the whole recording shown, the axis starts at the first sample, Start.
        QTest::newRow("all") << TrackingView::AllMs << 2 * TrackingPlot::MaxBuckets << Start;
    }

    void timeSpan()
    {
        QFETCH(qint64, span);
        QFETCH(int, shown);
        QFETCH(qint64, axisStart);
        TrackingView view;
        feedSeconds(view, 7200);
        view.setTimeSpanMs(span);
        QCOMPARE(view.timeSpanMs(), span);
        const qint64 now = Start + 7199 * 1000LL;
        view.refresh(now);
        TrackingPlot* signal = plot(view, "signalPlot");
        const QVector<QPointF> drawn = points(signal->curve("CH2", "RMS"));
        QCOMPARE(drawn.size(), shown);
        // The newest sample must be drawn unchanged, and no drawn point may lie left of the axis
        // start, which is now minus the span.
        QCOMPARE(drawn.last(), QPointF(now, 7199));
        QVERIFY(drawn.first().x() >= axisStart);
        QCOMPARE(signal->axisScaleDiv(QwtPlot::xBottom).lowerBound(), double(axisStart));
        QCOMPARE(signal->axisScaleDiv(QwtPlot::xBottom).upperBound(), double(now));
    }

    // A watch that has just begun fills the chart from its first sample on
    // instead of sitting in a sliver at the right edge of the span.
    void spanStartsAtTheFirstSampleUntilFull_data()
    {
        QTest::addColumn<qint64>("span");
        QTest::addColumn<int>("seconds"); // recorded, one sample a second from Start
        QTest::addColumn<qint64>("axisFromNow");
        const qint64 s = 1000;
        // Under a 5 min span with 30 s recorded, the axis reaches back only 29 s, from the first
        // sample at Start to now = Start + 29 s.
        QTest::newRow("5 min, 30 s recorded") << TrackingView::FiveMinutesMs << 30 << 29 * s;
        // Ten minutes exceed the span, so the axis is the full 300 s.
        QTest::newRow("5 min, 10 min recorded") << TrackingView::FiveMinutesMs << 600 << 300 * s;
        // An hour not yet filled by 600 s starts at the first sample, 599 s back.
        QTest::newRow("1 h, 10 min recorded") << TrackingView::OneHourMs << 600 << 599 * s;
        QTest::newRow("all, 30 s recorded") << TrackingView::AllMs << 30 << 29 * s;
        // Two samples cover only 1 s; the axis is then widened to ShortestAxisMs.
        QTest::newRow("5 min, 2 s recorded: the shortest axis")
            << TrackingView::FiveMinutesMs << 2 << TrackingView::ShortestAxisMs;
        // With no samples a bounded span shows its full width, while the all span falls back to
        // EmptyAxisMs.
        QTest::newRow("5 min, nothing recorded") << TrackingView::FiveMinutesMs << 0 << TrackingView::FiveMinutesMs;
        QTest::newRow("all, nothing recorded") << TrackingView::AllMs << 0 << TrackingView::EmptyAxisMs;
    }

    void spanStartsAtTheFirstSampleUntilFull()
    {
        QFETCH(qint64, span);
        QFETCH(int, seconds);
        QFETCH(qint64, axisFromNow);
        TrackingView view;
        feedSeconds(view, seconds);
        view.setTimeSpanMs(span);
        // now is the last sample's time, or Start itself when nothing was recorded, since qMax
        // keeps seconds - 1 from going negative.
        const qint64 now = Start + qMax(0, seconds - 1) * 1000LL;
        view.refresh(now);
        // All three charts share one time axis, even the bitrate and distance charts, which get no
        // samples here.
        for (const char* name : { "signalPlot", "bitratePlot", "distancePlot" }) {
            const QwtScaleDiv& axis = plot(view, name)->axisScaleDiv(QwtPlot::xBottom);
            QCOMPARE(axis.lowerBound(), double(now - axisFromNow));
            QCOMPARE(axis.upperBound(), double(now));
        }
    }

    void choosingASpanRedrawsAtOnce()
    {
        TrackingView view;
        feedSeconds(view, 600);
        view.setTimeSpanMs(TrackingView::AllMs);
        view.refresh(Start + 599 * 1000);
        QCOMPARE(plot(view, "signalPlot")->curve("CH2", "RMS")->dataSize(), size_t(600));
        // The span change must redraw with the last refresh moment, with no further refresh call.
        view.findChild<QComboBox*>("windowComboBox")->setCurrentIndex(0); // "Last 5 min"
        // 301 points are seconds 299 through 599 inclusive.
        QCOMPARE(plot(view, "signalPlot")->curve("CH2", "RMS")->dataSize(), size_t(301));
    }

    void pauseHoldsTheChartsWhileRecordingGoesOn()
    {
        TrackingView view;
        feedSeconds(view, 10);
        view.refresh(Start + 9000);
        auto* pause = view.findChild<QPushButton*>("pauseButton");
        // While paused, refresh leaves curves and axis as last drawn, yet the record still takes
        // the eleventh sample.
        pause->click();
        view.addSample("CH2", "RMS", Start + 10000, 10);
        view.refresh(Start + 10000);
        TrackingPlot* signal = plot(view, "signalPlot");
        QCOMPARE(signal->curve("CH2", "RMS")->dataSize(), size_t(10));
        QCOMPARE(signal->axisScaleDiv(QwtPlot::xBottom).upperBound(), double(Start + 9000));
        QCOMPARE(view.record().series(0).samples.size(), 11);

        // Unpausing redraws at once up to the latest refresh moment, Start + 10000, without
        // another refresh.
        pause->click();
        QCOMPARE(signal->curve("CH2", "RMS")->dataSize(), size_t(11));
        QCOMPARE(signal->axisScaleDiv(QwtPlot::xBottom).upperBound(), double(Start + 10000));
    }

    void clearForgetsEverything()
    {
        TrackingView view;
        feedSeconds(view, 10);
        view.addSample("", "DISTANCE", Start, 150);
        view.showDistance(150);
        view.appendLog(Start, { "a modem line" });
        view.refresh(Start + 10000);
        QVERIFY(plot(view, "signalPlot")->curve("CH2", "RMS"));

        // Clear must reset the record, every chart, the log pane and the figure labels, which go
        // back to n/a.
        view.findChild<QPushButton*>("clearButton")->click();
        QCOMPARE(view.record().seriesCount(), 0);
        QVERIFY(!plot(view, "signalPlot")->curve("CH2", "RMS"));
        QVERIFY(!plot(view, "distancePlot")->curve("", "DISTANCE"));
        QVERIFY(view.findChild<ModemLogPane*>("logPane")->toPlainText().isEmpty());
        QCOMPARE(view.findChild<QLabel*>("distanceLabel")->text(), QString("n/a"));

        // And records again afterwards.
        view.addSample("CH2", "RMS", Start + 11000, 1);
        view.refresh(Start + 11000);
        QCOMPARE(plot(view, "signalPlot")->curve("CH2", "RMS")->dataSize(), size_t(1));
    }

    void figuresShowTheirUnits()
    {
        TrackingView view;
        // Distance shows two decimals (154.0294 as 154.03); travel time is whole microseconds.
        view.showDistance(154.0294);
        view.showPropagationTime(102687);
        view.showSoundSpeed(1500);
        QCOMPARE(view.findChild<QLabel*>("distanceLabel")->text(), QString("154.03 m"));
        QCOMPARE(view.findChild<QLabel*>("propagationTimeLabel")->text(), QString::fromUtf8("102687 µs"));
        QCOMPARE(view.findChild<QLabel*>("soundSpeedLabel")->text(), QString("1500 m/s"));
    }

    void exportWritesEverythingRecorded()
    {
        QTemporaryDir dir;
        TrackingView view;
        // Samples outside the charted span are exported too.
        feedSeconds(view, 3);
        view.addSample("", "DISTANCE", Start + 500, 154.03);
        view.setTimeSpanMs(TrackingView::FiveMinutesMs);
        view.refresh(Start + 3600 * 1000);
        // A successful save must emit exactly one status signal.
        QSignalSpy status(&view, &TrackingView::status);
        const QString path = dir.filePath("out.csv");
        QVERIFY(view.saveCsv(path));
        QCOMPARE(status.size(), 1);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        // Rows follow the header in time order, the DISTANCE sample at 500 ms falling between the
        // RMS samples at 0 and 1000 ms; a sample without a channel leaves that field empty.
        const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        auto at = [](qint64 ms) { return TrackingCsv::timeText(Start + ms); };
        QCOMPARE(lines, QStringList({ TrackingCsv::Header, at(0) + ",CH2,RMS,0", at(500) + ",,DISTANCE,154.03",
                                      at(1000) + ",CH2,RMS,1", at(2000) + ",CH2,RMS,2" }));
    }

    void failedExportSaysSoAndLeavesNoFile()
    {
        QTemporaryDir dir;
        TrackingView view;
        feedSeconds(view, 3);
        QSignalSpy error(&view, &TrackingView::error);
        // The parent folder does not exist, so the save must fail, name the path in its error and
        // leave no file behind.
        const QString path = dir.filePath("no-such-folder/out.csv");
        QVERIFY(!view.saveCsv(path));
        QCOMPARE(error.size(), 1);
        QVERIFY(error.at(0).at(0).toString().contains(path));
        QVERIFY(!QFile::exists(path));
    }

    // A sub-window grows to its content's minimum and never shrinks back: the
    // charts must not ask for more than a small screen, whatever they show.
    void windowFitsASmallScreen()
    {
        TrackingView view;
        // The limit is checked on the empty view and again after two hours of data in each span.
        QVERIFY(view.minimumSizeHint().width() <= 800);
        QVERIFY(view.minimumSizeHint().height() <= 600);
        feedSeconds(view, 7200);
        for (const qint64 span : { TrackingView::FiveMinutesMs, TrackingView::OneHourMs, TrackingView::AllMs }) {
            view.setTimeSpanMs(span);
            view.refresh(Start + 7199 * 1000LL);
            QVERIFY(view.minimumSizeHint().width() <= 800);
            QVERIFY(view.minimumSizeHint().height() <= 600);
        }
    }

    // The figures arrive after the window was laid out, maybe narrowed to
    // its minimum by then: the widest a modem can report must still fit.
    void figuresFitANarrowWindow()
    {
        QWidget host;
        auto* view = new TrackingView(&host);
        // The view starts at its minimum size inside a host of the same size, so the figures get
        // the least room the window can give them.
        view->resize(view->minimumSizeHint());
        host.resize(view->size());
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        feedSeconds(*view, 10);
        // Figures this wide are taken as the widest a modem reports; refreshing 50 minutes after
        // the T sample also fills the age label.
        view->addSample("", "T", Start, 20000000);
        view->showDistance(59999.99);
        view->showPropagationTime(20000000);
        view->showSoundSpeed(3000);
        view->refresh(Start + 50 * 60 * 1000);
        QCOMPARE(view->findChild<QLabel*>("figuresAgeLabel")->text(), QString("(50 min ago)"));
        // QTRY_ retries while layout settles; on failure the message lists every clipped widget
        // found.
        QTRY_VERIFY2(clippedWidgets(view).isEmpty(), qPrintable(clippedWidgets(view).join(QLatin1Char('\n'))));
    }

    // Charts squeezed low by a short window still write their value labels
    // apart, one clear of the next.
    void lowChartsKeepValueLabelsApart()
    {
        TrackingView view;
        // A 500 x 520 window squeezes the charts low; values 70 to 205 give the signal chart's
        // left axis several major ticks.
        view.resize(500, 520);
        for (int s = 0; s < 10; ++s)
            view.addSample("CH2", "RMS", Start + s * 1000LL, 70 + 15 * s);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.refresh(Start + 9000);
        for (const char* name : { "signalPlot", "bitratePlot", "distancePlot" }) {
            TrackingPlot* chart = plot(view, name);
            auto spacing = [chart] {
                const QList<double> ticks = chart->axisScaleDiv(QwtPlot::yLeft).ticks(QwtScaleDiv::MajorTick);
                // Spacing is the canvas height divided by the gaps between major ticks, or the
                // whole height with fewer than two ticks; it must be at least one font line.
                return ticks.size() < 2 ? chart->canvas()->height() : chart->canvas()->height() / (ticks.size() - 1);
            };
            QTRY_VERIFY2(spacing() >= chart->fontMetrics().height(),
                         qPrintable(QString("%1: %2 px between labels").arg(name).arg(spacing())));
        }
    }

    // Whatever the modem says, the pane holds a bounded amount of text and
    // takes each answer in at once.
    void logPaneBoundsAnswers_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("lineLength");
        // Each row floods the pane in one call: one huge line, more short lines than are kept, or
        // many long lines past both limits.
        QTest::newRow("one line of 1 MB") << 1 << 1024 * 1024;
        QTest::newRow("45000 lines") << 45000 << 20;
        QTest::newRow("5000 lines of 10 kB") << 5000 << 10 * 1024;
    }

    void logPaneBoundsAnswers()
    {
        QFETCH(int, lines);
        QFETCH(int, lineLength);
        ModemLogPane pane;
        QStringList answer;
        for (int i = 0; i < lines; ++i)
            answer << QString::number(i).leftJustified(lineLength, 'x');
        QSignalSpy changes(pane.document(), &QTextDocument::contentsChange);
        pane.appendLines(QDateTime::fromMSecsSinceEpoch(Start), answer);

        // A single contentsChange means the whole answer went in as one edit.
        QCOMPARE(changes.size(), 1);
        QCOMPARE(pane.blockCount(), qMin(lines, ModemLogPane::DefaultMaxLines));
        const QString stamp = QDateTime::fromMSecsSinceEpoch(Start).toString("yyyy-MM-dd HH:mm:ss.zzz ");
        // The longest line allowed is the time stamp, MaxLineLength characters and one character
        // more.
        const int longest = stamp.size() + ModemLogPane::MaxLineLength + 1;
        // The whole text is bounded by DefaultMaxLines such lines, each with its line break.
        QVERIFY(pane.toPlainText().size() <= ModemLogPane::DefaultMaxLines * (longest + 1));
        // The newest line is there, cut where it was too long.
        const QString last = pane.document()->lastBlock().text();
        // On failure only the first 80 characters of the line are printed.
        QVERIFY2(last.startsWith(stamp + QString::number(lines - 1)) && last.size() <= longest, qPrintable(last.left(80)));
    }

    // Distance and travel time come every second while the link lives: older
    // ones say how old they are.
    void oldFiguresShowTheirAge()
    {
        TrackingView view;
        auto* age = view.findChild<QLabel*>("figuresAgeLabel");
        auto* distance = view.findChild<QLabel*>("distanceLabel");
        view.addSample("", "T", Start, 102687);
        view.showDistance(154.03);
        // One second after the T sample the figures count as fresh: no age text, labels enabled.
        view.refresh(Start + 1000);
        QCOMPARE(age->text(), QString());
        QVERIFY(distance->isEnabled());

        // 12.5 s later the age shows in whole seconds, 12, and the figure labels are disabled.
        view.refresh(Start + 12500);
        QCOMPARE(age->text(), QString("(12 s ago)"));
        QVERIFY(!distance->isEnabled());
        QVERIFY(!view.findChild<QLabel*>("propagationTimeLabel")->isEnabled());

        // A new T sample makes the figures fresh again at once, with no refresh.
        view.addSample("", "T", Start + 13000, 102690);
        QCOMPARE(age->text(), QString());
        QVERIFY(distance->isEnabled());
    }

    void logPaneKeepsTheNewestLines()
    {
        ModemLogPane pane;
        // 1000 lines more than the pane keeps, so exactly the first 1000 must drop out.
        const int total = ModemLogPane::DefaultMaxLines + 1000;
        QStringList lines;
        for (int i = 0; i < total; ++i)
            lines << QString("line %1").arg(i);
        pane.appendLines(QDateTime::fromMSecsSinceEpoch(Start), lines);
        QCOMPARE(pane.blockCount(), ModemLogPane::DefaultMaxLines);
        const QString text = pane.toPlainText();
        const QString stamp = QDateTime::fromMSecsSinceEpoch(Start).toString("yyyy-MM-dd HH:mm:ss.zzz ");
        QVERIFY(text.startsWith(stamp + "line 1000\n"));
        QVERIFY(text.endsWith(QString("line %1").arg(total - 1)));
    }
};

// With QtWidgets included, QTEST_MAIN creates a QApplication, which these widget tests need.
QTEST_MAIN(TrackingViewTest)
#include "tst_trackingview.moc"
