/*
 * Keeps per-day counters in a list sorted by date with no date twice, and mirrors the whole list
 * to a JSON file after each change. Construction derives the file's path and loads it; from then
 * on recordTurn(), recordNudge() and recordAnswered() go through count(), which, like clear(),
 * edits the list, saves and then emits changed(). A failed save does not undo the change in
 * memory: it shows only in m_lastSaveError, which the next save overwrites.
 */
#include "model/AgentActivityLog.h"

#include "model/AtomicWriter.h"
#include "model/Clock.h"
#include "model/JsonFields.h"
#include "model/Saturating.h"
#include "model/Store.h"
#include "model/UnreadableFile.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace {

const QString fileName = QStringLiteral("activity.json");

// Admits only keys of fixed width that name a real date, so that comparing them as strings gives
// date order; "2023-02-30" has ten characters but is rejected.
bool isDayKey(const QString &text)
{
    return text.size() == 10 && QDate::fromString(text, QStringLiteral("yyyy-MM-dd")).isValid();
}

} // namespace

AgentActivityLog::AgentActivityLog(const Store &store, QObject *parent)
    : QObject(parent), m_store(store)
{
    const QString statePath = store.stateFilePath();
    // Without a state file path m_filePath stays empty, which makes load() return at once and
    // save() only record an error.
    if (!statePath.isEmpty()) {
        m_filePath = QFileInfo(statePath).dir().filePath(fileName);
    }
    load();
    connect(&store, &Store::historyCleared, this, &AgentActivityLog::clear);
}

void AgentActivityLog::load()
{
    if (m_filePath.isEmpty() || !QFileInfo::exists(m_filePath)) {
        return;
    }
    // Stays empty when the file cannot be opened as well as when decode() rejects it, so both end
    // in preserveUnreadableFile().
    std::optional<QList<DayCounts>> loaded;
    QFile file(m_filePath);
    if (file.open(QIODevice::ReadOnly)) {
        loaded = decode(file.readAll());
    }
    if (loaded) {
        m_days = *loaded;
    } else {
        preserveUnreadableFile();
    }
}

void AgentActivityLog::preserveUnreadableFile()
{
    m_unreadableBackup = UnreadableFile::setAside(m_filePath, m_store.clock().now());
    // Without a backup name the old file still stands at m_filePath, and the next save would
    // overwrite it; the block lasts as long as this object.
    m_writesBlocked = !m_unreadableBackup;
}

void AgentActivityLog::recordTurn()
{
    count(&DayCounts::turns);
}

void AgentActivityLog::recordNudge()
{
    count(&DayCounts::nudges);
}

void AgentActivityLog::recordAnswered()
{
    count(&DayCounts::answered);
}

void AgentActivityLog::clear()
{
    m_days.clear();
    save();
    emit changed();
}

void AgentActivityLog::count(qint64 DayCounts::*field)
{
    const QString today = m_store.todayKey();
    auto found = std::find_if(m_days.begin(), m_days.end(),
                              [&](const DayCounts &day) { return day.date == today; });
    if (found == m_days.end()) {
        DayCounts day;
        day.date = today;
        // Day keys normally only grow, but a clock set back may bring an earlier one: keep the
        // list in date order.
        const auto at =
            std::lower_bound(m_days.begin(), m_days.end(), today,
                             [](const DayCounts &d, const QString &key) { return d.date < key; });
        found = m_days.insert(at, day);
    }
    (*found).*field = Saturating::add((*found).*field, 1);
    // Trimming waits until the counter is raised, since remove() invalidates `found`; with 366
    // days the single oldest goes from the front.
    if (m_days.size() > dayLimit) {
        m_days.remove(0, m_days.size() - dayLimit);
    }
    save();
    emit changed();
}

// Works on plain string comparison because the keys sort like dates; a range that ends before it
// starts gives zeros.
AgentActivityLog::Totals AgentActivityLog::totals(const QString &firstDay,
                                                  const QString &lastDay) const
{
    Totals totals;
    for (const DayCounts &day : m_days) {
        if (day.date >= firstDay && day.date <= lastDay) {
            totals.turns = Saturating::add(totals.turns, day.turns);
            totals.nudges = Saturating::add(totals.nudges, day.nudges);
            totals.answered = Saturating::add(totals.answered, day.answered);
        }
    }
    return totals;
}

void AgentActivityLog::save()
{
    if (m_filePath.isEmpty()) {
        m_lastSaveError = QCoreApplication::translate("AgentActivityLog", "no data folder");
        return;
    }
    if (m_writesBlocked) {
        m_lastSaveError = QCoreApplication::translate(
            "AgentActivityLog", "an unreadable counts file could not be set aside");
        return;
    }
    m_lastSaveError = AtomicWriter::write(m_filePath, encode(m_days), AtomicWriter::ownerOnly);
}

QByteArray AgentActivityLog::encode(const QList<DayCounts> &days)
{
    QJsonArray list;
    for (const DayCounts &day : days) {
        list.append(QJsonObject{{QStringLiteral("answered"), day.answered},
                                {QStringLiteral("date"), day.date},
                                {QStringLiteral("nudges"), day.nudges},
                                {QStringLiteral("turns"), day.turns}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("days"), list}})
        .toJson(QJsonDocument::Indented);
}

// All or nothing: one bad entry rejects the whole file, so load() sets it aside rather than
// dropping days unnoticed.
std::optional<QList<AgentActivityLog::DayCounts>> AgentActivityLog::decode(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const std::optional<QJsonArray> list =
        JsonFields::array(document.object(), QStringLiteral("days"));
    if (!list) {
        return std::nullopt;
    }
    QList<DayCounts> days;
    for (const QJsonValue &entry : *list) {
        if (!entry.isObject()) {
            return std::nullopt;
        }
        const QJsonObject object = entry.toObject();
        const auto date = JsonFields::string(object, QStringLiteral("date"));
        const auto turns = JsonFields::integer(object, QStringLiteral("turns"));
        const auto nudges = JsonFields::integer(object, QStringLiteral("nudges"));
        const auto answered = JsonFields::integer(object, QStringLiteral("answered"));
        if (!date || !isDayKey(*date) || !turns || !nudges || !answered) {
            return std::nullopt;
        }
        // The order must follow the struct: the three counters share a type, so a swap would
        // compile.
        days.append(DayCounts{*date, *turns, *nudges, *answered});
    }
    // A hand-edited file may repeat or reorder days: the last entry of a date wins.
    std::stable_sort(days.begin(), days.end(),
                     [](const DayCounts &a, const DayCounts &b) { return a.date < b.date; });
    // Equal dates are now neighbours in file order, so turns 3 and then 5 for one date leave 5.
    QList<DayCounts> unique;
    for (const DayCounts &day : days) {
        if (!unique.isEmpty() && unique.last().date == day.date) {
            unique.last() = day;
        } else {
            unique.append(day);
        }
    }
    // Limiting after merging keeps repeated dates from pushing out real days: 400 different dates
    // lose the 35 oldest.
    if (unique.size() > dayLimit) {
        unique.remove(0, unique.size() - dayLimit);
    }
    return unique;
}
