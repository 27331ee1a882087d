#ifndef SERVICEBUTTON_H
#define SERVICEBUTTON_H

#include <QPushButton>

class QSignalMapper;

// A push button that names the service it stands for when pressed.
class ServiceButton : public QPushButton
{
    Q_OBJECT

public:
    explicit ServiceButton(const QString& text);

signals:
    void clicked(const QString& text);

private:
    QSignalMapper* mapper;
};

#endif
