#ifndef NMEASENTENCE_H
#define NMEASENTENCE_H

#include <QByteArray>
#include <QList>
#include <QString>

// One NMEA 0183 sentence: "$", a talker of two characters, a type of three
// letters, comma-separated fields, "*" and two hex digits of checksum.
//
// The checksum is required: a line cut short loses its checksum first, and
// without one a cut line could pass for a whole sentence with fewer fields.
// Proprietary sentences ("$P...") and the "!" encapsulation are not read.
class NmeaSentence
{
public:
    // Longer than any sentence read here, by far (the standard allows 82
    // characters); a line beyond it is junk, not a sentence.
    static constexpr int MaxLength = 200;

    // Two upper-case hex digits of the XOR of the body's bytes.
    static QByteArray checksum(const QByteArray& body);
    // "$" + body + "*" + checksum + "\r\n".
    static QByteArray compose(const QByteArray& body);
    // One line, with or without its line end.
    static NmeaSentence parse(const QByteArray& line);

    bool isValid() const { return reasonText.isEmpty(); }
    // Why the line is no sentence, in words; empty when it is one.
    QString reason() const { return reasonText; }
    QByteArray talker() const { return talkerId; }
    QByteArray type() const { return typeName; }
    int fieldCount() const { return fieldList.size(); }
    // The i-th field after the address, empty past the end.
    QByteArray field(int i) const { return fieldList.value(i); }

private:
    static NmeaSentence invalid(const QString& reason);

    QString reasonText;
    QByteArray talkerId;
    QByteArray typeName;
    QList<QByteArray> fieldList;
};

#endif
