#ifndef CONFIGPARAMETER_H
#define CONFIGPARAMETER_H

#include <QCoreApplication>
#include <QString>

class QWidget;

// One modem setting: its value in the text form used on the wire and in
// files, and the form widget that shows it.
class ConfigParameter
{
    Q_DECLARE_TR_FUNCTIONS(ConfigParameter)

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
    // The widget's value in the text form of `value`; empty for a widget of no known kind.
    QString shown() const;
    // How the widget shows `text`, a value just applied: empty when it shows it
    // as it is, otherwise what became of it ("clamped to 31").
    QString fit(const QString& text) const;

    bool readable;
    bool writable;
    QString value;
    bool changed;
    QWidget* widget;
    // What the modem last reported or accepted, as the widget showed it;
    // empty while the modem has said nothing about this setting.
    QString reported;

private:
    // Decided by the widget's object name, so the form alone says how a value is shown.
    Kind kind() const;
    bool namesRegime() const;
    // The whole number a value of a spin box or combo box stands for.
    int numberIn(const QString& text, bool* isNumber = nullptr) const;
};

#endif
