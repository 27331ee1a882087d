#ifndef TRACKINGVIEW_H
#define TRACKINGVIEW_H

#include "TrackingRecord.h"

#include <QWidget>
#include <memory>

namespace Ui {
class TrackingView;
}

// The channel tracking window: the latest distance figures, strip charts of
// the signal, the bit rates and the distance over a chosen time span, the
// modem's log, and pause, clear and CSV export of what was recorded.
class TrackingView : public QWidget
{
    Q_OBJECT

public:
    // Time spans offered, in milliseconds; 0 for everything recorded.
    static constexpr qint64 FiveMinutesMs = 5 * 60 * 1000;
    static constexpr qint64 OneHourMs = 60 * 60 * 1000;
    static constexpr qint64 AllMs = 0;
    // The time axis of an empty record, and the shortest one drawn: below
    // that the axis would count milliseconds.
    static constexpr qint64 EmptyAxisMs = 60 * 1000;
    static constexpr qint64 ShortestAxisMs = 10 * 1000;
    // Travel time answers come every second while the link is up: older
    // figures are shown greyed with their age.
    static constexpr qint64 FiguresStaleAfterMs = 3000;

    explicit TrackingView(QWidget* parent = nullptr);
    ~TrackingView() override;

    void addSample(const QString& channel, const QString& figure, qint64 timeMs, double value);
    void appendLog(qint64 timeMs, const QStringList& lines);
    void showPropagationTime(int microseconds);
    void showSoundSpeed(int metresPerSecond);
    void showDistance(double metres);

    // Room for three readable charts, less than the charts would take at
    // their natural height, so the window fits a normal main window.
    QSize sizeHint() const override;

    const TrackingRecord& record() const;
    qint64 timeSpanMs() const;
    void setTimeSpanMs(qint64 span);
    // Redraws the charts for the chosen span ending at `nowMs`, or at the
    // moment of the pause while paused.
    void refresh(qint64 nowMs);
    bool saveCsv(const QString& path);

signals:
    void error(const QString& text);
    void status(const QString& text);

public slots:
    void clear();
    void exportCsv();

private:
    void redraw();
    void showFiguresAge();

    std::unique_ptr<Ui::TrackingView> ui;
    TrackingRecord m_record;
    qint64 lastNowMs;
    qint64 pausedAtMs;
    qint64 figuresAtMs; // of the last travel time, or -1
};

#endif
