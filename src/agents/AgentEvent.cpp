/*
 * Maps each event to the fixed word that stands for it.
 */
#include "agents/AgentEvent.h"

QString AgentEvent::rawValue(Event event)
{
    switch (event) {
    case Event::start:
        return QStringLiteral("start");
    case Event::stop:
        return QStringLiteral("stop");
    }
    return {};
}
