#ifndef BYTEFORMAT_H
#define BYTEFORMAT_H

#include <QByteArray>
#include <QString>

// The two ways the terminal shows bytes, and the hex input it accepts.
class ByteFormat
{
public:
    // Printable ASCII as it is, CR, LF and CR LF as line breaks, tabs kept,
    // every other byte as a middle dot, so that binary data cannot garble the view.
    static QString text(const QByteArray& bytes);
    // Lines of 16 bytes: offset, the bytes in hex, the printable ones as text.
    static QString hexDump(const QByteArray& bytes);
    // Pairs of hex digits, blanks anywhere between pairs; false for anything else.
    static bool parseHex(const QString& text, QByteArray& bytes);
};

#endif
