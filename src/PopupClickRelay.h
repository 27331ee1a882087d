#ifndef POPUPCLICKRELAY_H
#define POPUPCLICKRELAY_H

#include <QObject>

class QWidget;

// Hands on a click that closes a pop-up list (a line edit's completions) to
// the widget clicked: the list closing is no reason for the click on a
// button beside it to be lost.
class PopupClickRelay : public QObject
{
    Q_OBJECT

public:
    // Watches `popup` for as long as it lives.
    static void install(QWidget* popup);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit PopupClickRelay(QWidget* popup);
};

#endif
