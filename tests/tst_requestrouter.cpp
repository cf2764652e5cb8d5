/*
 * Checks the HTTP protocol of the event server on plain bytes, with no socket or event loop.
 * RequestRouter::route takes a raw request and the expected token and returns a status, an
 * optional event and, through responseBytes, the reply. The tables fix the order of its decisions:
 * text that is not UTF-8 or a request line of fewer than two words gives 400, an unknown method
 * and path give 404 even without a token, and only then does a missing or wrong token give 401.
 * Separate tests pin the exact reply bytes and the token comparison.
 */
#include "agents/RequestRouter.h"

#include <QTest>
#include <type_traits>

// The protocol needs nothing of the transport: the router's header must not bring in the server
// (its QObject, thread and mutex).
class LocalHTTPServer;
// The general case says "incomplete". It is used when the specialisation below drops out.
template <typename T, typename = void> struct IsComplete : std::false_type
{};
// Chosen only if sizeof(T) compiles, which needs the full definition of T. For a type that is
// merely declared the substitution fails silently and the general case remains.
template <typename T> struct IsComplete<T, std::void_t<decltype(sizeof(T))>> : std::true_type
{};
// Breaks the build rather than a test run. It works only while this file does not include the
// server's header itself, as the definition would then be visible whatever RequestRouter.h brings
// in.
static_assert(!IsComplete<LocalHTTPServer>::value, "RequestRouter.h includes the event server");

namespace {

using Event = AgentEvent::Event;

// Stands for "no event" in the int column, so no value of Event may be -1.
constexpr int noEvent = -1;
const QString testToken = QStringLiteral("s3cret-t\u00f6ken");

// Each header passed in must bring its own CRLF. The CRLF added at the end then forms the empty
// line that closes the headers, also when there are none.
QByteArray request(const char *path, const QByteArray &headers)
{
    return QByteArray("POST ") + path + " HTTP/1.1\r\nHost: 127.0.0.1:51888\r\n" + headers + "\r\n";
}

QByteArray withToken(const char *path)
{
    return request(path, "X-Brisklet-Token: " + testToken.toUtf8() + "\r\n");
}

} // namespace

class TestRequestRouter : public QObject
{
    Q_OBJECT

private slots:
    void routes_data();
    void routes();
    void exactResponses_data();
    void exactResponses();
    void healthAnswerIsTheHundredBytes();
    void tokenComparison_data();
    void tokenComparison();
};

