/*
 * Offers one page per transport and a row of service buttons, checks the address on the current
 * page when a service is chosen, and hands back the interface name and address string that the
 * caller opens. The constructor reads the "history" group into the widgets and member fields. The
 * service buttons then call serviceSelected, which accepts only when addressProblem finds nothing.
 * On any end of the dialog, done first records the current page (only on accept) and then
 * saveHistory writes the members back, so recordCurrentPage must run before the save to take
 * effect.
 */
#include "ConnectionDialog.h"
#include "RecentFolder.h"
#include "SerialPortDiscoverer.h"
#include "ServiceButton.h"
#include "ShellLog.h"
#include "SshAddress.h"
#include "TcpAddress.h"
#include "ui_ConnectionDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>

namespace {
// Settings group that holds every remembered value of the dialog; the service buttons read their
// key with this prefix spelled out.
const char* const HistoryGroup = "history";

// `text` with its first letter not in `taken` marked as the button's
// mnemonic, that letter then taken too; unmarked when every letter is.
QString withMnemonic(const QString& text, QString& taken)
{
    // An ampersand in a service name is doubled first so that it shows as itself and is not read
    // as a mnemonic marker.
    QString shown = text;
    shown.replace('&', "&&");
    // Example: with taken "c", "Modem" becomes "&Modem" and taken becomes "cm"; a later "Monitor"
    // skips the taken m and becomes "M&onitor".
    for (int i = 0; i < shown.size(); ++i) {
        const QChar letter = shown.at(i).toLower();
        // Letters are compared in lower case, so "M" and "m" count as the same mnemonic.
        if (letter.isLetter() && !taken.contains(letter)) {
            taken += letter;
            return shown.insert(i, '&');
        }
    }
    return shown;
}
}

ConnectionDialog::ConnectionDialog(const QStringList& services, QSettings* settings, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::ConnectionDialog)
    , settings(settings)
    , portDiscoverer(nullptr)
    , tcpName("tcp/names")
    , tcpPort("tcp/ports")
    , listenAddress("tcpl/addresses")
    , listenPort("tcpl/ports")
    , sshUser("ssh/users")
    , sshHost("ssh/hosts")
    , sshPort("ssh/ports")
    , replayFile("replay/files")
    , serialBaudRate("9600")
    , serialFlowControl("Off")
    , serialParams("8,n,1")
{
    // The form must exist before any of the connects and history reads that follow.
    ui->setupUi(this);
    connect(ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->replayBrowseButton, &QToolButton::clicked, this, &ConnectionDialog::browseRecording);
    // Maps the parity names shown in the combo box to the single letters used in the serial frame
    // string, for example "None" to "n" in "8,n,1".
    parityCodes.insert("None", "n");
    parityCodes.insert("Odd", "o");
    parityCodes.insert("Even", "e");
    parityCodes.insert("Space", "s");

    // History is read before the buttons are added, while the settings group is still entered only
    // inside readHistory; addServiceButtons reads its key from outside the group.
    readHistory();
    addServiceButtons(services);
}

ConnectionDialog::~ConnectionDialog()
{
    // Created in readHistory with no owner, so it is freed here.
    delete portDiscoverer;
}

// Only the fields of a connection the user goes ahead with are remembered;
// any end of the dialog remembers its page and the service chosen, none
// after a cancel.
void ConnectionDialog::done(int result)
{
    if (result == Accepted)
        recordCurrentPage();
    // Runs after a cancel too; the serial members and history entries then still hold what was
    // read, so they are written back unchanged.
    saveHistory();
    QDialog::done(result);
}

void ConnectionDialog::saveHistory()
{
    settings->beginGroup(HistoryGroup);
    for (const HistoryField* field : historyFields())
        field->write(*settings);
    settings->setValue("serial/name", serialName);
    settings->setValue("serial/baudrate", serialBaudRate);
    settings->setValue("serial/flow_control", serialFlowControl);
    settings->setValue("serial/params", serialParams);
    settings->setValue("last_service", m_selectedService);
    settings->setValue("last_tab", ui->tabWidget->currentIndex());
    settings->setValue("tcpl/single", singlePeer);
    settings->endGroup();
    // Pushes the values to permanent storage at once rather than when the settings object is
    // destroyed.
    settings->sync();
}

