/*
 * Resolves configuration paths and gives agents a starting status whose detection follows the
 * folder on disk.
 */
#include "agents/Agent.h"

#include <QDir>
#include <QFileInfo>

QString AgentPlaces::fromEnvironment(const QString &variable, const QString &fallback) const
{
    const QString value = environment.value(variable);
    // Only the variable's value is cleaned, turning "/a/b/" into "/a/b"; the fallback is returned
    // unchanged.
    return value.isEmpty() ? fallback : QDir::cleanPath(value);
}

QString AgentPlaces::underHome(const QString &relative) const
{
    return home + QLatin1Char('/') + relative;
}

bool Agent::isDetected() const
{
    return QFileInfo::exists(configFolder());
}

AgentStatus Agent::freshStatus() const
{
    AgentStatus status;
    status.agent = m_id;
    status.detected = isDetected();
    return status;
}
