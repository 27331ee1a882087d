/*
 * Turns modembridge's arguments, together with an optional INI file named by --config, into
 * BridgeOptions: broker settings, links and polling flags. parse reads the INI first and then lets
 * the command line override text and number settings; boolean flags can only be switched on by the
 * command line, and links from both sources are appended to one list. The first error stops
 * parsing and leaves a message in error, while --help and --version return at once without any
 * other check. After all options are read, parse requires at least one link, unique link names and
 * an empty BridgeSettings::problem().
 */
#include "BridgeOptions.h"

#include "BridgeTopics.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QSet>
#include <QSettings>

namespace {
// The position in this list selects the flag in accept, so the order must match its cases 0 to 3.
const QStringList CommandNames { "data", "message", "download", "setting" };

// Fills options from the groups "broker", "links" and "poll". Each poll key defaults to the
// current value, so a missing key leaves that flag as it was.
bool readIni(const QString& path, BridgeOptions& options, QString& error)
{
    // QSettings reports no error for a file that does not exist, so readability is checked first
    // to avoid silently loading empty settings.
    if (!QFileInfo(path).isReadable()) {
        error = "cannot read " + path;
        return false;
    }
    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError) {
        error = path + " is not an INI file";
        return false;
    }
    ini.beginGroup("broker");
    options.settings = BridgeSettings::load(ini);
    ini.endGroup();
    ini.beginGroup("links");
    for (const QString& name : ini.childKeys()) {
        BridgeOptions::Link link;
        // Each [links] entry is rebuilt as "key=value", so parseLink uses the key as the link
        // name. For example, ship = tcp:host:4000 gives name "ship", interface "tcp" and address
        // "host:4000".
        if (!BridgeOptions::parseLink(name + "=" + ini.value(name).toString(), link)) {
            error = path + ": link " + name + " is not IFACE:ADDRESS";
            return false;
        }
        options.links.append(link);
    }
    ini.endGroup();
    ini.beginGroup("poll");
    options.pollUsbl = ini.value("usbl", options.pollUsbl).toBool();
    options.usblCompensated = ini.value("compensated", options.usblCompensated).toBool();
    options.pollPropagation = ini.value("propagation", options.pollPropagation).toBool();
    return true;
}

// Only sets flags and never clears them. Items are trimmed, empty items are skipped, and an
// unknown name fails the whole list.
bool accept(const QString& list, BridgeSettings& settings, QString& error)
{
    for (const QString& name : list.split(',', Qt::SkipEmptyParts)) {
        switch (CommandNames.indexOf(name.trimmed())) {
        case 0:
            settings.acceptData = true;
            break;
        case 1:
            settings.acceptMessages = true;
            break;
        case 2:
            settings.acceptDownload = true;
            break;
        case 3:
            settings.acceptSettings = true;
            break;
        default:
            error = "--accept takes " + CommandNames.join(',');
            return false;
        }
    }
    return true;
}
} // namespace

// With no '=', equals is -1 and the colon search starts at 0. The link is rejected with no colon,
// an empty interface (colon right after '=') or an empty address (colon last). For example,
// "a=tcp:h" gives name "a", interface "tcp" and address "h"; a leading '=' or no name falls back
// to BridgeTopics::linkName. Link names go into topics, and a name with '/', '+' or '#' is
// refused.
bool BridgeOptions::parseLink(const QString& text, Link& link)
{
    const int equals = text.indexOf('=');
    const int colon = text.indexOf(':', equals + 1);
    if (colon <= equals + 1 || colon == text.size() - 1)
        return false;
    link.interfaceName = text.mid(equals + 1, colon - equals - 1);
    link.address = text.mid(colon + 1);
    link.name = equals > 0 ? text.left(equals) : BridgeTopics::linkName(link.interfaceName, link.address);
    return !link.name.contains('/') && !link.name.contains('+') && !link.name.contains('#');
}

