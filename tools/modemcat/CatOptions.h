#ifndef CATOPTIONS_H
#define CATOPTIONS_H

#include <QList>
#include <QString>
#include <QStringList>

// What the command line of modemcat asks for.
struct CatOptions
{
    enum ActionKind {
        InstantMessage,
        BackEscSeq,
        Command,
    };
    struct Action
    {
        ActionKind kind;
        QString text;
    };

    bool events = false;
    QList<Action> actions; // in the order given
    int timeoutSeconds = 30;
    int replaySpeed = 1; // ReplayClock::maxSpeed: as fast as it goes
    QString interfaceName;
    QString address;
    QString recordPath; // every byte both ways and the link's events go here
    bool help = false;
    bool version = false;

    // Fills `options` from the arguments (program name first); false with
    // `error` set when they do not make sense.
    static bool parse(const QStringList& arguments, CatOptions& options, QString& error);
    static QString usage();
};

#endif
