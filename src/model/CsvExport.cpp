#include "model/CsvExport.h"

#include "model/AtomicWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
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
    // An activity named "=HYPERLINK(…)" or "@SUM(…)" would otherwise run as a formula in the
    // spreadsheet the file is opened in, with the rights of whoever opens it.
    static constexpr QByteArrayView formulaStarts("=+-@\t\r");
    if (!bytes.isEmpty() && formulaStarts.contains(bytes.front())) {
        bytes.prepend('\'');
    }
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
    // The path is the user's choice, often in a folder others may write to (a shared or
    // temporary one), where a link planted at the name would have the export replace whatever
    // it points to, a .bashrc as well. Writing through it is never what the user asked for, and
    // replacing the link in silence would break one they made themselves: the export refuses
    // and says so. A link planted after this check is replaced, not followed.
    if (QFileInfo(path).isSymLink()) {
        return QCoreApplication::translate(
                   "CsvExport", "%1 is a link to another file; choose that file or another name")
            .arg(QDir::toNativeSeparators(path));
    }
    return AtomicWriter::write(path, encode(records, currentNames), exportPermissions,
                               AtomicWriter::Links::replace);
}
