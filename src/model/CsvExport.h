#pragma once

#include "model/DayRecord.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

/// The statistics as a table for a spreadsheet: one row per day and activity, with the columns
/// date, activity id, name, completed, goal and all goals met. RFC 4180: fields holding a comma,
/// a quote or a line break are quoted (quotes doubled), lines end in CRLF; UTF-8 without a BOM.
/// A text that a spreadsheet would run as a formula is written with a leading apostrophe.
class CsvExport
{
public:
    /// The table of `records` (oldest first, as Store::allRecords() gives them). A record that
    /// does not name an activity (one done while it was disabled) takes its name from
    /// `currentNames`, the activity list as it is now. The goal is empty for an activity that
    /// had no goal that day.
    static QByteArray encode(const QList<DayRecord> &records,
                             const QHash<QString, QString> &currentNames = {});

    /// Writes the table to `path` in one piece; an empty string on success, else why not. A
    /// symbolic link at `path` is refused, and one that appears there meanwhile is replaced,
    /// never written through.
    static QString write(const QString &path, const QList<DayRecord> &records,
                         const QHash<QString, QString> &currentNames = {});

    /// One field, quoted when it has to be; one that starts like a formula (`=`, `+`, `-`, `@`,
    /// a tab or a carriage return) gets a leading `'`, so that a spreadsheet shows it as text.
    static QByteArray field(const QString &text);
};
