/*
 * Strips modem answers out of a received byte stream and turns them into signals. process() runs a
 * state machine that carries on across chunks. Plain bytes are kept as user data, and "+" bytes
 * are held until it is clear whether they start an answer prefix. A recognised header, a name and
 * a length, is followed by a payload of that length and a line end. The finished answer goes to
 * dispatch(), which picks a parser by name and emits the matching signal. The state, the partly
 * read fields and the sent-bytes reference survive between calls.
 */
#include "BackEscSeqProcessor.h"

#include "ModemLog.h"
#include "ModemProtocol.h"


#include <algorithm>
#include <cstring>

using namespace ModemProtocol;

namespace {
// A malformed header is reported with the data around it; a flood of them
// must not make every report copy the whole chunk.
constexpr int MaxDumpSize = 1024;

// Parts that are not numbers become 0, as toInt() gives.
QList<int> toIntList(const QStringList& parts)
{
    QList<int> numbers;
    numbers.reserve(parts.size());
    for (const QString& part : parts)
        numbers.append(part.toInt());
    return numbers;
}

// Position of the first `a` or `b` in [from, size), or size.
int findEither(const char* data, int from, int size, char a, char b)
{
    const char* const end = data + size;
    return std::find_if(data + from, end, [a, b](char c) { return c == a || c == b; }) - data;
}

// Same contract as findEither for a single byte. A start at or past the end returns size without
// searching.
int find(const char* data, int from, int size, char c)
{
    const void* hit = from < size ? std::memchr(data + from, c, size - from) : nullptr;
    return hit ? static_cast<const char*>(hit) - data : size;
}
} // namespace

// lastSentCounter -1 marks that no bytes-sent answer has been seen since construction or reset().
BackEscSeqProcessor::BackEscSeqProcessor(QObject* parent)
    : QObject(parent)
    , state(Scanning)
    , payloadMissing(0)
    , refusedHeaders(0)
    , lastSentCounter(-1)
    , onlineRegExp(OnlinePattern, Qt::CaseSensitive)
    , bytesDroppedNameRegExp(BytesDroppedNamePattern)
    , instantMessageRegExp(InstantMessagePattern)
    , shortInstantMessageRegExp(ShortInstantMessagePattern)
    , remoteAddressRegExp(RemoteAddressPattern)
    , dropCounterRegExp(DropCounterPattern)
{
}

// Partly collected fields are not cleared here; the Scanning state clears them the next time
// process() runs.
void BackEscSeqProcessor::reset()
{
    lastSentCounter = -1;
    state = Scanning;
}

// Returns the "+" bytes a chunk ended on while they could still start a prefix: 1 in OnePlus, 2 in
// TwoPlus, 0 in any other state. The state is Scanning afterwards in each case.
int BackEscSeqProcessor::takeHeldPluses()
{
    const int held = state == OnePlus ? 1 : state == TwoPlus ? 2 : 0;
    state = Scanning;
    return held;
}

