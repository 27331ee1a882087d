/*
 * A QLabel that emits clicked() on any mouse press over it.
 */
#include "StatusIconLabel.h"

StatusIconLabel::StatusIconLabel(QWidget* parent)
    : QLabel(parent)
{
}

void StatusIconLabel::mousePressEvent(QMouseEvent*)
{
    emit clicked();
}
