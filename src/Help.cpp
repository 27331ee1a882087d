#include "Help.h"
#include "ui_Help.h"

#include <QCoreApplication>
#include <QDir>
#include <QShortcut>
#include <QUrl>

Help::Help(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::Help)
{
    ui->setupUi(this);
    // A window of its own, not a dialog: it closes the way a reader expects.
    for (const QKeySequence& keys : { QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL + Qt::Key_W) })
        connect(new QShortcut(keys, this), &QShortcut::activated, this, &QWidget::close);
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
