#pragma once

#include "agents/AgentEvent.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

/// The whole request protocol of the loopback server, without any socket: what one received
/// chunk of bytes is answered with and which agent event, if any, it carries. Pure and
/// thread-safe, so the tests and the fuzzer drive it directly.
class RequestRouter
{
public:
    struct Answer
    {
        QByteArray status;                      ///< status line text, e.g. "200 OK"
        QByteArray body;                        ///< plain-text body, e.g. "ok"
        std::optional<AgentEvent::Event> event; ///< set for an authorised event request

        /// The exact bytes sent on the wire for this answer.
        QByteArray responseBytes() const { return RequestRouter::responseBytes(status, body); }
    };

    /// Routes one request as received. Bytes that are empty or not valid UTF-8 are an empty
    /// request ("400 Bad Request").
    static Answer route(QByteArrayView request, const QString &token);

    /// "HTTP/1.1 <status>", the three fixed headers, an empty line and the body, CR LF line ends.
    static QByteArray responseBytes(QByteArrayView status, QByteArrayView body);

    /// Compares a token a peer sent with the configured one in time that depends only on the
    /// length of what the peer sent, never on where the first difference is.
    static bool tokensEqual(QByteArrayView candidate, QByteArrayView secret);
};
