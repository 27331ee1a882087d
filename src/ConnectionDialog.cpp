#include "ConnectionDialog.h"
#include "SerialPortDiscoverer.h"
#include "ServiceButton.h"
#include "ShellLog.h"
#include "ui_ConnectionDialog.h"

#include <QCompleter>
#include <QSettings>

namespace {
const char* const HistoryGroup = "history";
}

ConnectionDialog::ConnectionDialog(const QStringList& services, QSettings* settings, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::ConnectionDialog)
    , settings(settings)
    , portDiscoverer(nullptr)
    , nameCompleter(nullptr)
    , portCompleter(nullptr)
    , serialBaudRate("9600")
    , serialFlowControl("Off")
    , serialParams("8,n,1")
{
    ui->setupUi(this);
    parityCodes.insert("None", "n");
    parityCodes.insert("Odd", "o");
    parityCodes.insert("Even", "e");
    parityCodes.insert("Space", "s");

    readHistory();

    nameCompleter = new QCompleter(tcpNames, this);
    ui->ipAddressText->setCompleter(nameCompleter);
    portCompleter = new QCompleter(tcpPorts, this);
    ui->ipPortText->setCompleter(portCompleter);

    addServiceButtons(services);
}

ConnectionDialog::~ConnectionDialog()
{
    settings->beginGroup(HistoryGroup);
    settings->setValue("tcp/names", tcpNames);
    settings->setValue("tcp/ports", tcpPorts);
    settings->setValue("serial/name", serialName);
    settings->setValue("serial/baudrate", serialBaudRate);
    settings->setValue("serial/flow_control", serialFlowControl);
    settings->setValue("serial/params", serialParams);
    settings->setValue("last_service", m_selectedService);
    settings->setValue("last_tab", ui->tabWidget->currentIndex());
    settings->endGroup();
    settings->sync();
    delete nameCompleter;
    delete portCompleter;
    delete portDiscoverer;
    delete ui;
}

void ConnectionDialog::readHistory()
{
    settings->beginGroup(HistoryGroup);

    portDiscoverer = new SerialPortDiscoverer;
    ui->serialAddressComboBox->setFocus();
    ui->serialAddressComboBox->addItems(portDiscoverer->availablePorts());

    const QString name = settings->value("serial/name").toString();
    if (!name.isEmpty()) {
        serialName = name;
        if (ui->serialAddressComboBox->count() == 0)
            ui->serialAddressComboBox->addItem(name);
    }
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
    if (!params.isEmpty() && params.split(',').size() == 3)
        serialParams = params;
    selectFrame(serialParams);

    tcpNames = settings->value("tcp/names").toStringList();
    if (!tcpNames.isEmpty())
        ui->ipAddressText->setText(tcpNames.last());
    tcpPorts = settings->value("tcp/ports").toStringList();
    if (!tcpPorts.isEmpty())
        ui->ipPortText->setText(tcpPorts.last());

    ui->tabWidget->setCurrentIndex(settings->value("last_tab", 0).toInt());
    settings->endGroup();
}

void ConnectionDialog::addServiceButtons(const QStringList& services)
{
    const QString lastService = settings->value(QString(HistoryGroup) + "/last_service").toString();
    for (const QString& service : services) {
        auto* button = new ServiceButton(service);
        connect(button, SIGNAL(clicked(QString)), this, SLOT(serviceSelected(QString)));
        connect(button, SIGNAL(clicked()), this, SLOT(accept()));
        ui->serviceLayout->addWidget(button);
        if (service == lastService)
            button->setDefault(true);
    }
}

void ConnectionDialog::selectFrame(const QString& params)
{
    const QStringList fields = params.split(',');
    selectText(ui->dataBitsComboBox, fields.at(0));
    selectText(ui->parityComboBox, parityText(fields.at(1)));
    selectText(ui->stopBitsComboBox, fields.at(2));
}

void ConnectionDialog::selectText(QComboBox* box, const QString& text)
{
    const int index = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        box->setCurrentIndex(index);
}

QString ConnectionDialog::selectedService() const
{
    return m_selectedService;
}

QString ConnectionDialog::interfaceName() const
{
    if (ui->tabWidget->currentWidget() == ui->tab)
        return "tcp";
    return ui->rs232RadioButton->isChecked() ? "serial" : "serial_485";
}

QString ConnectionDialog::address()
{
    if (ui->tabWidget->currentWidget() == ui->tab) {
        const QString host = ui->ipAddressText->text();
        const QString port = ui->ipPortText->text();
        moveToEnd(tcpNames, host);
        moveToEnd(tcpPorts, port);
        return host + ":" + port;
    }
    serialName = ui->serialAddressComboBox->currentText();
    serialBaudRate = ui->baudRateComboBox->currentText();
    serialFlowControl = ui->flowControlComboBox->currentText();
    serialParams = ui->dataBitsComboBox->currentText() + "," + parityLetter(ui->parityComboBox->currentText())
                   + "," + ui->stopBitsComboBox->currentText();
    return serialName + ":b" + serialBaudRate + ":" + serialParams;
}

void ConnectionDialog::serviceSelected(const QString& name)
{
    m_selectedService = name;
    close();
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
    for (auto it = parityCodes.cbegin(); it != parityCodes.cend(); ++it) {
        qCDebug(lcShell) << it.key() << ": " << it.value();
        if ((fromLetter ? it.value() : it.key()) == wanted)
            return fromLetter ? it.key() : it.value();
    }
    return fromLetter ? "None" : "n";
}

void ConnectionDialog::moveToEnd(QStringList& list, const QString& entry)
{
    list.removeOne(entry);
    list.append(entry);
}
