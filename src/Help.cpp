/*
 * Shows one HTML documentation set in a text browser whose back, forward and home buttons follow
 * its history. The static open builds a parentless window, titled by the caller, on a page under
 * the program's folder, and the window deletes itself when closed.
 */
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
    // pushButton_2 goes back, pushButton goes forward and pushButton_3 goes home.
    connect(ui->pushButton_2, &QPushButton::clicked, ui->textBrowser, &QTextBrowser::backward);
    connect(ui->pushButton, &QPushButton::clicked, ui->textBrowser, &QTextBrowser::forward);
    connect(ui->pushButton_3, &QPushButton::clicked, ui->textBrowser, &QTextBrowser::home);
    // Each button is enabled only while the browser has history in its direction.
    connect(ui->textBrowser, &QTextBrowser::backwardAvailable, ui->pushButton_2, &QWidget::setEnabled);
    connect(ui->textBrowser, &QTextBrowser::forwardAvailable, ui->pushButton, &QWidget::setEnabled);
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
    // startPage begins with a slash and is appended to the program's folder, for example
    // "/manual-html/index.html".
    QUrl url = QUrl::fromLocalFile(QDir::fromNativeSeparators(QCoreApplication::applicationDirPath() + startPage));
    // The page is opened at the anchor named CHILD_LINKS.
    url.setFragment("CHILD_LINKS");
    help->setSource(url.toString());
    help->show();
}
