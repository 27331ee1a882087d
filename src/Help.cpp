#include "Help.h"
#include "ui_Help.h"

#include <QUrl>

Help::Help(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::Help)
{
    ui->setupUi(this);
}

Help::~Help()
{
    delete ui;
}

void Help::setSource(const QString& url)
{
    ui->textBrowser->setSource(QUrl(url));
}
