#include "ServiceButton.h"

#include <QSignalMapper>

ServiceButton::ServiceButton(const QString& text)
    : QPushButton(text)
    , mapper(new QSignalMapper(this))
{
    connect(this, SIGNAL(clicked()), mapper, SLOT(map()));
    mapper->setMapping(this, text);
    connect(mapper, SIGNAL(mappedString(QString)), this, SIGNAL(clicked(QString)));
}
