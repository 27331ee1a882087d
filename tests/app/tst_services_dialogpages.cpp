/*
 * Opens services through MainWindow::createConnection, with ModalAnswerer filling the connection
 * dialog: `filling` returns an answer that picks a tab, types into named line edits and clicks the
 * Fake service button. A simulator started once with two nodes plays the modems. The TCP listen
 * test relays between a socket that calls the program and node 1; the SSH test has the test's own
 * sshd run socat to node 2 at login. Each test passes once a "data mode" label appears in the MDI
 * area, and also checks the interface name and address of the only link.
 */
#include "AbstractConnection.h"
#include "AbstractService.h"
#include "MainWindow.h"
#include "ModalAnswerer.h"
#include "Modem.h"
#include "ServiceButton.h"
#include "SimulatorProcess.h"
#include "SshServer.h"

#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

// The connection dialog's TCP listen and SSH pages, used as a person would,
// each open a service that reaches data mode with a simulated modem.
class ServicesDialogPagesTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    // Two nodes, one for each test, so neither test reuses the other's modem.
    SimulatorProcess simulator { { "--nodes", "2" } };
    SshServer sshd;

    // Fills the page `page` with `fields` (object name, text) and presses the
    // test service's button.
    static ModalAnswerer::Answer filling(const QString& page, const QList<QPair<QString, QString>>& fields)
    {
        // Everything is captured by value because the answer runs later, once createConnection has
        // opened the dialog.
        return [page, fields](QWidget* dialog) {
            auto* tabs = dialog->findChild<QTabWidget*>("tabWidget");
            tabs->setCurrentWidget(dialog->findChild<QWidget*>(page));
            for (const auto& field : fields)
                dialog->findChild<QLineEdit*>(field.first)->setText(field.second);
            // The buttons are matched by text with the '&' mnemonic markers removed.
            for (ServiceButton* button : dialog->findChildren<ServiceButton*>())
                if (button->text().remove('&') == "Fake service")
                    button->click();
        };
    }

    static bool inDataMode(MainWindow& w)
    {
        // Searches every label in the MDI area, whichever window holds it.
        for (QLabel* label : w.findChild<QMdiArea*>("mdiArea")->findChildren<QLabel*>())
            if (label->text() == "data mode")
                return true;
        return false;
    }

    static AbstractConnection* onlyLink(MainWindow& w)
    {
        const QList<AbstractService*> services = w.loadedServices();
        // Null unless exactly one service is loaded.
        return services.size() == 1 ? services.first()->modem->connection() : nullptr;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.filePath("config"));
        const QString home = dir.filePath("home");
        QVERIFY(QDir().mkpath(home));
        // HOME points into the temporary directory, so files the program keeps under the home
        // folder go there.
        qputenv("HOME", QFile::encodeName(home));
        QVERIFY2(simulator.start(), "modemsim does not start");
    }

    // The program listens; a relay in the test plays the modem that calls in.
    void tcpListen()
    {
        // A free port is found by listening and closing, and the program is then told to listen on
        // it.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();

        MainWindow w;
        {
            ModalAnswerer answerer(
                filling("tcpListenTab", { { "listenAddressText", "127.0.0.1" }, { "listenPortText", QString::number(port) } }));
            w.createConnection();
        }
        AbstractConnection* link = onlyLink(w);
        QVERIFY(link);
        // "tcpl" is the interface name of the listen page.
        QCOMPARE(link->interfaceName(), QString("tcpl"));
        QCOMPARE(link->address(), "127.0.0.1:" + QString::number(port));

        QTcpSocket caller;
        QTcpSocket modem;
        // tcpAddress gives "host:port", split here for connectToHost.
        const QStringList modemAddress = simulator.tcpAddress(1).split(':');
        modem.connectToHost(modemAddress.at(0), modemAddress.at(1).toUShort());
        QVERIFY(modem.waitForConnected(3000));
        caller.connectToHost(QHostAddress::LocalHost, port);
        QTRY_COMPARE(caller.state(), QAbstractSocket::ConnectedState);
        // Each side's bytes are written to the other, so the program talks with node 1 through the
        // test.
        connect(&caller, &QTcpSocket::readyRead, &modem, [&] { modem.write(caller.readAll()); });
        connect(&modem, &QTcpSocket::readyRead, &caller, [&] { caller.write(modem.readAll()); });
        QTRY_VERIFY_WITH_TIMEOUT(inDataMode(w), 10000);
    }

    // The test's own SSH server runs a relay to the simulator at every login.
    void ssh()
    {
        const QString problem = sshd.prepare(dir.path());
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // The login command runs socat between the session's input and output and node 2.
        const QString startProblem = sshd.start("ed25519", "socat - TCP:" + simulator.tcpAddress(2));
        QVERIFY2(startProblem.isEmpty(), qPrintable(startProblem));

        MainWindow w;
        {
            ModalAnswerer answerer(filling("sshTab", { { "sshUserText", SshServer::User },
                                                       { "sshHostText", "127.0.0.1" },
                                                       { "sshPortText", QString::number(sshd.port) },
                                                       { "sshPasswordText", sshd.password } }));
            w.createConnection();
        }
        AbstractConnection* link = onlyLink(w);
        QVERIFY(link);
        QCOMPARE(link->interfaceName(), QString("ssh"));
        // The address reported for the link matches the server's own address() string.
        QCOMPARE(link->address(), sshd.address());
        QTRY_VERIFY_WITH_TIMEOUT(inDataMode(w), 15000);
    }
};

QTEST_MAIN(ServicesDialogPagesTest)
#include "tst_services_dialogpages.moc"
