#ifndef USBLTRACKINGPLOTMAGNIFIER_H
#define USBLTRACKINGPLOTMAGNIFIER_H

#include <qwt_plot_magnifier.h>

// Zooms like its base and says so, so that the plot's owner can stop the
// axes from following the data while the user looks at a part of it.
class USBLTrackingPlotMagnifier : public QwtPlotMagnifier
{
    Q_OBJECT

public:
    explicit USBLTrackingPlotMagnifier(QWidget* canvas);

signals:
    void scaleChanged();

protected:
    void rescale(double factor) override;
};

#endif
