/*
 * A test plug-in main service that shows what reached it: each reset() adds one to resets, and
 * data mode changes its label and status.
 */
#include "FakeService.h"

#include <QLabel>
#include <QVBoxLayout>

FakeService::FakeService(QWidget* parent)
    : AbstractService(parent)
    , label(new QLabel("waiting for data mode", this))
{
    name = "Fake service";
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
}

AbstractService* FakeService::createInstance()
{
    return new FakeService;
}

void FakeService::reset()
{
    ++resets;
}

void FakeService::switchedToDataModeSlot()
{
    label->setText("data mode");
    setStatus("Data mode");
}