// A row holds the raw request, the server's token, the expected status and the expected event. A
// row without an event uses noEvent, so one that routes correctly but reports an event by mistake
// still fails.
void TestRequestRouter::routes_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<int>("event");

    const QByteArray ok = "200 OK";
    const QByteArray bad = "400 Bad Request";
    const QByteArray unauthorised = "401 Unauthorized";
    const QByteArray notFound = "404 Not Found";
    const QByteArray tokenLine = "X-Brisklet-Token: " + testToken.toUtf8() + "\r\n";
    const QByteArray huge(60000, 'a');

    // Routes and methods.
    QTest::newRow("health") << QByteArray("GET /health HTTP/1.1\r\nHost: x\r\n\r\n") << testToken
                            << ok << noEvent;
    // The health route answers before any token is looked at, so a wrong one does no harm.
    QTest::newRow("health ignores a wrong token")
        << QByteArray("GET /health HTTP/1.1\r\nX-Brisklet-Token: nope\r\n\r\n") << testToken << ok
        << noEvent;
    // Two words are enough for a request line, and the end of the data may stand in for the line
    // end.
    QTest::newRow("health without version")
        << QByteArray("GET /health") << testToken << ok << noEvent;
    QTest::newRow("start") << withToken("/event/start") << testToken << ok << int(Event::start);
    QTest::newRow("stop") << withToken("/event/stop") << testToken << ok << int(Event::stop);
    // A known path with the wrong method counts as unknown: the answer is 404 even with the right
    // token.
    QTest::newRow("GET event") << QByteArray("GET /event/start HTTP/1.1\r\n" + tokenLine)
                               << testToken << notFound << noEvent;
    QTest::newRow("POST health") << withToken("/health") << testToken << notFound << noEvent;
    QTest::newRow("HEAD health") << QByteArray("HEAD /health HTTP/1.1\r\n\r\n") << testToken
                                 << notFound << noEvent;
    // Methods are compared with their case, unlike header names.
    QTest::newRow("lower-case method")
        << QByteArray("get /health HTTP/1.1\r\n\r\n") << testToken << notFound << noEvent;
    // The path is compared whole, so a query string is part of it and makes it unknown.
    QTest::newRow("query string") << withToken("/event/start?agent=claude") << testToken << notFound
                                  << noEvent;
    QTest::newRow("trailing slash")
        << withToken("/event/start/") << testToken << notFound << noEvent;
    QTest::newRow("path case") << withToken("/Event/Start") << testToken << notFound << noEvent;
    QTest::newRow("unknown path") << withToken("/event/pause") << testToken << notFound << noEvent;
    // The length is given because the text holds a NUL: 11 bytes for "GET /health", 1 for the NUL,
    // 9 for " HTTP/1.1" and 4 for the line ends make 25. Without it the array would end at the NUL
    // and the request would be a valid health check.
    QTest::newRow("NUL in path") << QByteArray("GET /health\0 HTTP/1.1\r\n\r\n", 25) << testToken
                                 << notFound << noEvent;

    // Splitting the request line.
    QTest::newRow("runs of spaces")
        << QByteArray("POST    /event/stop    HTTP/1.1\r\n" + tokenLine + "\r\n") << testToken << ok
        << int(Event::stop);
    // Empty pieces between spaces are dropped, so GET is still the first word.
    QTest::newRow("leading spaces")
        << QByteArray("   GET /health\r\n\r\n") << testToken << ok << noEvent;
    // Only the space separates words: "GET\t/health" is the first and "HTTP/1.1" the second. Two
    // words make a well-formed line, hence 404 and not 400.
    QTest::newRow("tab is no word break")
        << QByteArray("GET\t/health HTTP/1.1\r\n\r\n") << testToken << notFound << noEvent;
    QTest::newRow("one word") << QByteArray("GET\r\nHost: x\r\n\r\n") << testToken << bad
                              << noEvent;
    // A line of spaces is not an empty line, so it is taken as the request line and has no words.
    // The valid line after it is not considered.
    QTest::newRow("spaces only") << QByteArray("     \r\nGET /health\r\n") << testToken << bad
                                 << noEvent;
    QTest::newRow("empty") << QByteArray() << testToken << bad << noEvent;
    QTest::newRow("only line ends") << QByteArray("\r\n\r\n\r\n") << testToken << bad << noEvent;
    // Empty lines before the request line are skipped.
    QTest::newRow("leading CRLFCRLF")
        << QByteArray("\r\n\r\nGET /health HTTP/1.1\r\n\r\n") << testToken << ok << noEvent;
    // Without a CR the LF stays inside the first word and "HTTP/1.1" becomes the path, which gives
    // 404. The next row lacks the version, so one word is left and the answer is 400.
    QTest::newRow("lone LF is no line end")
        << QByteArray("GET\n/health HTTP/1.1\r\n\r\n") << testToken << notFound << noEvent;
    QTest::newRow("lone LF one word")
        << QByteArray("GET\n/health\r\n\r\n") << testToken << bad << noEvent;
    // The CR stays in the second word, so the path reads "/health\rHost:" and matches nothing.
    QTest::newRow("lone CR is no line end")
        << QByteArray("GET /health\rHost: x\r\n\r\n") << testToken << notFound << noEvent;
    // The LF sticks to the method, and "\nGET" is not GET.
    QTest::newRow("leading LF") << QByteArray("\nGET /health\r\n\r\n") << testToken << notFound
                                << noEvent;

    // Text encoding.
    QTest::newRow("invalid UTF-8") << QByteArray("GET /health HTTP/1.1\r\nX-Junk: \xff\r\n\r\n")
                                   << testToken << bad << noEvent;
    // The bytes C0 AF are a two-byte spelling of the slash, which UTF-8 forbids. A lenient decoder
    // would read "/health" and answer 200.
    QTest::newRow("overlong slash")
        << QByteArray("GET \xc0\xafhealth\r\n\r\n") << testToken << bad << noEvent;
    // ED A0 80 would decode to U+D800, half of a UTF-16 pair, which UTF-8 may not contain.
    QTest::newRow("encoded surrogate")
        << QByteArray("GET /health\r\nX: \xed\xa0\x80\r\n\r\n") << testToken << bad << noEvent;
    // F4 90 80 80 would be U+110000, one past the last code point.
    QTest::newRow("past U+10FFFF")
        << QByteArray("GET /health\r\nX: \xf4\x90\x80\x80\r\n\r\n") << testToken << bad << noEvent;
    // E2 82 starts a three-byte character whose last byte is absent, so a request cut off inside a
    // character is a bad one, although its request line is fine.
    QTest::newRow("truncated sequence")
        << QByteArray("GET /health\r\nX: \xe2\x82") << testToken << bad << noEvent;
    QTest::newRow("non-ASCII header")
        << QByteArray("GET /health\r\nX-Who: Zo\xc3\xab\r\n\r\n") << testToken << ok << noEvent;
    QTest::newRow("four-byte character")
        << QByteArray("GET /health\r\nX: \xf0\x9f\x98\x80\r\n\r\n") << testToken << ok << noEvent;
    // EF BF BE is U+FFFE. It is a noncharacter but correctly encoded, so it must pass where the
    // malformed sequences fail.
    QTest::newRow("noncharacter is text")
        << QByteArray("GET /health\r\nX: \xef\xbf\xbe\r\n\r\n") << testToken << ok << noEvent;
    QTest::newRow("continuation byte alone")
        << QByteArray("GET /health\r\nX: \x80\r\n\r\n") << testToken << bad << noEvent;
    // E0 80 AF spells the slash in three bytes, the longer relative of the C0 AF case.
    QTest::newRow("overlong three-byte form")
        << QByteArray("GET /health\r\nX: \xe0\x80\xaf\r\n\r\n") << testToken << bad << noEvent;
    // The three bytes EF BB BF at the very start are removed before the line is split.
    QTest::newRow("one BOM is dropped")
        << QByteArray("\xef\xbb\xbfGET /health\r\n\r\n") << testToken << ok << noEvent;
    // Only one mark is removed; the second becomes part of the first word, so the method is
    // unknown.
    QTest::newRow("second BOM stays") << QByteArray("\xef\xbb\xbf\xef\xbb\xbfGET /health\r\n\r\n")
                                      << testToken << notFound << noEvent;

    // The token header.
    QTest::newRow("name in mixed case")
        << request("/event/start", "x-BrIsKlEt-tOkEn: " + testToken.toUtf8() + "\r\n") << testToken
        << ok << int(Event::start);
    // E2 84 AA is U+212A, whose lower-case form is a plain k. The row passes because names are
    // lower-cased as Unicode text; a comparison of ASCII letters alone would give 401.
    QTest::newRow("Kelvin sign lower-cases to k")
        << request("/event/start", "X-BRIS\xe2\x84\xaaLET-TOKEN: " + testToken.toUtf8() + "\r\n")
        << testToken << ok << int(Event::start);
    QTest::newRow("no blank after colon")
        << request("/event/start", "X-Brisklet-Token:" + testToken.toUtf8() + "\r\n") << testToken
        << ok << int(Event::start);
    // The value is trimmed of Unicode white space at both ends, not only of space and tab: C2 A0
    // is U+00A0, E3 80 80 is U+3000 and E2 80 8A is U+200A.
    QTest::newRow("blanks around value")
        << request("/event/stop", "X-Brisklet-Token: \t\xc2\xa0" + testToken.toUtf8() +
                                      " \xe3\x80\x80\xe2\x80\x8a\t\r\n")
        << testToken << ok << int(Event::stop);
    // The name is not trimmed, so "X-Brisklet-Token " with its blank is another header. The next
    // row shows the same for a blank in front.
    QTest::newRow("blank before colon")
        << request("/event/start", "X-Brisklet-Token : " + testToken.toUtf8() + "\r\n") << testToken
        << unauthorised << noEvent;
    QTest::newRow("blank before name")
        << request("/event/start", " X-Brisklet-Token: " + testToken.toUtf8() + "\r\n") << testToken
        << unauthorised << noEvent;
    // The first token header decides. A right one after a wrong one does not help, and in the row
    // after next a wrong one after the right one does no harm.
    QTest::newRow("first of two wrong")
        << request("/event/start", "X-Brisklet-Token: wrong\r\n" + tokenLine) << testToken
        << unauthorised << noEvent;
    QTest::newRow("first of two right")
        << request("/event/start", tokenLine + "X-Brisklet-Token: wrong\r\n") << testToken << ok
        << int(Event::start);
    // Names ignore case but values do not.
    QTest::newRow("value case differs")
        << request("/event/start", "X-Brisklet-Token: " + testToken.toUpper().toUtf8() + "\r\n")
        << testToken << unauthorised << noEvent;
    // Together with the next row this shows that the whole value must match: one character less or
    // one more is refused.
    QTest::newRow("value is a prefix")
        << request("/event/start", "X-Brisklet-Token: " + testToken.chopped(1).toUtf8() + "\r\n")
        << testToken << unauthorised << noEvent;
    QTest::newRow("value is longer")
        << request("/event/start", "X-Brisklet-Token: " + testToken.toUtf8() + "x\r\n") << testToken
        << unauthorised << noEvent;
    // The LF does not end the line, so the value is the token followed by "\nX-More: 1" and
    // differs from the token.
    QTest::newRow("lone LF ends no value")
        << request("/event/start", "X-Brisklet-Token: " + testToken.toUtf8() + "\nX-More: 1\r\n")
        << testToken << unauthorised << noEvent;
    QTest::newRow("no token header")
        << request("/event/start", "") << testToken << unauthorised << noEvent;
    // A damaged state file may hold an empty token: nothing opens the door then.
    QTest::newRow("empty value, empty token") << request("/event/start", "X-Brisklet-Token:  \r\n")
                                              << QString() << unauthorised << noEvent;
    // The header is there but nothing is left of its value after trimming, which cannot match a
    // token that is set.
    QTest::newRow("empty value, token set") << request("/event/start", "X-Brisklet-Token: \r\n")
                                            << testToken << unauthorised << noEvent;
    QTest::newRow("no header, empty token")
        << request("/event/start", "") << QString() << unauthorised << noEvent;
    // A browser sends a body, or a second request after the first, without a preflight.
    QTest::newRow("token in the body")
        << QByteArray("POST /event/start HTTP/1.1\r\nContent-Length: 40\r\n\r\n" + tokenLine)
        << testToken << unauthorised << noEvent;
    // The search for the token ends at the first empty line after the request line, so headers of
    // a second request in the same bytes do not count.
    QTest::newRow("token in a pipelined second request")
        << QByteArray("POST /event/start HTTP/1.1\r\nHost: x\r\n\r\nPOST /event/start "
                      "HTTP/1.1\r\n" +
                      tokenLine + "\r\n")
        << testToken << unauthorised << noEvent;
    // The counterpart of the two rows above: a body does not disturb a token that stands among the
    // headers.
    QTest::newRow("token with a body after the headers")
        << QByteArray("POST /event/stop HTTP/1.1\r\n" + tokenLine + "Content-Length: 2\r\n\r\n{}")
        << testToken << ok << int(Event::stop);
    // The empty lines in front must not be taken for the end of the headers, or the token would go
    // unseen.
    QTest::newRow("token after empty lines before the request line")
        << QByteArray("\r\n\r\nPOST /event/stop HTTP/1.1\r\n" + tokenLine + "\r\n") << testToken
        << ok << int(Event::stop);
    // The 60000 bytes of padding stand before the token, so a search with a smaller limit would
    // miss it.
    QTest::newRow("token after 60 KB header")
        << request("/event/stop", "X-Pad: " + huge + "\r\n" + tokenLine) << testToken << ok
        << int(Event::stop);
    // The data ends inside a header name. The request line is whole, so the answer is 401 and not
    // 400.
    QTest::newRow("token cut off by the read")
        << QByteArray("POST /event/start HTTP/1.1\r\nHost: x\r\nX-Brisk") << testToken
        << unauthorised << noEvent;

    // What the fuzzer turned up (a leading BOM before a one-space request line).
    QTest::newRow("fuzz: BOM then words")
        << QByteArray::fromBase64("77u/IFRvay0zZjlhX8OpWiAvZXZlbm9rLTNmOW9rLTNmOWFfw6laCg==")
        << testToken << notFound << noEvent;
}

