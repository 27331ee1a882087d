/*
 * A minimal service plugin for the tests: its label turns to "data mode" when data mode is
 * reached, and it counts reset calls.
 */
#include "TestService.h"

#include <QLabel>
#include <QVBoxLayout>

TestService::TestService(QWidget* parent)
    : AbstractService(parent)
    , label(new QLabel("waiting for data mode", this))
{
    name = "Test service";
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
}

AbstractService* TestService::createInstance()
{
    return new TestService;
}

void TestService::reset()
{
    ++resets;
}

void TestService::switchedToDataModeSlot()
{
    label->setText("data mode");
    setStatus("Data mode");
}