// The chunk is compacted in one pass: user data is moved down over the
// removed answer bytes as the scan goes, and the array is cut once at the end.
// Nothing is written (and the array not detached) while nothing was removed.
bool BackEscSeqProcessor::process(QByteArray& data)
{
    bool completed = false;
    int size = data.size();
    // src points into data and is moved along whenever data is detached or grown, since the old
    // pointer may then be invalid.
    const char* src = data.constData();
    // dst stays null until the first write, which keeps an unchanged chunk from being detached.
    char* dst = nullptr;
    int in = 0; // next byte to scan
    int out = 0; // end of the user data kept so far

    auto writable = [&]() {
        if (!dst)
            src = dst = data.data();
        return dst;
    };
    // Keeps data[in, to) as user data.
    auto keep = [&](int to) {
        // While nothing has been removed, out equals in and the kept bytes are already in place.
        if (out != in)
            std::memmove(writable() + out, src + in, to - in);
        out += to - in;
        in = to;
    };
    // Puts `count` held "+" bytes back as user data in front of data[in].
    // Bytes held from the previous chunk may need room the chunk lacks.
    auto giveBack = [&](int count) {
        // in - out is the gap that removed bytes left. Pluses held from the previous chunk were
        // never in this one: for example, in state TwoPlus a chunk whose first byte is not "+"
        // gives count 2 with in 0 and out 0, so two bytes are inserted and in moves to 2.
        const int missing = count - (in - out);
        if (missing > 0) {
            data.insert(out, missing, Plus);
            src = dst = data.data();
            size = data.size();
            in += missing;
        }
        // The gap may still hold the original "+" bytes; they are written only when something else
        // is there.
        if (!std::all_of(src + out, src + out + count, [](char c) { return c == Plus; }))
            std::memset(writable() + out, Plus, count);
        out += count;
    };

    // Each case consumes bytes or changes state. A case with nothing left to read jumps to done,
    // and the state waits for the next chunk.
    for (;;) {
        switch (state) {
        case OnePlus:
        case TwoPlus:
            if (in == size)
                goto done;
            // A third "+" in a row leads to Escape.
            if (src[in] == Plus) {
                ++in;
                state = state == OnePlus ? TwoPlus : Escape;
            } else {
                giveBack(state == OnePlus ? 1 : 2);
                state = Scanning;
            }
            break;
        case Escape:
            if (in == size)
                goto done;
            if (src[in] == AnswerLetter) {
                ++in;
                state = Prefix;
            } else {
                // The first "+" is user data; the next two may still start a prefix.
                giveBack(1);
                state = TwoPlus;
            }
            break;
        case Prefix:
            if (in == size)
                goto done;
            // SkippedLetter bytes after the answer letter are consumed without being stored. The
            // first other byte starts the name without being consumed here.
            if (src[in] == SkippedLetter)
                ++in;
            else
                state = Name;
            break;
        case Name: {
            // The name runs to a field separator or a line feed. collectHeader takes at most what
            // still fits under MaxNameSize, so a name split over chunks is collected piece by
            // piece.
            const int end = findEither(src, in, size, FieldSeparator, LineFeed);
            in += collectHeader(name, src + in, end - in, MaxNameSize);
            // Fewer bytes taken than available means the limit was hit. The refused header's bytes
            // stay removed, and scanning resumes at in.
            if (in < end) {
                refuseHeader("name too long");
                break;
            }
            if (in == size)
                goto done;
            if (src[in] == FieldSeparator) {
                state = Length;
            } else {
                // A line feed straight after the name ends the sequence without a length. The log
                // shows the user data kept so far followed by the rest of the chunk, cut to
                // MaxDumpSize. The prefix and name bytes stay removed.
                const QByteArray standing = (QByteArray(src, out) + QByteArray(src + in, size - in)).left(MaxDumpSize);
                qCDebug(lcModem) << "EscSeq found where it shouldn't be! [" << standing.toHex() << "]";
                state = Scanning;
            }
            // Consumes the separator or line feed in either branch.
            ++in;
            break;
        }
        case Length: {
            // The length ends only at a field separator. A line feed here is just one more length
            // byte until MaxLengthTextSize is reached.
            const int end = find(src, in, size, FieldSeparator);
            in += collectHeader(lengthText, src + in, end - in, MaxLengthTextSize);
            if (in < end) {
                refuseHeader("length field too long");
                break;
            }
            if (in == size)
                goto done;
            ++in;
            // payloadLength() gives 0 for text that is not a number, an empty field included, so
            // such a header is read with an empty payload.
            payloadMissing = payloadLength();
            // For example "-5", or a number above MaxPayloadSize, gives -1 and the header is
            // refused.
            if (payloadMissing < 0) {
                refuseHeader("length out of range");
                break;
            }
            payload.clear();
            // The length is already checked against MaxPayloadSize, so the reserve is bounded and
            // the payload does not regrow as it arrives across chunks.
            payload.reserve(payloadMissing);
            state = Payload;
            break;
        }
        case Payload:
            if (in == size)
                goto done;
            // Payload bytes are taken without looking at them, so a line feed inside the payload
            // does not end it.
            if (payloadMissing > 0) {
                const int count = qMin(payloadMissing, size - in);
                payload.append(src + in, count);
                in += count;
                payloadMissing -= count;
            } else if (src[in] == LineFeed) {
                ++in;
                state = Scanning;
                completed = true;
                complete();
            } else if (src[in] == CarriageReturn) {
                ++in;
            } else {
                qCDebug(lcModem) << "Unknown end " << QByteArray(1, src[in]).toHex();
                ++in;
                state = Scanning;
            }
            break;
        // Scanning: everything up to the next "+" is kept as user data in one move.
        default: {
            clearFields();
            state = Scanning;
            const int plus = find(src, in, size, Plus);
            keep(plus);
            if (in == size)
                goto done;
            // The "+" is held rather than kept until the following bytes decide what it is.
            ++in;
            state = OnePlus;
            break;
        }
        }
    }
done:
    // out is smaller than size only when bytes were removed, so an unchanged chunk is left
    // untouched.
    if (out != size)
        data.truncate(out);
    return completed;
}

