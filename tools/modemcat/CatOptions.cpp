/*
 * Parses modemcat's command line into CatOptions. It handles flags, valued options in either the
 * "--name VALUE" or the "--name=VALUE" form, and exactly two positional words for the interface
 * and the address. Actions keep the order given. Help and version return at once, so later
 * arguments are never checked.
 */
#include "CatOptions.h"

#include "ReplayClock.h"

#include <QMap>

namespace {
// Options that queue an action; each use appends one, so an option may repeat.
const QMap<QString, CatOptions::ActionKind> ActionOptions {
    { "--im", CatOptions::InstantMessage },
    { "--esc", CatOptions::BackEscSeq },
    { "--command", CatOptions::Command },
};
const QString Timeout("--timeout");
constexpr int MaxTimeoutSeconds = 24 * 3600;
const QString Speed("--speed");
constexpr int MaxReplaySpeed = 1000;
} // namespace

bool CatOptions::parse(const QStringList& arguments, CatOptions& options, QString& error)
{
    QStringList positional;
    bool speedGiven = false;
    for (int i = 1; i < arguments.size(); ++i) {
        QString name = arguments.at(i);
        if (name == "-h" || name == "--help") {
            options.help = true;
            return true;
        }
        if (name == "--version") {
            options.version = true;
            return true;
        }
        if (name == "--events") {
            options.events = true;
            continue;
        }
        // Any word not starting with "--" counts as positional, a lone "-" included.
        if (!name.startsWith("--")) {
            positional << name;
            continue;
        }
        // "--im TEXT" and "--im=TEXT" alike.
        QString value;
        const int equals = name.indexOf('=');
        // Only an '=' after some name splits the word: "--im=hi" gives the name "--im" and the
        // value "hi". Otherwise the next argument is consumed as the value, whatever it looks
        // like.
        if (equals > 0) {
            value = name.mid(equals + 1);
            name.truncate(equals);
        } else if (i + 1 < arguments.size()) {
            value = arguments.at(++i);
        } else {
            error = name + " needs a value";
            return false;
        }
        if (ActionOptions.contains(name)) {
            options.actions.append({ ActionOptions.value(name), value });
        } else if (name == "--record") {
            options.recordPath = value;
        } else if (name == Timeout) {
            bool ok = false;
            options.timeoutSeconds = value.toInt(&ok);
            if (!ok || options.timeoutSeconds < 1 || options.timeoutSeconds > MaxTimeoutSeconds) {
                error = "--timeout takes a number of seconds";
                return false;
            }
        } else if (name == Speed) {
            // "max" sets ReplayClock::maxSpeed without parsing a number and is exempt from the
            // lower bound. "0" fails, "250" passes, "1001" fails.
            bool ok = value == "max";
            options.replaySpeed = ok ? ReplayClock::maxSpeed : value.toInt(&ok);
            if (!ok || (options.replaySpeed < 1 && value != "max") || options.replaySpeed > MaxReplaySpeed) {
                error = "--speed takes a number of times the recorded pace, 1 to 1000, or max";
                return false;
            }
            speedGiven = true;
        } else {
            error = "unknown option " + name;
            return false;
        }
    }
    if (positional.size() != 2) {
        error = "expected an interface name and an address";
        return false;
    }
    options.interfaceName = positional.at(0);
    options.address = positional.at(1);
    // Checked after the loop, since the interface is known only once every positional word is in.
    // "--speed 2 replay FILE" passes; "--speed 2 IFACE ADDRESS" with any other interface fails.
    if (speedGiven && options.interfaceName != "replay") {
        error = "--speed is for a replay";
        return false;
    }
    return true;
}

QString CatOptions::usage()
{
    return "usage: modemcat [--events] [--im TEXT]... [--esc CMD]... [--command CMD]... [--timeout S]"
           " [--record FILE] IFACE ADDRESS"
           " | [--events] [--speed N|max] replay FILE | --version";
}
