#pragma once

#include <QObject>
#include <QString>

/// What an agent's hook reports to the event server: the request protocol produces it, the
/// server hands it on, the application reacts to it. On its own so that the protocol code needs
/// nothing of the transport.
namespace AgentEvent {
Q_NAMESPACE

/// Raw values "start" and "stop" (rawValue()).
enum class Event
{
    /// The agent begins working on a prompt.
    start,
    /// The agent has finished.
    stop,
};
Q_ENUM_NS(Event)

/// The raw value of an event as it appears in the route and the log: "start" or "stop".
QString rawValue(Event event);

} // namespace AgentEvent
