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
    const Kind shownKind = kind();
    if (shownKind == Unknown)
        return;
    const QString text = shown();
    const bool number = shownKind == SpinBox || shownKind == ComboBox;
    if (number ? text.toInt() != value.toInt() : text != value) {
        value = text;
        changed = true;
    }
}

bool ConfigParameter::namesRegime() const
{
    return widget->objectName().contains("regime", Qt::CaseInsensitive);
}

int ConfigParameter::numberIn(const QString& text, bool* isNumber) const
{
    // The regime is answered with its name after the number ("2 (passive)").
    return (namesRegime() ? text.split(' ').first() : text).toInt(isNumber);
}

QString ConfigParameter::shown() const
{
    switch (kind()) {
    case Label:
        return static_cast<QLabel*>(widget)->text();
    case LineEdit:
        return static_cast<QLineEdit*>(widget)->text();
    case SpinBox:
        return QString::number(static_cast<QSpinBox*>(widget)->value());
    case ComboBox:
        return QString::number(static_cast<QComboBox*>(widget)->currentIndex());
    case Unknown:
        break;
    }
    return QString();
}

QString ConfigParameter::fit(const QString& text) const
{
    QString plain = text;
    plain.remove(ChangedMarker);
    bool isNumber = false;
    switch (kind()) {
    case SpinBox:
    case ComboBox: {
        const int number = numberIn(plain, &isNumber);
        if (!isNumber)
            return tr("is not a number, shows %1").arg(shown());
        return number == shown().toInt() ? QString() : tr("clamped to %1").arg(shown());
    }
    case LineEdit:
        // Every text setting of the modem is a number; the modem refuses anything else on upload.
        plain.toDouble(&isNumber);
        return isNumber ? QString() : tr("is not a number");
    case Label:
    case Unknown:
        break;
    }
    return QString();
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
        const int index = numberIn(shown);
        if (namesRegime())
            value = QString::number(index);
        // Like a spin box, a choice beyond the list shows the nearest one
        // rather than none (which would read back as -1).
        comboBox->setCurrentIndex(qBound(0, index, comboBox->count() - 1));
        break;
    }
    case Unknown:
        break;
    }
}
