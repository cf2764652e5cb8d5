#include "agents/RequestRouter.h"

#include <QStringDecoder>
#include <QStringView>

namespace {

constexpr QStringView lineEnd = u"\r\n";
constexpr QStringView tokenHeaderName = u"x-brisklet-token:";

// The blanks trimmed around the token value: tab and every Unicode space separator (Zs), which
// is what the hook script's shell or an agent's configuration might leave there.
bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QStringView trimmedOfBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin])) {
        ++begin;
    }
    while (end > begin && isBlank(text[end - 1])) {
        --end;
    }
    return text.sliced(begin, end - begin);
}

// The request line and its header lines: from the first non-empty line up to the first empty
// one after it. A body, or a second request sent on the same connection, is not part of them.
QStringView headerBlock(QStringView text)
{
    qsizetype from = 0;
    while (text.sliced(from).startsWith(lineEnd)) {
        from += lineEnd.size();
    }
    const qsizetype end = text.indexOf(u"\r\n\r\n", from);
    return end < 0 ? text.sliced(from) : text.sliced(from, end - from);
}

// The first non-empty piece between CR LF pairs; a lone CR or LF is part of the line.
QStringView requestLine(QStringView text)
{
    qsizetype from = 0;
    while (from < text.size()) {
        qsizetype end = text.indexOf(lineEnd, from);
        if (end < 0) {
            end = text.size();
        }
        if (end > from) {
            return text.sliced(from, end - from);
        }
        from = end + lineEnd.size();
    }
    return {};
}

// The first two words of the request line (split at U+0020 only, runs of spaces count as one);
// false when there are fewer than two.
bool methodAndPath(QStringView line, QStringView &method, QStringView &path)
{
    QStringView *words[] = {&method, &path};
    int found = 0;
    qsizetype i = 0;
    while (found < 2) {
        while (i < line.size() && line[i] == u' ') {
            ++i;
        }
        if (i == line.size()) {
            return false;
        }
        const qsizetype start = i;
        while (i < line.size() && line[i] != u' ') {
            ++i;
        }
        *words[found++] = line.sliced(start, i - start);
    }
    return true;
}

bool startsWithTokenHeader(QStringView piece)
{
    // Lower-casing never shrinks a character to nothing, so the first code points of the piece
    // decide the prefix; lower-casing all of a 64 KiB line would only cost time. (The Kelvin sign
    // does lower-case to an ASCII 'k', which is why this is not a plain ASCII comparison.)
    const qsizetype window = tokenHeaderName.size() * 2 + 2;
    return piece.left(window).toString().toLower().startsWith(tokenHeaderName);
}

bool hasValidToken(QStringView text, const QString &token)
{
    qsizetype from = 0;
    for (;;) {
        qsizetype end = text.indexOf(lineEnd, from);
        const bool last = end < 0;
        if (last) {
            end = text.size();
        }
        const QStringView piece = text.sliced(from, end - from);
        if (startsWithTokenHeader(piece)) {
            // Only the first token line counts: a later right one never rescues a wrong one.
            const QStringView value = trimmedOfBlanks(piece.sliced(piece.indexOf(u':') + 1));
            return RequestRouter::tokensEqual(value.toUtf8(), token.toUtf8());
        }
        if (last) {
            return false;
        }
        from = end + lineEnd.size();
    }
}

RequestRouter::Answer answer(const char *status, const char *body,
                             std::optional<AgentEvent::Event> event = std::nullopt)
{
    return {QByteArray(status), QByteArray(body), event};
}

} // namespace

RequestRouter::Answer RequestRouter::route(QByteArrayView request, const QString &token)
{
    QString text;
    // Qt's check refuses overlong forms, surrogates, values past U+10FFFF and truncated
    // sequences, as the decoder below would otherwise replace them.
    if (request.isValidUtf8()) {
        // A leading byte-order mark is a signature of the encoding, not part of the text; only
        // the first one is (the decoder is told to keep any further one as a character).
        if (request.startsWith("\xEF\xBB\xBF")) {
            request = request.sliced(3);
        }
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                         QStringDecoder::Flag::ConvertInitialBom);
        text = decoder.decode(request);
    }

    QStringView method;
    QStringView path;
    if (!methodAndPath(requestLine(text), method, path)) {
        return answer("400 Bad Request", "bad request");
    }
    if (method == u"GET" && path == u"/health") {
        return answer("200 OK", "ok");
    }
    if (method == u"POST" && (path == u"/event/start" || path == u"/event/stop")) {
        // Only the headers carry the token: a browser may put anything into a body, or into a
        // second request after the first, without the preflight a custom header needs.
        if (!hasValidToken(headerBlock(text), token)) {
            return answer("401 Unauthorized", "unauthorized");
        }
        return answer("200 OK", "ok",
                      path.endsWith(u"start") ? AgentEvent::Event::start : AgentEvent::Event::stop);
    }
    return answer("404 Not Found", "not found");
}

QByteArray RequestRouter::responseBytes(QByteArrayView status, QByteArrayView body)
{
    QByteArray bytes;
    bytes.reserve(100 + status.size() + body.size());
    bytes += "HTTP/1.1 ";
    bytes += status;
    bytes += "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: ";
    bytes += QByteArray::number(body.size());
    bytes += "\r\nConnection: close\r\n\r\n";
    bytes += body;
    return bytes;
}

bool RequestRouter::tokensEqual(QByteArrayView candidate, QByteArrayView secret)
{
    // Walk every byte the peer sent and fold all differences together: no early exit, and a
    // length mismatch is folded in rather than returned early, so the time says nothing about
    // how much of the token a guess got right. An empty token is no token: nothing matches it.
    const qsizetype n = candidate.size();
    const qsizetype m = secret.size();
    unsigned difference = n == m && m > 0 ? 0u : 1u;
    for (qsizetype i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(candidate[i]);
        const auto s = m > 0 ? static_cast<unsigned char>(secret[i % m]) : 0u;
        difference |= c ^ s;
    }
    return difference == 0;
}
