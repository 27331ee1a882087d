/*
 * Zooms as QwtPlotMagnifier does, then emits scaleChanged once the axes changed.
 */
#include "USBLTrackingPlotMagnifier.h"

USBLTrackingPlotMagnifier::USBLTrackingPlotMagnifier(QWidget* canvas)
    : QwtPlotMagnifier(canvas)
{
}

void USBLTrackingPlotMagnifier::rescale(double factor)
{
    QwtPlotMagnifier::rescale(factor);
    emit scaleChanged();
}
