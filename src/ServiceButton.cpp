/*
 * Turns the inherited clicked() into clicked(text) through a signal mapper, which carries the text
 * given to the constructor, not any label set later.
 */
#include "ServiceButton.h"

#include <QSignalMapper>

ServiceButton::ServiceButton(const QString& text)
    : QPushButton(text)
    , mapper(new QSignalMapper(this))
{
    connect(this, &QPushButton::clicked, mapper, qOverload<>(&QSignalMapper::map));
    mapper->setMapping(this, text);
    connect(mapper, &QSignalMapper::mappedString, this, &ServiceButton::clicked);
}