bool BridgeOptions::parse(const QStringList& arguments, BridgeOptions& options, QString& error)
{
    QCommandLineParser parser;
    const QCommandLineOption config("config", "INI file", "FILE");
    const QCommandLineOption broker("broker", "broker", "HOST[:PORT]");
    const QCommandLineOption station("station", "station", "NAME");
    const QCommandLineOption prefix("prefix", "topic prefix", "PREFIX");
    const QCommandLineOption clientId("client-id", "client id", "ID");
    const QCommandLineOption username("username", "user", "USER");
    const QCommandLineOption password("password", "password", "PASSWORD");
    const QCommandLineOption caFile("cafile", "CA file", "FILE");
    const QCommandLineOption certFile("cert", "certificate", "FILE");
    const QCommandLineOption keyFile("key", "key", "FILE");
    const QCommandLineOption queue("queue", "queue bound", "N");
    const QCommandLineOption publishData("publish-data", "publish user data");
    const QCommandLineOption hex("hex", "user data as hex");
    const QCommandLineOption acceptList("accept", "commands taken", "LIST");
    const QCommandLineOption usbl("usbl", "poll USBL fixes");
    const QCommandLineOption compensated("usbl-compensated", "poll motion-compensated fixes");
    const QCommandLineOption propagation("propagation", "poll the propagation time");
    const QCommandLineOption linkOption("link", "a link", "[NAME=]IFACE:ADDRESS");
    const QCommandLineOption helpOption({ "h", "help" }, "help");
    const QCommandLineOption versionOption("version", "version");
    parser.addOptions({ config, broker, station, prefix, clientId, username, password, caFile, certFile, keyFile,
                        queue, publishData, hex, acceptList, usbl, compensated, propagation, linkOption,
                        helpOption, versionOption });
    // parse() rather than process(), so a bad option comes back as error text instead of ending
    // the program.
    if (!parser.parse(arguments)) {
        error = parser.errorText();
        return false;
    }
    options.help = parser.isSet(helpOption);
    options.version = parser.isSet(versionOption);
    // Help and version skip every later check, including the need for a link.
    if (options.help || options.version)
        return true;
    if (!parser.positionalArguments().isEmpty()) {
        error = "unexpected argument " + parser.positionalArguments().first();
        return false;
    }
    // The INI file is read before the remaining options, so command-line values override it.
    if (parser.isSet(config) && !readIni(parser.value(config), options, error))
        return false;
    BridgeSettings& s = options.settings;
    s.enabled = true; // running the bridge is what this program is for
    if (parser.isSet(broker)) {
        const QString where = parser.value(broker);
        // Splits at the last colon: "host:8883" sets the host and port, "host" alone leaves the
        // port unchanged, and ":8883" (colon at 0) is taken whole as the host.
        const int colon = where.lastIndexOf(':');
        s.host = colon > 0 ? where.left(colon) : where;
        if (colon > 0) {
            bool ok = false;
            s.port = where.mid(colon + 1).toInt(&ok);
            if (!ok) {
                error = "--broker takes HOST[:PORT]";
                return false;
            }
        }
    }
    // Each text option overwrites its field only when given, so INI values stay otherwise.
    const QList<QPair<const QCommandLineOption*, QString*>> texts {
        { &station, &s.station },   { &prefix, &s.topicPrefix }, { &clientId, &s.clientId },
        { &username, &s.username }, { &password, &s.password },  { &caFile, &s.caFile },
        { &certFile, &s.certFile }, { &keyFile, &s.keyFile },
    };
    for (const auto& text : texts) {
        if (parser.isSet(*text.first))
            *text.second = parser.value(*text.first);
    }
    if (parser.isSet(queue)) {
        bool ok = false;
        s.queueLimit = parser.value(queue).toInt(&ok);
        if (!ok) {
            error = "--queue takes a number of messages";
            return false;
        }
    }
    // An OR lets the command line turn on a flag the INI left off, but never turn one off.
    s.publishData = s.publishData || parser.isSet(publishData);
    s.dataAsHex = s.dataAsHex || parser.isSet(hex);
    if (parser.isSet(acceptList) && !accept(parser.value(acceptList), s, error))
        return false;
    options.usblCompensated = options.usblCompensated || parser.isSet(compensated);
    // Asking for compensated fixes also turns on USBL polling.
    options.pollUsbl = options.pollUsbl || parser.isSet(usbl) || options.usblCompensated;
    options.pollPropagation = options.pollPropagation || parser.isSet(propagation);
    // Links from --link are appended after any taken from the INI file.
    for (const QString& text : parser.values(linkOption)) {
        Link link;
        if (!parseLink(text, link)) {
            error = "--link takes [NAME=]IFACE:ADDRESS, not " + text;
            return false;
        }
        options.links.append(link);
    }
    if (options.links.isEmpty()) {
        error = "no link: give --link or a [links] group";
        return false;
    }
    // Names are compared across both sources, so an INI key "a" and "--link a=..." conflict.
    QSet<QString> names;
    for (const Link& link : qAsConst(options.links)) {
        if (names.contains(link.name)) {
            error = "two links named " + link.name + ": their topics would mix";
            return false;
        }
        names.insert(link.name);
    }
    // The final check is left to BridgeSettings::problem(), where an empty string means the
    // settings are accepted.
    error = s.problem();
    return error.isEmpty();
}

QString BridgeOptions::usage()
{
    return "usage: modembridge [--config FILE] [--broker HOST[:PORT]] [--station NAME] [--prefix PREFIX]\n"
           "                   [--client-id ID] [--username USER] [--password PASSWORD]\n"
           "                   [--cafile FILE [--cert FILE --key FILE]] [--queue N]\n"
           "                   [--publish-data [--hex]] [--accept data,message,download,setting]\n"
           "                   [--usbl | --usbl-compensated] [--propagation]\n"
           "                   --link [NAME=]IFACE:ADDRESS... | --version";
}