void TestRequestRouter::routes()
{
    QFETCH(QByteArray, request);
    QFETCH(QString, token);
    QFETCH(QByteArray, status);
    QFETCH(int, event);

    const RequestRouter::Answer answer = RequestRouter::route(request, token);
    QCOMPARE(answer.status, status);
    // Presence is compared before the value, so a missing event fails here and an unwanted one is
    // caught as well.
    QCOMPARE(answer.event.has_value(), event != noEvent);
    if (answer.event) {
        // Both sides are plain ints, so a mismatch prints the two numbers.
        QCOMPARE(int(*answer.event), event);
    }
}

// One row for each of the four statuses, with the complete reply. The number in a row's name is
// the length of the body, which Content-Length must repeat: "bad request" has 11 characters.
void TestRequestRouter::exactResponses_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("wire");

    QTest::newRow("ok, 2") << withToken("/event/start")
                           << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: text/plain; "
                                         "charset=utf-8\r\nContent-Length: 2\r\nConnection: "
                                         "close\r\n\r\nok");
    // A single word is no request line.
    QTest::newRow("bad request, 11")
        << QByteArray("x")
        << QByteArray("HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain; "
                      "charset=utf-8\r\nContent-Length: 11\r\nConnection: "
                      "close\r\n\r\nbad request");
    // No token is sent, yet the answer is 404: the route is judged first.
    QTest::newRow("not found, 9") << QByteArray("GET /")
                                  << QByteArray(
                                         "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain; "
                                         "charset=utf-8\r\nContent-Length: 9\r\nConnection: "
                                         "close\r\n\r\nnot found");
    // The route exists and the token is missing, so this is the one row that gets as far as the
    // token check and fails there.
    QTest::newRow("unauthorized, 12")
        << request("/event/stop", "")
        << QByteArray(
               "HTTP/1.1 401 Unauthorized\r\nContent-Type: text/plain; "
               "charset=utf-8\r\nContent-Length: 12\r\nConnection: close\r\n\r\nunauthorized");
}