void ConnectionDialog::readHistory()
{
    settings->beginGroup(HistoryGroup);

    // The port list is taken once, when the dialog opens; a port plugged in later is not offered
    // until the dialog is opened again.
    portDiscoverer = new SerialPortDiscoverer;
    ui->serialAddressComboBox->setFocus();
    ui->serialAddressComboBox->addItems(portDiscoverer->availablePorts());

    const QString name = settings->value("serial/name").toString();
    if (!name.isEmpty()) {
        serialName = name;
        // When no port is found, the remembered name is still offered so that it can be selected
        // and connected with.
        if (ui->serialAddressComboBox->count() == 0)
            ui->serialAddressComboBox->addItem(name);
    }
    // selectText only changes the box when the exact text is present; otherwise the form's default
    // item stays selected.
    selectText(ui->serialAddressComboBox, serialName);

    const QString baudRate = settings->value("serial/baudrate").toString();
    if (!baudRate.isEmpty())
        serialBaudRate = baudRate;
    selectText(ui->baudRateComboBox, serialBaudRate);
    const QString flowControl = settings->value("serial/flow_control").toString();
    if (!flowControl.isEmpty())
        serialFlowControl = flowControl;
    selectText(ui->flowControlComboBox, serialFlowControl);

    // The remembered frame is kept as it is until the user connects over a
    // serial line again, so a TCP connection or a cancel does not lose it.
    const QString params = settings->value("serial/params").toString();
    // A stored frame without exactly three comma-separated fields is ignored, so selectFrame can
    // always index fields 0 to 2; the default "8,n,1" keeps that rule too.
    if (!params.isEmpty() && params.split(',').size() == 3)
        serialParams = params;
    selectFrame(serialParams);

    tcpName.read(*settings, ui->ipAddressText);
    tcpPort.read(*settings, ui->ipPortText);
    listenAddress.read(*settings, ui->listenAddressText);
    listenPort.read(*settings, ui->listenPortText);
    sshUser.read(*settings, ui->sshUserText);
    sshHost.read(*settings, ui->sshHostText);
    sshPort.read(*settings, ui->sshPortText);
    replayFile.read(*settings, ui->replayFileText);
    singlePeer = settings->value("tcpl/single", false).toBool();
    ui->refuseSecondPeerCheckBox->setChecked(singlePeer);

    // Restores the page last used; the index is saved on every end of the dialog.
    ui->tabWidget->setCurrentIndex(settings->value("last_tab", 0).toInt());
    settings->endGroup();
}

void ConnectionDialog::addServiceButtons(const QStringList& services)
{
    // The group is no longer entered here, so the full key is built by hand.
    const QString lastService = settings->value(QString(HistoryGroup) + "/last_service").toString();
    // Cancel already uses "c" as its mnemonic, so no service button may take it.
    QString taken = "c"; // Cancel's
    QWidget* previous = nullptr;
    for (const QString& service : services) {
        auto* button = new ServiceButton(service);
        button->setText(withMnemonic(service, taken));
        connect(button, &ServiceButton::clicked, this, &ConnectionDialog::serviceSelected);
        ui->serviceLayout->addWidget(button);
        // The last service connected with becomes the default button, so Enter chooses it again.
        if (service == lastService)
            button->setDefault(true);
        previous = button;
    }
    // Made after the form, the buttons would come after Cancel on the way
    // through the dialog with Tab; they are what the dialog is for.
    if (previous)
        setTabOrder(previous, ui->cancelButton);
}

void ConnectionDialog::selectFrame(const QString& params)
{
    const QStringList fields = params.split(',');
    selectText(ui->dataBitsComboBox, fields.at(0));
    // The frame stores the parity letter, but the combo box lists names, so the letter is turned
    // back into its name first.
    selectText(ui->parityComboBox, parityText(fields.at(1)));
    selectText(ui->stopBitsComboBox, fields.at(2));
}

