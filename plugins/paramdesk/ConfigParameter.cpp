#include "ConfigParameter.h"
#include "ParamdeskLog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSpinBox>

namespace {
// A value received with this marker is shown without it but counts as changed,
// so that the next upload writes it.
const QRegularExpression ChangedMarker("^\\[\\*\\]");
// Longer answers (a modem gone wrong can send a megabyte) are cut in the
// form, which would otherwise grow to their width.
constexpr int MaxLabelLength = 80;
} // namespace

ConfigParameter::ConfigParameter(bool readable, bool writable, QWidget* widget)
    : readable(readable)
    , writable(writable)
    , changed(false)
    , widget(widget)
{
}

ConfigParameter::Kind ConfigParameter::kind() const
{
    const QString name = widget->objectName();
    if (name.contains("label", Qt::CaseInsensitive))
        return Label;
    if (name.contains("lineedit", Qt::CaseInsensitive))
        return LineEdit;
    if (name.contains("spinbox", Qt::CaseInsensitive))
        return SpinBox;
    if (name.contains("combobox", Qt::CaseInsensitive))
        return ComboBox;
    qCDebug(lcParamdesk) << "unknown " << name;
    return Unknown;
}

void ConfigParameter::collect()
{
    QString shown;
    bool differs = false;
    switch (kind()) {
    case Label:
        shown = static_cast<QLabel*>(widget)->text();
        differs = shown != value;
        break;
    case LineEdit:
        shown = static_cast<QLineEdit*>(widget)->text();
        differs = shown != value;
        break;
    case SpinBox: {
        const int number = static_cast<QSpinBox*>(widget)->value();
        shown = QString::number(number);
        differs = number != value.toInt();
        break;
    }
    case ComboBox: {
        const int index = static_cast<QComboBox*>(widget)->currentIndex();
        shown = QString::number(index);
        differs = index != value.toInt();
        break;
    }
    case Unknown:
        return;
    }
    if (differs) {
        value = shown;
        changed = true;
    }
}

void ConfigParameter::apply()
{
    changed = false;
    if (value.isEmpty())
        return;
    QString shown = value;
    shown.remove(ChangedMarker);
    switch (kind()) {
    case Label:
        static_cast<QLabel*>(widget)->setText(shown.size() > MaxLabelLength ? shown.left(MaxLabelLength) + QChar(0x2026)
                                                                            : shown);
        break;
    case LineEdit:
        static_cast<QLineEdit*>(widget)->setText(shown);
        break;
    case SpinBox:
        static_cast<QSpinBox*>(widget)->setValue(shown.toInt());
        break;
    case ComboBox: {
        auto* comboBox = static_cast<QComboBox*>(widget);
        int index = shown.toInt();
        // The regime is answered with its name after the number ("2 (passive)").
        if (widget->objectName().contains("regime", Qt::CaseInsensitive)) {
            index = shown.split(' ').first().toInt();
            value = QString::number(index);
        }
        // Like a spin box, a choice beyond the list shows the nearest one
        // rather than none (which would read back as -1).
        comboBox->setCurrentIndex(qBound(0, index, comboBox->count() - 1));
        break;
    }
    case Unknown:
        break;
    }
}