void TestRequestRouter::exactResponses()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, wire);
    QCOMPARE(RequestRouter::route(request, testToken).responseBytes(), wire);
}

// The lines are 17, 41, 19 and 19 bytes long with their line ends, the empty line adds 2 and the
// body 2, which makes 100.
void TestRequestRouter::healthAnswerIsTheHundredBytes()
{
    const QByteArray wire =
        RequestRouter::route("GET /health HTTP/1.1\r\n\r\n", testToken).responseBytes();
    // Compared before the text, so a changed length shows up as a plain number.
    QCOMPARE(wire.size(), 100);
    QCOMPARE(wire, QByteArray("HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\n"
                              "Content-Length: 2\r\nConnection: close\r\n\r\nok"));
}

// The rows place a difference at either end, in the length and in emptiness, the spots where a
// hand-written byte comparison goes wrong.
void TestRequestRouter::tokenComparison_data()
{
    QTest::addColumn<QByteArray>("candidate");
    QTest::addColumn<QByteArray>("secret");
    QTest::addColumn<bool>("equal");

    QTest::newRow("same") << QByteArray("abc123") << QByteArray("abc123") << true;
    QTest::newRow("first byte") << QByteArray("Xbc123") << QByteArray("abc123") << false;
    QTest::newRow("last byte") << QByteArray("abc12X") << QByteArray("abc123") << false;
    QTest::newRow("shorter") << QByteArray("abc") << QByteArray("abc123") << false;
    // The candidate begins with the secret, so stopping at the secret's end would accept it.
    QTest::newRow("longer") << QByteArray("abc123abc") << QByteArray("abc123") << false;
    // A loop that starts the secret again when it runs out would find every byte equal; the
    // lengths have to count too.
    QTest::newRow("repeats the secret") << QByteArray("abcabc") << QByteArray("abc") << false;
    // Two empty values are equal as bytes but must not pass, so that an empty stored token admits
    // nobody.
    QTest::newRow("both empty") << QByteArray() << QByteArray() << false;
    QTest::newRow("empty candidate") << QByteArray() << QByteArray("abc") << false;
    QTest::newRow("empty secret") << QByteArray("abc") << QByteArray() << false;
    // A comparison that reads a missing byte as zero would see no difference here.
    QTest::newRow("NUL against empty") << QByteArray(1, '\0') << QByteArray() << false;
}

void TestRequestRouter::tokenComparison()
{
    QFETCH(QByteArray, candidate);
    QFETCH(QByteArray, secret);
    QFETCH(bool, equal);
    QCOMPARE(RequestRouter::tokensEqual(candidate, secret), equal);
}

// No application object is created, which is enough because nothing here needs an event loop.
QTEST_APPLESS_MAIN(TestRequestRouter)
#include "tst_requestrouter.moc"