void ConnectionDialog::selectText(QComboBox* box, const QString& text)
{
    // Exact, case-sensitive matching: a stored "9600" does not select "96000", and a stored value
    // that is missing from the list leaves the selection as it was.
    const int index = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        box->setCurrentIndex(index);
}

QString ConnectionDialog::selectedService() const
{
    return m_selectedService;
}

QList<const HistoryField*> ConnectionDialog::historyFields() const
{
    // The order here is the order of writing in saveHistory; each pointer refers to a member, so
    // the list is valid only while the dialog lives.
    return { &tcpName, &tcpPort, &listenAddress, &listenPort, &sshUser, &sshHost, &sshPort, &replayFile };
}

QString ConnectionDialog::interfaceName() const
{
    const QWidget* page = ui->tabWidget->currentWidget();
    // The TCP client page keeps the form's default object name "tab".
    if (page == ui->tab)
        return "tcp";
    if (page == ui->tcpListenTab)
        return "tcpl";
    if (page == ui->sshTab)
        return "ssh";
    if (page == ui->replayTab)
        return "replay";
    // Every page not matched above is the serial page, where the radio button picks between RS232
    // and RS485.
    return ui->rs232RadioButton->isChecked() ? "serial" : "serial_485";
}

QString ConnectionDialog::address() const
{
    const QWidget* page = ui->tabWidget->currentWidget();
    if (page == ui->tab)
        return ui->ipAddressText->text() + ":" + ui->ipPortText->text();
    if (page == ui->tcpListenTab)
        return TcpAddress::makeListen(ui->listenAddressText->text(), ui->listenPortText->text(),
                                      ui->refuseSecondPeerCheckBox->isChecked());
    if (page == ui->sshTab)
        return SshAddress::make(ui->sshUserText->text(), ui->sshPasswordText->text(), ui->sshHostText->text(),
                                ui->sshPortText->text());
    if (page == ui->replayTab)
        return ui->replayFileText->text();
    // Serial address example: port "COM3", 9600 baud and frame 8,n,1 give "COM3:b9600:8,n,1".
    return ui->serialAddressComboBox->currentText() + ":b" + ui->baudRateComboBox->currentText() + ":"
           + currentSerialParams();
}

QString ConnectionDialog::currentSerialParams() const
{
    // Parity is sent as its letter; an unknown name falls back to "n" in parityLookup.
    return ui->dataBitsComboBox->currentText() + "," + parityLetter(ui->parityComboBox->currentText()) + ","
           + ui->stopBitsComboBox->currentText();
}

// The fields of the page connected with become the most recent entries; the
// other pages keep what they remembered.
void ConnectionDialog::recordCurrentPage()
{
    const QWidget* page = ui->tabWidget->currentWidget();
    // Only this page's history entries are moved; the pages are checked in the same order as in
    // interfaceName and address.
    if (page == ui->tab) {
        tcpName.record();
        tcpPort.record();
    } else if (page == ui->tcpListenTab) {
        listenAddress.record();
        listenPort.record();
        singlePeer = ui->refuseSecondPeerCheckBox->isChecked();
    } else if (page == ui->sshTab) {
        sshUser.record();
        sshHost.record();
        sshPort.record();
    } else if (page == ui->replayTab) {
        replayFile.record();
    } else {
        serialName = ui->serialAddressComboBox->currentText();
        serialBaudRate = ui->baudRateComboBox->currentText();
        serialFlowControl = ui->flowControlComboBox->currentText();
        // The serial members change only here, so the next saveHistory stores the frame that was
        // actually used.
        serialParams = currentSerialParams();
    }
}

// A wrong address is said here, while the user can still mend it: opened, it
// would only give a window that retries in vain.
void ConnectionDialog::serviceSelected(const QString& name)
{
    // The message box is modal and the dialog stays open, keeping everything the user typed.
    const QString problem = addressProblem();
    if (!problem.isEmpty()) {
        QMessageBox::warning(this, tr("Wrong address"), problem);
        return;
    }
    // Set before accept, because accept leads to done and saveHistory, which stores this name as
    // last_service.
    m_selectedService = name;
    accept();
}

