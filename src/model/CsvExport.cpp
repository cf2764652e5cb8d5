#include "model/CsvExport.h"

#include "model/AtomicWriter.h"

#include <QSet>
#include <algorithm>

namespace {

const QByteArray lineEnd = QByteArrayLiteral("\r\n");

constexpr QFileDevice::Permissions exportPermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
    QFileDevice::ReadOther;

} // namespace

QByteArray CsvExport::field(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    if (!bytes.contains(',') && !bytes.contains('"') && !bytes.contains('\n') &&
        !bytes.contains('\r')) {
        return bytes;
    }
    bytes.replace('"', QByteArrayLiteral("\"\""));
    return '"' + bytes + '"';
}

QByteArray CsvExport::encode(const QList<DayRecord> &records,
                             const QHash<QString, QString> &currentNames)
{
    QByteArray out =
        QByteArrayLiteral("date,activity id,name,completed,goal,all goals met") + lineEnd;
    for (const DayRecord &record : records) {
        QSet<QString> idSet;
        for (auto it = record.goals.keyBegin(); it != record.goals.keyEnd(); ++it) {
            idSet.insert(*it);
        }
        for (auto it = record.completed.keyBegin(); it != record.completed.keyEnd(); ++it) {
            idSet.insert(*it);
        }
        QList<std::pair<QString, QString>> rows; // (name, id)
        for (const QString &id : idSet) {
            rows.append({record.names.value(id, currentNames.value(id)), id});
        }
        // By name as the user reads it, then by id, so that the same day always reads alike.
        std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) {
            const int byName = QString::compare(a.first, b.first, Qt::CaseInsensitive);
            return byName != 0 ? byName < 0 : a.second < b.second;
        });
        const QByteArray met =
            record.allGoalsMet ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
        for (const auto &[name, id] : rows) {
            const auto goal = record.goals.constFind(id);
            out += field(record.date) + ',' + field(id) + ',' + field(name) + ',' +
                   QByteArray::number(record.completed.value(id, 0)) + ',' +
                   (goal != record.goals.constEnd() ? QByteArray::number(*goal) : QByteArray()) +
                   ',' + met + lineEnd;
        }
    }
    return out;
}

QString CsvExport::write(const QString &path, const QList<DayRecord> &records,
                         const QHash<QString, QString> &currentNames)
{
    return AtomicWriter::write(path, encode(records, currentNames), exportPermissions);
}
