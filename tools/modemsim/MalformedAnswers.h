#ifndef MALFORMEDANSWERS_H
#define MALFORMEDANSWERS_H

#include <QByteArray>

class QRandomGenerator;

// Broken and unknown answer lines, for testing a host's parser. Each is one
// that a sound parser removes from the data completely, so user data around
// it stays intact.
class MalformedAnswers
{
public:
    static QByteArray pick(QRandomGenerator& random);
};

#endif
