#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

/// The one date form of the state file: "2025-03-04T15:20:00Z", UTC, whole seconds. Qt's own
/// ISO reader accepts more (offsets, fractions, missing seconds); the file format does not.
namespace IsoDate {

QString format(const QDateTime &instant);
std::optional<QDateTime> parse(const QString &text);

} // namespace IsoDate
