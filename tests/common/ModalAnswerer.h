#ifndef MODALANSWERER_H
#define MODALANSWERER_H

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>

// Answers the modal windows that open while it lives, as a user would, and
// keeps what each said: a message box's text and informative text, an input
// dialog's label, another dialog's title.
class ModalAnswerer : public QObject
{
public:
    using Answer = std::function<void(QWidget*)>;

    explicit ModalAnswerer(Answer answer)
        : answer(std::move(answer))
    {
        connect(&timer, &QTimer::timeout, this, &ModalAnswerer::look);
        timer.start(10);
    }

    // Clicks `button` of every message box and rejects any other dialog.
    static Answer clicking(QMessageBox::StandardButton button)
    {
        return [button](QWidget* w) {
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->button(button))
                box->button(button)->click();
            else if (auto* dialog = qobject_cast<QDialog*>(w))
                dialog->reject();
        };
    }

    QStringList seen;

private:
    void look()
    {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || w == last)
            return;
        last = w;
        if (auto* box = qobject_cast<QMessageBox*>(w))
            seen << box->text() + "|" + box->informativeText();
        else if (auto* input = qobject_cast<QInputDialog*>(w))
            seen << input->labelText();
        else
            seen << w->windowTitle();
        answer(w);
    }

    Answer answer;
    QTimer timer;
    QPointer<QWidget> last;
};

#endif
