/*
 * Writes and reads instants in a single fixed-width UTC form, so that what format() gives for a
 * four-digit year parse() takes back, to the second.
 */
#include "model/IsoDate.h"

namespace IsoDate {

QString format(const QDateTime &instant)
{
    // Converted first, so the fields are those of UTC whatever zone the instant carries;
    // milliseconds are dropped, not rounded.
    const QDateTime utc = instant.toUTC();
    const QDate d = utc.date();
    const QTime t = utc.time();
    return QStringLiteral("%1-%2-%3T%4:%5:%6Z")
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.second(), 2, 10, QLatin1Char('0'));
}

std::optional<QDateTime> parse(const QString &text)
{
    // yyyy-MM-ddTHH:mm:ssZ, exactly 20 characters, ASCII digits only.
    static constexpr char shape[] = "dddd-dd-ddTdd:dd:ddZ";
    if (text.size() != 20) {
        return std::nullopt;
    }
    for (qsizetype i = 0; i < 20; ++i) {
        const QChar c = text.at(i);
        if (shape[i] == 'd') {
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
                return std::nullopt;
            }
        } else if (c != QLatin1Char(shape[i])) {
            return std::nullopt;
        }
    }
    // Needs no checks of its own, as the shape test has already proved these places to be digits:
    // number(5, 2) on "2025-03-04T15:20:00Z" gives 3.
    auto number = [&](qsizetype from, qsizetype length) {
        int value = 0;
        for (qsizetype i = from; i < from + length; ++i) {
            value = value * 10 + (text.at(i).unicode() - '0');
        }
        return value;
    };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2));
    // The shape lets a date like 2025-02-30 or an hour of 24 through; they are stopped here.
    if (!date.isValid() || !time.isValid()) {
        return std::nullopt;
    }
    return QDateTime(date, time, Qt::UTC);
}

} // namespace IsoDate
