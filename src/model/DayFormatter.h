#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

/// Formats instants as day keys ("yyyy-MM-dd", Gregorian) in one fixed time zone. The
/// application makes one with the system zone captured at launch, so a change of the system
/// zone takes effect at the next launch; tests make one with the zone they need.
class DayFormatter
{
public:
    explicit DayFormatter(QTimeZone zone);

    QString format(const QDateTime &instant) const;
    /// The instant converted into the formatter's zone.
    QDateTime toLocal(const QDateTime &instant) const;
    const QTimeZone &timeZone() const { return m_zone; }

    static QString formatDate(const QDate &date);

private:
    QTimeZone m_zone;
};
