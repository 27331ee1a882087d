#ifndef COMMANDINTERPRETER_H
#define COMMANDINTERPRETER_H

#include <QByteArray>
#include <QString>
#include <QStringList>

class SimNode;

// What a simulated modem answers: to back escape sequences in data mode
// (answer lines) and to AT lines in command mode (text lines).
class CommandInterpreter
{
public:
    struct Answer
    {
        QByteArray name;
        QByteArray payload;
    };

    explicit CommandInterpreter(SimNode& node);

    // False when the command is answered later or not at all.
    bool dataModeAnswer(const QString& command, Answer& answer);
    QStringList commandModeAnswer(const QString& line);

private:
    struct Parsed
    {
        QChar kind; // '?' query, '!' setting, nothing for an action
        QString key;
        QString argument;
    };
    static Parsed parse(const QString& command);
    // The answer to a query, a setting or an action, the same in both modes.
    QString answer(const QString& command, const Parsed& parsed);
    QStringList listing() const;

    SimNode& node;
};

#endif