void BackEscSeqProcessor::clearFields()
{
    // Scanning runs this each time, so empty fields are skipped rather than cleared again.
    if (!name.isEmpty())
        name.clear();
    if (!lengthText.isEmpty())
        lengthText.clear();
    if (!payload.isEmpty())
        payload.clear();
}

int BackEscSeqProcessor::collectHeader(QByteArray& field, const char* bytes, int count, int limit)
{
    // limit - field.size() is the room left. For example, limit 8 with 6 bytes collected and 5
    // offered takes 2; the caller sees 2 < 5 and refuses the header.
    const int taken = qMin(count, limit - field.size());
    field.append(bytes, taken);
    return taken;
}

int BackEscSeqProcessor::payloadLength() const
{
    bool isNumber = false;
    // Latin-1 maps each byte to one character, so the number is read exactly as sent.
    const qlonglong length = QString::fromLatin1(lengthText.constData(), lengthText.size()).toLongLong(&isNumber);
    if (!isNumber)
        return 0;
    // A negative or oversized length returns -1, which process() refuses.
    return length < 0 || length > MaxPayloadSize ? -1 : int(length);
}

// The header bytes seen so far are dropped; the scan goes on at the byte
// that broke the header.
void BackEscSeqProcessor::refuseHeader(const char* why)
{
    ++refusedHeaders;
    qCDebug(lcModem).nospace() << "Answer header refused (" << why << ", " << refusedHeaders
                               << " so far): name " << name << " length " << lengthText;
    clearFields();
    state = Scanning;
}

void BackEscSeqProcessor::complete()
{
    // Every byte counts, a zero byte too: the text goes on after it.
    const QString answerName = QString::fromLatin1(name.constData(), name.size());
    const QString text = QString::fromLatin1(payload.constData(), payload.size());
    qCDebug(lcModemTrace) << qPrintable("answer(+++AT" + answerName + ")=") << logExcerpt(text);
    dispatch(answerName, text);
}

void BackEscSeqProcessor::dispatch(const QString& answerName, const QString& text)
{
    // Names are tried in this order. The bytes-dropped name is matched by pattern, not equality,
    // and an empty name is a notification whose kind comes from its text.
    if (answerName == LinkStatusAnswer)
        dispatchLinkStatus(text);
    else if (answerName == LocalAddressAnswer)
        emit localAddressAvailable(text.toInt());
    else if (answerName == InstantMessageSentAnswer)
        emit instantMessageSentStatus(text == Ok);
    else if (answerName == BufferSizeAnswer)
        emit bufferSizeAvailable(toIntList(text.split(' ')));
    else if (answerName == BytesSentAnswer)
        dispatchBytesSent(text);
    else if (answerName == StreamNumberAnswer)
        emit streamNumberAvailable(text.toInt());
    else if (answerName == ChannelReportAnswer)
        dispatchChannelReport(text);
    else if (answerName == UsblAnswer || answerName == UsblCompensatedAnswer)
        dispatchUsbl(text);
    else if (answerName == PropagationTimeAnswer)
        emit propagationTimeAvailable(text.toInt());
    else if (answerName == RemoteAddressAnswer)
        emit remoteAddressAvailable(text.toInt());
    else if (answerName == RemoteAddressSettingAnswer) {
        // Any text other than Ok counts as failure.
        if (text == Ok) {
            emit remoteAddressSettingSucceed();
        } else {
            qCDebug(lcModem) << "remote address setting failed!";
            emit remoteAddressSettingFailed();
        }
    } else if (bytesDroppedNameRegExp.indexIn(answerName) >= 0)
        dispatchBytesDropped(text);
    else if (answerName == SoundSpeedAnswer)
        emit soundSpeedAvailable(text.toInt());
    else if (answerName.isEmpty())
        dispatchNotification(text);
    else
        qCDebug(lcModem) << "Unknown backEscSeq=" << answerName;
}

void BackEscSeqProcessor::dispatchLinkStatus(QString text)
{
    // An answer matching the online pattern has its Online text replaced by OnlineStable before it
    // is split.
    if (onlineRegExp.indexIn(text) >= 0) {
        qCDebug(lcModem) << "workaround: ONLINE -> ONLINE STABLE";
        text.replace(Online, OnlineStable);
    }
    QStringList parts = text.split(' ');
    // At least three space-separated parts are needed. The first two form the status and the rest
    // are free-space numbers; for example, "A B 10 20" gives status "A B" and [10, 20].
    if (parts.size() <= 2) {
        qCDebug(lcModem) << "Corrupted AT?S answer";
        return;
    }
    const QString status = parts.at(0) + ' ' + parts.at(1);
    parts.erase(parts.begin(), parts.begin() + 2);
    emit acousticLinkStatusAvailable(status);
    emit bufferFreeSpaceAvailable(toIntList(parts));
}

