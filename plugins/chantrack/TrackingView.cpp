/*
 * Shows what the tracking service feeds in. Samples go into the record, while the distance, travel
 * time and sound speed labels are set directly. refresh(nowMs) is the window's only clock: it
 * stores the time that sets both the charts' right edge and the age of the last travel time.
 * Pausing freezes that edge at the last refresh time, and clearing empties the record, the log and
 * the distance figures. Export writes the record as CSV through a save file.
 */
#include "TrackingView.h"
#include "RecentFolder.h"

#include "LabelWidth.h"
#include "TrackingCsv.h"
#include "TrackingFigures.h"
#include "TrackingLog.h"
#include "ui_TrackingView.h"

#include <QDateTime>
#include <QFileDialog>
#include <QSaveFile>

namespace {
QString distanceText(double metres)
{
    return TrackingView::tr("%1 m").arg(metres, 0, 'f', 2);
}

QString travelTimeText(int microseconds)
{
    return TrackingView::tr("%1 µs").arg(microseconds);
}

QString soundSpeedText(int metresPerSecond)
{
    return TrackingView::tr("%1 m/s").arg(metresPerSecond);
}

// Short at every age, so that a window left open for a day still has room
// for it.
QString ageText(qint64 ms)
{
    // Integer division truncates: 119 s shows as "(1 min ago)" and 7199 s as "(1 h ago)".
    const qint64 seconds = ms / 1000;
    if (seconds < 60)
        return TrackingView::tr("(%1 s ago)").arg(seconds);
    if (seconds < 3600)
        return TrackingView::tr("(%1 min ago)").arg(seconds / 60);
    return TrackingView::tr("(%1 h ago)").arg(seconds / 3600);
}
} // namespace

TrackingView::TrackingView(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::TrackingView)
    , lastNowMs(QDateTime::currentMSecsSinceEpoch())
    , pausedAtMs(-1)
    , figuresAtMs(-1)
{
    ui->setupUi(this);
    // The item data is the span in milliseconds, which timeSpanMs reads and setTimeSpanMs looks
    // up.
    ui->windowComboBox->addItem(tr("Last 5 min"), FiveMinutesMs);
    ui->windowComboBox->addItem(tr("Last 1 h"), OneHourMs);
    ui->windowComboBox->addItem(tr("All"), AllMs);
    ui->signalPlot->setFigures(tr("Signal (modem units)"), { TrackingFigures::Rms, TrackingFigures::Level });
    ui->bitratePlot->setFigures(tr("Bit rate (bit/s)"), { TrackingFigures::L2rBitrate, TrackingFigures::R2lBitrate });
    ui->distancePlot->setFigures(tr("Distance (m)"), { TrackingFigures::Distance });
    // The charts get the room; the log pane what is left.
    for (TrackingPlot* chart : { ui->signalPlot, ui->bitratePlot, ui->distancePlot })
        ui->splitter->setStretchFactor(ui->splitter->indexOf(chart), 3);
    ui->splitter->setStretchFactor(ui->splitter->indexOf(ui->logBox), 1);
    // The widest figures a modem can report.
    LabelWidth::reserve(ui->distanceLabel, { distanceText(TrackingFigures::highest(TrackingFigures::Distance)) });
    LabelWidth::reserve(ui->propagationTimeLabel,
                        { travelTimeText(int(TrackingFigures::highest(TrackingFigures::PropagationTime))) });
    LabelWidth::reserve(ui->soundSpeedLabel, { soundSpeedText(int(TrackingFigures::highest(TrackingFigures::SoundSpeed))) });
    // The widest text of each unit: 59 s, 59 min and 999 h.
    LabelWidth::reserve(ui->figuresAgeLabel, { ageText(59 * 1000), ageText(59 * 60 * 1000), ageText(999 * 3600 * 1000LL) });

    connect(ui->windowComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &TrackingView::redraw);
    connect(ui->pauseButton, &QPushButton::toggled, this, [this](bool paused) {
        // The end is frozen at the last refresh time, not at the moment of the click; -1 makes
        // redraw follow lastNowMs again.
        pausedAtMs = paused ? lastNowMs : -1;
        redraw();
    });
    connect(ui->clearButton, &QPushButton::clicked, this, &TrackingView::clear);
    connect(ui->exportButton, &QPushButton::clicked, this, &TrackingView::exportCsv);
    redraw(); // time axes of now, not of the epoch
}

TrackingView::~TrackingView() = default;

void TrackingView::addSample(const QString& channel, const QString& figure, qint64 timeMs, double value)
{
    // The result of append is not looked at, so the age below is updated even when the sample was
    // refused.
    m_record.append(channel, figure, timeMs, value);
    // Only a travel time sample renews the age that decides when the distance and travel time
    // labels turn stale.
    if (figure == TrackingFigures::PropagationTime) {
        figuresAtMs = timeMs;
        showFiguresAge();
    }
}

