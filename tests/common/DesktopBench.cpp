/*
 * Brings up the virtual display and the modem simulator and takes the simulator's node 1 TCP port,
 * then writes a settings store pointing at that port and launches oxadesk on it. start must
 * succeed before seedHistory, since the port stays 0 until then.
 */
#include "DesktopBench.h"

#include <QCoreApplication>
#include <QSettings>

DesktopBench::DesktopBench(const QStringList& simulatorArguments)
    : simulator(simulatorArguments)
{
}

QString DesktopBench::start()
{
    const QString problem = display.start();
    if (!problem.isEmpty())
        return problem;
    if (!simulator.start())
        return "modemsim does not start";
    // The port is the text after the colon of node 1's address; toUShort gives 0 for a missing or
    // bad number, which is then reported.
    port = simulator.tcpAddress(1).section(':', 1).toUShort();
    return port != 0 ? QString() : QString("modemsim names no TCP port");
}

void DesktopBench::seedHistory(const QString& config) const
{
    QSettings settings(config + "/Halvane/T4R OXA.conf", QSettings::IniFormat);
    settings.setValue("config_version", "1.1");
    settings.setValue("history/tcp/names", QStringList({ "127.0.0.1" }));
    settings.setValue("history/tcp/ports", QStringList({ QString::number(port) }));
    settings.setValue("history/last_service", "Fake service");
    settings.setValue("history/last_tab", 0);
}

void DesktopBench::startProgram(QProcess& program, const QString& config, const QStringList& arguments) const
{
    QProcessEnvironment env = display.environment();
    // XDG_CONFIG_HOME points the program's settings at the folder seedHistory wrote into.
    env.insert("XDG_CONFIG_HOME", config);
    program.setProcessEnvironment(env);
    program.start(QCoreApplication::applicationDirPath() + "/oxadesk", arguments);
}