QString ConnectionDialog::addressProblem() const
{
    const QWidget* page = ui->tabWidget->currentWidget();
    const bool listen = page == ui->tcpListenTab;
    const bool ssh = page == ui->sshTab;
    // Replay has no host or port; its checks are about the file alone.
    if (page == ui->replayTab)
        return recordingProblem();
    // The serial page is not checked: its choices come from combo boxes.
    if (page != ui->tab && !listen && !ssh)
        return QString();
    // One set of checks serves all three network pages by choosing the host and port widgets of
    // the current page.
    const QString host = (listen ? ui->listenAddressText : ssh ? ui->sshHostText : ui->ipAddressText)->text();
    const QString port = (listen ? ui->listenPortText : ssh ? ui->sshPortText : ui->ipPortText)->text();
    quint16 number = 0;
    // The port is checked first on every network page, so an empty port is reported before an
    // empty host.
    if (!TcpAddress::parsePort(port, number))
        return tr("The port \"%1\" is not a number from 1 to 65535.").arg(port);
    if (ssh && ui->sshUserText->text().isEmpty())
        return tr("Enter the user name to log in with.");
    if (ssh && ui->sshUserText->text().contains(':'))
        return tr("A user name cannot contain \":\".");
    // An empty host is allowed only when listening, where it means all addresses.
    if (host.isEmpty() && !listen)
        return tr("Enter the host name or address of the modem.");
    if (listen) {
        QHostAddress local;
        bool single = false;
        // The listen address is built and then parsed again so that the dialog checks exactly the
        // form it will hand back; the single-peer flag does not affect whether the address is
        // valid.
        if (!TcpAddress::parseListen(TcpAddress::makeListen(host, port, false), local, number, single))
            return tr("\"%1\" is not an IPv4 address of this workstation; leave it empty to listen on all of them.")
                .arg(host);
        return QString();
    }
    QString parsedHost;
    // Host and port are checked together in the same "host:port" form that address gives for TCP.
    if (!TcpAddress::parse(host + ":" + port, parsedHost, number))
        return tr("\"%1\" is not a host name or IPv4 address.").arg(host);
    return QString();
}

// Only what the dialog can see: whether the file is a readable recording is
// found out by opening it, and said in the service window.
QString ConnectionDialog::recordingProblem() const
{
    const QString path = ui->replayFileText->text();
    // The checks run from the most basic to the most specific, so each path gets only the first
    // message that applies.
    if (path.isEmpty())
        return tr("Choose the recording to replay.");
    const QFileInfo file(path);
    if (!file.exists())
        return tr("The recording \"%1\" does not exist.").arg(path);
    if (!file.isFile())
        return tr("\"%1\" is a folder, not a recording.").arg(path);
    if (!file.isReadable())
        return tr("The recording \"%1\" cannot be read.").arg(path);
    return QString();
}

void ConnectionDialog::browseRecording()
{
    // The file dialog starts in the folder last used for replays.
    const QString path = QFileDialog::getOpenFileName(this, tr("Replay a recording"), RecentFolder::start("replay"),
                                                      tr("Recordings (*.pcapng);;All files (*)"));
    RecentFolder::remember("replay", path);
    // A cancelled file dialog returns an empty path and leaves the field as it was.
    if (!path.isEmpty())
        ui->replayFileText->setText(path);
}

QString ConnectionDialog::parityLetter(const QString& text) const
{
    return parityLookup(text, false);
}

QString ConnectionDialog::parityText(const QString& letter) const
{
    return parityLookup(letter, true);
}

QString ConnectionDialog::parityLookup(const QString& wanted, bool fromLetter) const
{
    // A hash keeps no order, but every name and every letter appears only once, so the result does
    // not depend on the order in which pairs are visited.
    for (auto it = parityCodes.cbegin(); it != parityCodes.cend(); ++it) {
        qCDebug(lcShell) << it.key() << ": " << it.value();
        if ((fromLetter ? it.value() : it.key()) == wanted)
            return fromLetter ? it.key() : it.value();
    }
    // Unknown input falls back to no parity in either direction.
    return fromLetter ? "None" : "n";
}
