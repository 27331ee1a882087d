#include "Help.h"
#include "ui_Help.h"

#include <QCoreApplication>
#include <QDir>
#include <QUrl>

Help::Help(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::Help)
{
    ui->setupUi(this);
}

Help::~Help() = default;

void Help::setSource(const QString& url)
{
    ui->textBrowser->setSource(QUrl(url));
}

void Help::open(const QString& title, const QString& startPage)
{
    Help* help = new Help;
    help->setAttribute(Qt::WA_DeleteOnClose);
    help->setWindowTitle(title);
    QUrl url = QUrl::fromLocalFile(QDir::fromNativeSeparators(QCoreApplication::applicationDirPath() + startPage));
    url.setFragment("CHILD_LINKS");
    help->setSource(url.toString());
    help->show();
}
