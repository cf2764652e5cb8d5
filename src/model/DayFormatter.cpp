#include "model/DayFormatter.h"

DayFormatter::DayFormatter(QTimeZone zone) : m_zone(std::move(zone)) {}

QString DayFormatter::format(const QDateTime &instant) const
{
    return formatDate(toLocal(instant).date());
}

QDateTime DayFormatter::toLocal(const QDateTime &instant) const
{
    return instant.toTimeZone(m_zone);
}

QString DayFormatter::formatDate(const QDate &date)
{
    if (!date.isValid()) {
        return {};
    }
    // QDate::toString with a format is locale-independent, which is what a key needs.
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}
