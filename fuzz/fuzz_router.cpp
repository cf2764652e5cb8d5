// Any bytes as one received request: the answer must always be one of the four protocol answers,
// byte for byte, and must agree with a plain, slow restatement of the routing rules.
#include "agents/RequestRouter.h"

#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace {

// The router and the reference get this same token. Its non-ASCII letter makes a match depend on
// the header being decoded as UTF-8.
const QString sharedToken = QStringLiteral("Tok-3f9a_\u00e9Z");

[[noreturn]] void violated(const char *what)
{
    // A trap ends the process whatever the build type, so libFuzzer keeps the input that caused
    // it.
    std::fprintf(stderr, "router invariant violated: %s\n", what);
    __builtin_trap();
}

void check(bool condition, const char *what)
{
    if (!condition) {
        violated(what);
    }
}

bool isBlank(QChar c)
{
    // Covers the no-break space too, but neither CR nor LF.
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// The rules once more, written the obvious way with QString::split.
RequestRouter::Answer reference(QByteArrayView bytes)
{
    QString text;
    // Bytes that are not UTF-8 decode to replacement characters, which encode back to other bytes;
    // the text then stays empty and ends as a 400. ConvertInitialBom keeps a leading byte order
    // mark in the decoded text, so that such a request passes the round trip, and the mark is
    // removed afterwards.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    const QString decoded = decoder.decode(bytes);
    if (decoded.toUtf8() == bytes) {
        text = decoded;
        if (text.startsWith(QChar(0xFEFF))) {
            text.remove(0, 1);
        }
    }
    const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Empty lines before the request line and repeated spaces drop out: an empty line, then "GET
    // /health" with two spaces, still gives the words GET and /health. A third word, the version,
    // is not asked for.
    const QStringList words =
        lines.isEmpty() ? QStringList() : lines.first().split(u' ', Qt::SkipEmptyParts);
    if (words.size() < 2) {
        return {"400 Bad Request", "bad request", {}};
    }
    if (words[0] == u"GET" && words[1] == u"/health") {
        return {"200 OK", "ok", {}};
    }
    if (words[0] == u"POST" && (words[1] == u"/event/start" || words[1] == u"/event/stop")) {
        bool authorised = false;
        // Only the header lines count: from the first non-empty line to the first empty one.
        QStringList pieces = text.split(QStringLiteral("\r\n"));
        // This split keeps empty pieces, since the first one after the request line ends the
        // headers; those before it must go, or the loop below would stop at once.
        while (!pieces.isEmpty() && pieces.first().isEmpty()) {
            pieces.removeFirst();
        }
        for (const QString &piece : std::as_const(pieces)) {
            if (piece.isEmpty()) {
                break;
            }
            if (piece.toLower().startsWith(u"x-brisklet-token:")) {
                QString value = piece.mid(piece.indexOf(u':') + 1);
                while (!value.isEmpty() && isBlank(value.front())) {
                    value.remove(0, 1);
                }
                while (!value.isEmpty() && isBlank(value.back())) {
                    value.chop(1);
                }
                authorised = value == sharedToken;
                // The first token header decides, even when its value is wrong and a later one is
                // right.
                break;
            }
        }
        if (!authorised) {
            return {"401 Unauthorized", "unauthorized", {}};
        }
        return {"200 OK", "ok",
                words[1] == u"/event/start" ? AgentEvent::Event::start : AgentEvent::Event::stop};
    }
    return {"404 Not Found", "not found", {}};
}

QByteArray expectedBytes(const char *status, const char *body)
{
    return QByteArray("HTTP/1.1 ") + status +
           "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
           QByteArray::number(qstrlen(body)) + "\r\nConnection: close\r\n\r\n" + body;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView request(reinterpret_cast<const char *>(data),
                                 static_cast<qsizetype>(size));
    const RequestRouter::Answer answer = RequestRouter::route(request, sharedToken);
    const QByteArray bytes = answer.responseBytes();

    static const struct
    {
        const char *status;
        const char *body;
        QByteArray wire;
    } knownAnswers[] = {
        {"200 OK", "ok", expectedBytes("200 OK", "ok")},
        {"400 Bad Request", "bad request", expectedBytes("400 Bad Request", "bad request")},
        {"401 Unauthorized", "unauthorized", expectedBytes("401 Unauthorized", "unauthorized")},
        {"404 Not Found", "not found", expectedBytes("404 Not Found", "not found")},
    };
    bool known = false;
    for (const auto &candidate : knownAnswers) {
        if (answer.status == candidate.status) {
            check(answer.body == candidate.body, "body does not belong to the status");
            check(bytes == candidate.wire, "response bytes are not exact");
            known = true;
        }
    }
    check(known, "status is not one of the four answers");
    // 16 steps over the searched text to the digits, 4 over the CRLF CRLF before the body: with
    // the body "ok" both sides are 2.
    const qsizetype lengthAt = bytes.indexOf("Content-Length: ") + 16;
    check(bytes.mid(lengthAt, bytes.indexOf('\r', lengthAt) - lengthAt).toLongLong() ==
              bytes.size() - bytes.indexOf("\r\n\r\n") - 4,
          "Content-Length differs from the body's size");
    // Holds one way only: the health check is a 200 without an event.
    check(!answer.event || answer.status == "200 OK", "an event without a 200 answer");

    const RequestRouter::Answer model = reference(request);
    // The body needs no comparison with the model, as it was matched to the status above.
    check(answer.status == model.status, "status differs from the reference rules");
    check(answer.event == model.event, "event differs from the reference rules");
    return 0;
}
