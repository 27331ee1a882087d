#include "LabelWidth.h"

#include <QLabel>

namespace LabelWidth {
void reserve(QLabel* label, const QStringList& texts)
{
    // Measured as the label measures itself, margins and all.
    const QString shown = label->text();
    int widest = 0;
    for (const QString& text : texts) {
        label->setText(text);
        widest = qMax(widest, label->sizeHint().width());
    }
    label->setText(shown);
    label->setMinimumWidth(widest);
}
} // namespace LabelWidth
