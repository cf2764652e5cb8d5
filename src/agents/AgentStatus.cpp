/*
 * Reduces three flags to one state; an undetected agent outranks whatever its file holds.
 */
#include "agents/AgentStatus.h"

AgentStatus::Connection AgentStatus::connection() const
{
    if (!detected) {
        return Connection::notDetected;
    }
    if (!installed) {
        return Connection::disconnected;
    }
    return current ? Connection::connected : Connection::outdated;
}
