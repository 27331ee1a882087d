#ifndef CLIPPEDWIDGETS_H
#define CLIPPEDWIDGETS_H

#include <QStringList>

class QWidget;

// What an operator would see cut off under `root` as it is laid out now: a
// visible label, button or check box narrower or lower than its text needs,
// or a visible widget that sticks out of its parent or lies over a visible
// sibling. Each entry names the widget and its sizes; empty when all fit.
// A widget whose "elidedOnPurpose" property is true may be narrower than its
// text (it shortens the text itself and shows the whole in a tooltip).
QStringList clippedWidgets(const QWidget* root);

#endif