void BackEscSeqProcessor::dispatchBytesSent(const QString& text)
{
    // The modem's counter is 16 bits wide and wraps; the first answer after a
    // reset only sets the reference.
    const int counter = text.toUShort();
    if (lastSentCounter == -1)
        lastSentCounter = counter;
    // An unchanged counter emits nothing, as does the first answer, which has just set the
    // reference to itself.
    if (counter != lastSentCounter) {
        emit bytesSentAvailable((counter - lastSentCounter) & 0xffff);
        lastSentCounter = counter;
    }
}

// A count that is not a number of bytes (negative, or beyond what a count
// can hold) would give the driver room it never had.
void BackEscSeqProcessor::dispatchBytesDropped(const QString& text)
{
    bool isNumber = false;
    const int count = text.toInt(&isNumber);
    if (!isNumber || count < 0) {
        qCDebug(lcModem) << "Corrupted dropped bytes count" << logExcerpt(text);
        return;
    }
    emit bytesDropped(count);
}

void BackEscSeqProcessor::dispatchChannelReport(const QString& text)
{
    // Without the marker the text is a log. Its lines, split at CommandLineEnd with empty ones
    // dropped, are emitted as they are.
    if (!text.contains(ChannelReportMarker)) {
        emit logAvailable(text.split(CommandLineEnd, Qt::SkipEmptyParts));
        return;
    }
    // Otherwise the first word names the channel and each later "key=value" word is examined.
    // Words without exactly one "=", and unknown keys, are skipped.
    QStringList parts = text.split(' ', Qt::SkipEmptyParts);
    if (parts.size() < 2) {
        qCDebug(lcModem) << "Corrupted ?X answer";
        return;
    }
    const QString channel = parts.takeFirst();
    for (const QString& part : qAsConst(parts)) {
        const QStringList keyValue = part.split('=');
        if (keyValue.size() != 2)
            continue;
        const QString& key = keyValue.at(0);
        const QString& value = keyValue.at(1);
        if (key == IntegrityLevelKey) {
            emit integrityLevelAvailable(channel, value);
        } else if (key == RmsKey) {
            emit rmsAvailable(channel, value);
        } else if (key == L2rBitrateKey || key == R2lBitrateKey) {
            // A bitrate value needs three comma-separated fields, which are emitted as text in
            // their order.
            const QStringList fields = value.split(',');
            if (fields.size() != 3)
                qCDebug(lcModem) << qPrintable("Corrupted " + key);
            else if (key == L2rBitrateKey)
                emit l2rBitrateAvailable(channel, fields.at(0), fields.at(1), fields.at(2));
            else
                emit r2lBitrateAvailable(channel, fields.at(0), fields.at(1), fields.at(2));
        }
    }
}

void BackEscSeqProcessor::dispatchUsbl(const QString& text)
{
    // Exactly five fields are needed: two integers, then three decimals. Fields that fail to
    // convert become 0.
    const QStringList fields = text.split(',');
    if (fields.size() != 5) {
        qCDebug(lcModem) << "Corrupted USBL information";
        return;
    }
    emit usblAvailable(fields.at(0).toInt(), fields.at(1).toInt(), fields.at(2).toDouble(),
                       fields.at(3).toDouble(), fields.at(4).toDouble());
}

void BackEscSeqProcessor::emitInstantMessage(const QRegExp& match, int textCapture)
{
    // The text capture differs between the long and short message patterns, while the sender
    // capture index is the same for both.
    const QString message = match.cap(textCapture);
    emit instantMessageAvailable(message);
    emit instantMessageReceived(match.cap(InstantMessageSenderCapture).toInt(), message);
}

void BackEscSeqProcessor::dispatchNotification(const QString& text)
{
    // Patterns are tried in order and the first match wins. The drop counter's capture goes
    // through the same checks as a bytes-dropped answer.
    if (instantMessageRegExp.indexIn(text) >= 0)
        emitInstantMessage(instantMessageRegExp, InstantMessageTextCapture);
    else if (shortInstantMessageRegExp.indexIn(text) >= 0)
        emitInstantMessage(shortInstantMessageRegExp, ShortInstantMessageTextCapture);
    else if (remoteAddressRegExp.indexIn(text) >= 0)
        emit remoteAddressAvailable(remoteAddressRegExp.cap(1).toInt());
    else if (dropCounterRegExp.indexIn(text) >= 0)
        dispatchBytesDropped(dropCounterRegExp.cap(1));
    else
        qCDebug(lcModem) << "Unknown backEscSeq=" << QString();
}