void TrackingView::appendLog(qint64 timeMs, const QStringList& lines)
{
    ui->logPane->appendLines(QDateTime::fromMSecsSinceEpoch(timeMs), lines);
}

void TrackingView::showPropagationTime(int microseconds)
{
    ui->propagationTimeLabel->setText(travelTimeText(microseconds));
}

void TrackingView::showSoundSpeed(int metresPerSecond)
{
    ui->soundSpeedLabel->setText(soundSpeedText(metresPerSecond));
}

void TrackingView::showDistance(double metres)
{
    ui->distanceLabel->setText(distanceText(metres));
}

QSize TrackingView::sizeHint() const
{
    return QSize(760, 700).expandedTo(minimumSizeHint());
}

const TrackingRecord& TrackingView::record() const
{
    return m_record;
}

qint64 TrackingView::timeSpanMs() const
{
    // 0 stands for "All".
    return ui->windowComboBox->currentData().toLongLong();
}

void TrackingView::setTimeSpanMs(qint64 span)
{
    // A span that the list does not offer is ignored, and the current choice stays.
    const int index = ui->windowComboBox->findData(span);
    if (index >= 0)
        ui->windowComboBox->setCurrentIndex(index);
}

void TrackingView::refresh(qint64 nowMs)
{
    lastNowMs = nowMs;
    showFiguresAge();
    redraw();
}

void TrackingView::showFiguresAge()
{
    // With no travel time yet (-1) the age is 0, so nothing is greyed and no age is shown.
    // Example: a travel time at 10000 and now at 14500 give 4500 ms, which is at least 3000, so
    // "(4 s ago)" is shown.
    const qint64 age = figuresAtMs < 0 ? 0 : lastNowMs - figuresAtMs;
    const bool stale = age >= FiguresStaleAfterMs;
    ui->figuresAgeLabel->setText(stale ? ageText(age) : QString());
    // The sound speed label is never greyed.
    for (QLabel* label : { ui->distanceLabel, ui->propagationTimeLabel })
        label->setEnabled(!stale);
}

void TrackingView::redraw()
{
    // While paused, refresh still moves lastNowMs, but the charts keep ending at the pause.
    const qint64 end = pausedAtMs >= 0 ? pausedAtMs : lastNowMs;
    const qint64 span = timeSpanMs();
    // An empty record still gets a minute of time axis; until the record
    // fills the span, the axis starts at its first sample, so that the first
    // seconds of a watch are not squeezed into the right edge.
    qint64 begin = end - (span == AllMs ? EmptyAxisMs : span);
    const qint64 earliest = m_record.earliestMs();
    // Example with a 5 min span and end 1000000: begin is 700000. An earliest sample at 900000
    // gives begin = min(900000, 990000) = 900000, and one at 995000 gives 990000, so the axis
    // never drops below 10 s. With "All" the earliest sample always sets begin.
    if (earliest >= 0 && (span == AllMs || earliest > begin))
        begin = qMin(earliest, end - ShortestAxisMs);
    for (TrackingPlot* plot : { ui->signalPlot, ui->bitratePlot, ui->distancePlot })
        plot->showRecord(m_record, double(begin), double(end));
}

void TrackingView::clear()
{
    m_record.clear();
    ui->logPane->clear();
    // The sound speed label keeps its text.
    for (QLabel* label : { ui->distanceLabel, ui->propagationTimeLabel })
        label->setText(tr("n/a"));
    // With no travel time on record, the age reads 0 and the labels are enabled again.
    figuresAtMs = -1;
    showFiguresAge();
    redraw();
}

void TrackingView::exportCsv()
{
    const QString suggested = RecentFolder::start("export-csv") + "/tracking-"
        + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss") + ".csv";
    const QString path = QFileDialog::getSaveFileName(this, tr("Export CSV"), suggested, tr("CSV files (*.csv)"));
    // This runs before the empty-path check, so it also runs when the dialog was cancelled.
    RecentFolder::remember("export-csv", path);
    if (!path.isEmpty())
        saveCsv(path);
}

// Written to a temporary file and renamed at the end, so a failed export
// never leaves a half-written file under the chosen name.
bool TrackingView::saveCsv(const QString& path)
{
    QSaveFile file(path);
    // Stops at the first step that fails: open, write, then commit. An uncommitted save file is
    // discarded and leaves the chosen name untouched.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || !TrackingCsv::write(m_record, file) || !file.commit()) {
        qCDebug(lcChanTrack) << "CSV export failed:" << path << file.errorString();
        emit error(tr("Cannot write %1: %2").arg(path, file.errorString()));
        return false;
    }
    emit status(tr("Exported to %1").arg(path));
    return true;
}
