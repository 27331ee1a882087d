#ifndef LABELWIDTH_H
#define LABELWIDTH_H

#include <QStringList>

class QLabel;

// Room for a label whose text grows after the window was laid out (a count,
// a measured figure): a sub-window keeps the size it was given, so a longer
// text later would be cut off instead of widening it.
namespace LabelWidth {
// Makes `label` at least as wide as the widest of `texts` needs, in its own font.
void reserve(QLabel* label, const QStringList& texts);
} // namespace LabelWidth

#endif
