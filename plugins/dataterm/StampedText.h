#ifndef STAMPEDTEXT_H
#define STAMPEDTEXT_H

#include <QByteArray>
#include <QDateTime>
#include <QString>

// Received bytes as flowing text: line breaks only where the bytes have line
// ends, and the time of arrival at the start of each line only, so a line
// that came in several chunks reads as one line with one time stamp. It
// returns the text that continues what it returned before.
class StampedText
{
public:
    // A longer line goes on in a new block of text, without a stamp: the
    // view lays out a whole block again whenever it grows, and data without
    // line ends would otherwise make one block of the whole view, and every
    // chunk cost more than the last.
    static constexpr int MaxBlockLength = 1000;

    StampedText();

    void setStamps(bool on);
    bool stamps() const;
    // What received bytes add to the text so far.
    QString received(const QByteArray& bytes, const QDateTime& time);
    // A line the user sent, marked and on lines of its own, so it cannot be
    // taken for received text.
    QString sent(const QByteArray& bytes, const QDateTime& time);
    // For text that starts again from nothing.
    void restart();

private:
    QString stamp(const QDateTime& time) const;

    bool lineStart;
    int blockLength;
    bool afterCr; // the last received byte was a CR: a LF next ends the same line
    bool showStamps;
};

#endif
