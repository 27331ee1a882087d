#include "MainWindow.h"
#include "BuildInfo.h"
#include "Help.h"
#include "ui_MainWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QSettings>
#include <QUrl>

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
{
    ui->setupUi(this);

    QCoreApplication::setOrganizationName("Halvane");
    QCoreApplication::setOrganizationDomain("halvane.local");
    QCoreApplication::setApplicationName("T4R OXA");
    settings = new QSettings;

    if (settings->contains("pos"))
        move(settings->value("pos").toPoint());
    if (settings->contains("size"))
        resize(settings->value("size").toSize());

    updateWindowMenu();
    // Titles change and windows come and go between rebuilds; rebuilding on
    // opening keeps the menu true to what is on screen.
    connect(ui->menuWindow, SIGNAL(aboutToShow()), this, SLOT(updateWindowMenu()));
    connect(ui->mdiArea, SIGNAL(subWindowActivated(QMdiSubWindow*)), this, SLOT(subWindowActivatedSlot(QMdiSubWindow*)));
    connect(ui->actionAbout, SIGNAL(triggered()), this, SLOT(showAbout()));
    connect(ui->actionT4R_OXA_Manual, SIGNAL(triggered()), this, SLOT(showManual()));
    connect(ui->actionDocumentation, SIGNAL(triggered()), this, SLOT(showModemDocumentation()));
    connect(ui->actionGaussweep_Documentation, SIGNAL(triggered()), this, SLOT(showGaussweepDocumentation()));

    setWindowTitle(QString("T4R-OXA ") + OXA_VERSION);
}

MainWindow::~MainWindow()
{
    qDebug() << "MainWindow desctructor";
    settings->setValue("pos", pos());
    settings->setValue("size", size());
    settings->sync();
    delete settings;
    delete ui;
}

void MainWindow::init()
{
    qDebug() << "MainWindow init";
}

void MainWindow::showError()
{
    QMessageBox box(this);
    box.setText("Error");
    box.setInformativeText("<b>" + lastError + "</b>");
    box.exec();
}

void MainWindow::focusWindow(QAction* action)
{
    for (QMdiSubWindow* window : ui->mdiArea->subWindowList()) {
        if (window->widget() && window->widget()->windowTitle() == action->text()) {
            window->setFocus();
            window->showNormal();
            window->raise();
        }
    }
}

void MainWindow::showAbout()
{
    QMessageBox box(this);
    box.setWindowTitle("About");
    box.setText(QString("T4R modem demonstration software") + "\n\nVersion: " + OXA_VERSION
                + "\n\nBuild info: " + __DATE__ + " " + __TIME__ + "\n(" + OXA_VCS_INFO + ")");
    box.setInformativeText("<b>Halvane Marine Acoustics<br>7 Quay Street<br>Port Alder</b>");
    box.exec();
}

void MainWindow::showGaussweepDocumentation()
{
    showDocumentation("Gaussweep Documentation", "/gsweep-html/index.html");
}

void MainWindow::showManual()
{
    showDocumentation("T4R-OXA Manual", "/manual-html/index.html");
}

void MainWindow::showModemDocumentation()
{
    showDocumentation("T4R Modem Documentation", "/doc-html/index.html");
}

void MainWindow::showDocumentation(const QString& title, const QString& startPage)
{
    Help* help = new Help;
    help->setAttribute(Qt::WA_DeleteOnClose);
    help->setWindowTitle(title);
    QUrl url = QUrl::fromLocalFile(QDir::fromNativeSeparators(QCoreApplication::applicationDirPath() + startPage));
    url.setFragment("CHILD_LINKS");
    help->setSource(url.toString());
    help->show();
}

void MainWindow::subWindowActivatedSlot(QMdiSubWindow*)
{
    ui->actionResetService->setEnabled(true);
    ui->actionResetModem->setEnabled(true);
    ui->actionCloseAcousticConnection->setEnabled(true);
}

void MainWindow::updateWindowMenu()
{
    ui->menuWindow->clear();
    QAction* closeAll = ui->menuWindow->addAction("Close all", this, SLOT(closeAllSubWindows()));
    ui->menuWindow->addSeparator();

    QStringList titles;
    for (QMdiSubWindow* window : ui->mdiArea->subWindowList())
        if (window->widget())
            titles << window->widget()->windowTitle();
    if (titles.isEmpty()) {
        closeAll->setEnabled(false);
        return;
    }
    titles.sort();
    for (const QString& title : titles) {
        QAction* action = ui->menuWindow->addAction(title);
        connect(action, &QAction::triggered, this, [this, action] { focusWindow(action); });
    }
}

void MainWindow::closeAllSubWindows()
{
    for (QMdiSubWindow* window : ui->mdiArea->subWindowList()) {
        window->close();
        delete window;
    }
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    qDebug() << Q_FUNC_INFO;
    event->accept();
}
