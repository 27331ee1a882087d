#ifndef CONFIGPARAMETER_H
#define CONFIGPARAMETER_H

#include <QString>

class QWidget;

// One modem setting: its value in the text form used on the wire and in
// files, and the form widget that shows it.
class ConfigParameter
{
public:
    enum Kind {
        Unknown,
        Label,
        LineEdit,
        SpinBox,
        ComboBox,
    };

    ConfigParameter(bool readable, bool writable, QWidget* widget);

    // Takes the widget's value when it differs from `value`; marks the parameter changed then.
    void collect();
    // Shows `value` in the widget (an empty value leaves it alone) and clears `changed`.
    void apply();

    bool readable;
    bool writable;
    QString value;
    bool changed;
    QWidget* widget;

private:
    // Decided by the widget's object name, so the form alone says how a value is shown.
    Kind kind() const;
};

#endif
