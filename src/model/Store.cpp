/*
 * Holds the whole application state in memory and keeps its file in step. The constructor loads
 * the file or makes defaults, repairs the token and closes a finished day, all before anyone can
 * ask for the state. Later changes go through update(), which edits a copy and hands it to
 * setState() to compare, store and announce; saving is a separate step after that. applyRollover()
 * turns the running day into a history record and a streak, and has to run before new work is
 * credited. The statistics start from allRecords(), which joins the history with the running day.
 */
#include "model/Store.h"

#include "model/AtomicWriter.h"
#include "model/Clock.h"
#include "model/DataFolder.h"
#include "model/Saturating.h"
#include "model/UnreadableFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <algorithm>

namespace {

const QString stateFileName = QStringLiteral("state.json");

// Ten thousand years of hours: far beyond any meaningful reset hour, far inside QDateTime.
constexpr qint64 resetHourBound = 24 * 366 * 10000;

// One of these bits on the state file is enough for load() to write it again with owner-only
// permissions.
constexpr QFileDevice::Permissions othersAccess = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                  QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                  QFileDevice::WriteOther | QFileDevice::ExeOther;

} // namespace

Store::Store(const QString &folder, const Clock &clock, const DayFormatter &dayFormatter,
             QObject *parent)
    : QObject(parent), m_clock(clock), m_dayFormatter(dayFormatter), m_folder(folder)
{
    load();
}

void Store::load()
{
    if (!m_folder.isEmpty()) {
        if (DataFolder::prepare(m_folder) == DataFolder::Status::foreign) {
            // Another user could read the token there or swap the file under us: this run keeps
            // to memory.
            qWarning("Brisklet: the data folder %s belongs to another user; nothing is saved "
                     "in this run",
                     qUtf8Printable(QDir::toNativeSeparators(m_folder)));
        } else {
            m_stateFilePath = QDir(m_folder).filePath(stateFileName);
        }
    }

    std::optional<AppState> loaded;
    QByteArray onDisk;
    bool closedToOthers = false;
    // A missing file is an ordinary first launch: nothing is set aside and the defaults are used.
    if (!m_stateFilePath.isEmpty() && QFileInfo::exists(m_stateFilePath)) {
        QFile file(m_stateFilePath);
        // Far beyond what years of use write: not read whole into memory, but set aside.
        if (file.open(QIODevice::ReadOnly) && file.size() <= maxStateFileBytes) {
            onDisk = file.readAll();
            loaded = AppState::decode(onDisk);
            closedToOthers = !(file.permissions() & othersAccess);
        }
        // Reached when the file could not be opened or is too large, as well as when decoding
        // failed.
        if (!loaded) {
            preserveUnreadableFile();
        }
    }
    // Assigned directly, without stateChanged(): nobody can be connected while the constructor is
    // still running.
    m_state = loaded ? *loaded : defaultState(m_clock, m_dayFormatter);
    // A damaged or hand-edited file may leave the server without a real secret.
    if (!Settings::isUsableServerToken(m_state.settings.serverToken)) {
        // Replaced before the state is encoded below, so the bytes differ from the file and the
        // new token leads to a save.
        m_state.settings.serverToken = Exercise::newId();
    }
    applyRollover(m_state);
    // On most launches the file already holds exactly this state (the same day, nothing
    // repaired): writing it again would only wait for the disk before the server listens.
    m_saveBuffer = m_state.encode();
    // Three reasons to write: nothing was loaded, others have access to the file, or its bytes
    // differ. The comparison must come before save(), which takes over the buffer.
    if (!loaded || !closedToOthers || m_saveBuffer != onDisk) {
        save();
    }
}

void Store::preserveUnreadableFile()
{
    // Set aside before the first save puts a fresh state in its place.
    m_unreadableBackup = UnreadableFile::setAside(m_stateFilePath, m_clock.now());
    // Neither moved nor copied: writing over it would lose it, so this run keeps to memory.
    m_writesBlocked = !m_unreadableBackup;
}

void Store::setState(const AppState &state)
{
    // Equal states end here silently, so rolloverIfNeeded() can be called often without waking the
    // listeners.
    if (state == m_state) {
        return;
    }
    m_state = state;
    // Directly connected listeners run before the caller's save(), so lastSaveError() still tells
    // them about the save before.
    emit stateChanged(m_state);
}

void Store::update(const std::function<void(AppState &)> &change)
{
    // The change works on a copy, so several edits give one signal and no half-made state is
    // visible. An update() nested inside the change would be lost, because the outer copy then
    // replaces it.
    AppState next = m_state;
    change(next);
    setState(next);
}

void Store::save()
{
    if (m_stateFilePath.isEmpty()) {
        m_lastSaveError = QCoreApplication::translate("Store", "no data folder");
        return;
    }
    if (m_writesBlocked) {
        m_lastSaveError =
            QCoreApplication::translate("Store", "an unreadable state file could not be set aside");
        return;
    }
    // The bytes of the last save lend their memory to this one: a year of history is most of a
    // megabyte, and fresh memory for it on every change costs more than the encoding.
    QByteArray bytes = m_state.encode(std::move(m_saveBuffer));
    // Owner-only before the first byte of the token is written, also when an older file had
    // wider permissions.
    m_lastSaveError = AtomicWriter::write(m_stateFilePath, bytes, AtomicWriter::ownerOnly);
    // Handed back whether or not the write worked: between saves the buffer is spare memory, not a
    // record of what is on disk.
    m_saveBuffer = std::move(bytes);
}

qint64 Store::dayShiftSeconds(qint64 resetHour)
{
    // The clamp comes before the product, so the product cannot overflow: the bound is 87,840,000
    // hours, or 316,224,000,000 seconds. A reset hour of 4 gives 14,400.
    return Saturating::clamp(resetHour, -resetHourBound, resetHourBound) * 3600;
}

QString Store::dayKeyOf(const AppState &state) const
{
    // Moving the instant back makes the day turn at the reset hour. With a reset hour of 4, 03:30
    // on 10 May becomes 23:30 on 9 May and still counts for the 9th; 04:00 becomes midnight and
    // opens the 10th.
    return m_dayFormatter.format(m_clock.now().addSecs(-dayShiftSeconds(state.settings.resetHour)));
}

QString Store::todayKey() const
{
    return dayKeyOf(m_state);
}

QList<Exercise> Store::enabledIn(const AppState &state)
{
    QList<Exercise> enabled;
    for (const Exercise &exercise : state.exercises) {
        if (exercise.enabled) {
            enabled.append(exercise);
        }
    }
    return enabled;
}

QList<Exercise> Store::enabledExercises() const
{
    return enabledIn(m_state);
}

bool Store::allGoalsMet(const AppState &state)
{
    const QList<Exercise> enabled = enabledIn(state);
    // Without this check an empty list would pass the loop below, and a day with nothing to do
    // would extend the streak.
    if (enabled.isEmpty()) {
        return false;
    }
    for (const Exercise &exercise : enabled) {
        if (state.progress.amountFor(exercise.id) < exercise.dailyGoal) {
            return false;
        }
    }
    return true;
}

DayRecord Store::recordOf(const AppState &state, bool met)
{
    DayRecord record;
    record.date = state.progress.date;
    // Amounts are copied whole, including those of activities disabled during the day, while goals
    // and names cover the enabled ones. Keeping both in the record means a later rename or removal
    // leaves past days as they were.
    record.completed = state.progress.completed;
    for (const Exercise &exercise : enabledIn(state)) {
        record.goals.insert(exercise.id, exercise.dailyGoal);
        record.names.insert(exercise.id, exercise.name);
    }
    record.allGoalsMet = met;
    return record;
}

void Store::applyRollover(AppState &state) const
{
    // Taken from the state passed in, not from m_state, because update() hands over a copy whose
    // reset hour may already differ.
    const QString today = dayKeyOf(state);
    // Any other key closes the day, even an earlier one, as after the clock is set back. One call
    // closes just the day held in progress: progress dated Monday and rolled on Thursday gives a
    // record for Monday and none for the days between.
    if (today == state.progress.date) {
        return;
    }
    const bool met = allGoalsMet(state);
    // A day without enabled activities leaves no record, but it still sets the streak to 0 below,
    // since allGoalsMet() is false for it.
    if (!enabledIn(state).isEmpty()) {
        const DayRecord record = recordOf(state, met);
        QList<DayRecord> history = state.historyOrEmpty();
        // The same date can be closed twice when the day key has gone back; the later record
        // replaces the earlier one.
        history.removeIf([&](const DayRecord &r) { return r.date == record.date; });
        history.append(record);
        // Records are appended as days close, so the surplus is cut from the front: with 366
        // records, the first one goes.
        if (history.size() > historyLimit) {
            history.remove(0, history.size() - historyLimit);
        }
        state.history = std::move(history);
    }
    if (met) {
        state.streak.current = Saturating::add(state.streak.current, 1);
        state.streak.longest = std::max(state.streak.longest, state.streak.current);
        state.streak.lastCompletedDate = state.progress.date;
    } else {
        state.streak.current = 0;
    }
    // Comes last, because the record and the streak above are built from the old progress.
    state.progress = DailyProgress{today, {}};
}

void Store::rolloverIfNeeded()
{
    // Does not save. If the program ends before the next save(), load() finds the old day in the
    // file and closes it then.
    update([this](AppState &state) { applyRollover(state); });
}

std::optional<Exercise> Store::nextExercise() const
{
    QList<Exercise> candidates;
    for (const Exercise &exercise : enabledExercises()) {
        if (m_state.progress.amountFor(exercise.id) < exercise.dailyGoal) {
            candidates.append(exercise);
        }
    }
    if (candidates.isEmpty()) {
        return std::nullopt;
    }
    if (m_state.settings.rotationStrategy == Settings::RotationStrategy::random) {
        // bounded(n) gives 0 to n - 1, a valid index because the empty list has already returned.
        const auto index =
            QRandomGenerator::system()->bounded(static_cast<quint32>(candidates.size()));
        return candidates.at(index);
    }
    // The list's order is the rotation: the same activity comes back until its goal is met, then
    // the next unmet one follows.
    return candidates.first();
}

void Store::recordCompletion(const Exercise &exercise)
{
    update([&](AppState &state) {
        // Rolled over first, so that work done after the day has turned is credited to the new day
        // and not added to the one being closed. Both steps share one update() and so one signal.
        applyRollover(state);
        const qint64 done = state.progress.amountFor(exercise.id);
        state.progress.completed.insert(exercise.id,
                                        Saturating::add(done, exercise.amountPerAlert));
    });
    save();
}

void Store::replaceExercises(const QList<Exercise> &exercises)
{
    update([&](AppState &state) {
        state.exercises = exercises;
        QSet<QString> ids;
        for (const Exercise &exercise : exercises) {
            ids.insert(exercise.id);
        }
        // Drops today's amounts of removed activities; an activity that keeps its id keeps its
        // amount, even under a new name. Past records are left alone.
        state.progress.completed.removeIf([&](auto it) { return !ids.contains(it.key()); });
    });
    save();
}

void Store::resetActivitiesAndProgress()
{
    const QString today = todayKey();
    // The settings, with the port and the token, survive the reset.
    update([&](AppState &state) {
        state.exercises = defaultExercises();
        state.progress = DailyProgress{today, {}};
        state.streak = Streak{};
        state.history = QList<DayRecord>{};
    });
    save();
    emit historyCleared();
}

QList<Exercise> Store::defaultExercises()
{
    // Named in the user's language when it is made; from then on it is the user's own name.
    return {Exercise{Exercise::newId(), QCoreApplication::translate("Store", "Push-ups"),
                     Exercise::Kind::reps, 10, 40, true, std::nullopt}};
}

AppState Store::defaultState(const Clock &clock, const DayFormatter &dayFormatter)
{
    AppState state;
    state.exercises = defaultExercises();
    state.settings.globalEnabled = true;
    state.settings.cooldownMinutes = 10;
    state.settings.resetHour = 0;
    state.settings.alertIntensity = Settings::AlertIntensity::discreet;
    state.settings.rotationStrategy = Settings::RotationStrategy::nextUncompleted;
    // bounded(401) gives 0 to 400, so the port lies between 51800 and 52200.
    state.settings.serverPort = 51800 + QRandomGenerator::system()->bounded(401);
    // The token has the same form as an activity id: a random UUID, upper-case.
    state.settings.serverToken = Exercise::newId();
    state.settings.soundEnabled = true;
    // Needs no day shift because the reset hour set above is 0; another default there would have
    // to be applied here too.
    state.progress = DailyProgress{dayFormatter.format(clock.now()), {}};
    state.history = QList<DayRecord>{};
    return state;
}

DayRecord Store::currentDayRecord() const
{
    return recordOf(m_state, allGoalsMet(m_state));
}

QList<DayRecord> Store::allRecords() const
{
    const DayRecord current = currentDayRecord();
    QList<DayRecord> records = m_state.historyOrEmpty();
    // The running day replaces a closed record of the same date, so each calculation counts that
    // date once.
    records.removeIf([&](const DayRecord &r) { return r.date == current.date; });
    records.append(current);
    // History is in closing order, which a clock set back can leave out of date order. windowOf()
    // relies on the latest days being at the end.
    std::stable_sort(records.begin(), records.end(),
                     [](const DayRecord &a, const DayRecord &b) { return a.date < b.date; });
    return records;
}

qint64 Store::trackedDayCount() const
{
    const QList<DayRecord> records = allRecords();
    return std::count_if(records.begin(), records.end(),
                         [](const DayRecord &r) { return r.isTracked(); });
}

QList<DayRecord> Store::windowOf(const QList<DayRecord> &records, qint64 window) const
{
    // Counts records, not calendar days: 7 out of 30 takes the last seven, whatever gaps lie
    // between them. A window below 1, or as long as the list, gives everything.
    if (window >= 1 && window < records.size()) {
        return records.mid(records.size() - window);
    }
    return records;
}

double Store::goalHitRate(qint64 window) const
{
    qint64 tracked = 0;
    qint64 met = 0;
    for (const DayRecord &record : windowOf(allRecords(), window)) {
        if (record.isTracked()) {
            ++tracked;
            met += record.allGoalsMet ? 1 : 0;
        }
    }
    // Untracked days are left out of both counts: 7 records with 5 tracked and 4 met give 0.8.
    // With none tracked the rate is 0 instead of a division by zero.
    return tracked == 0 ? 0.0 : static_cast<double>(met) / static_cast<double>(tracked);
}

QList<Store::DailyPoint> Store::dailyPoints(qint64 days) const
{
    QHash<QString, DayRecord> byDate;
    for (const DayRecord &record : allRecords()) {
        byDate.insert(record.date, record);
    }
    const QTimeZone &zone = m_dayFormatter.timeZone();
    const QDate today = m_dayFormatter.toLocal(m_clock.now()).date();
    const qint64 n = std::max<qint64>(days, 1);
    QList<DailyPoint> points;
    // Runs from the oldest day to today: 7 days give offsets -6 to 0. A request for 0 or fewer was
    // raised to 1 and gives today alone.
    for (qint64 offset = -(n - 1); offset <= 0; ++offset) {
        const QDate date = today.addDays(offset);
        if (!date.isValid()) {
            continue;
        }
        DailyPoint point;
        point.date = DayFormatter::formatDate(date);
        // Asks the zone for the day's first moment, since a clock change can skip midnight.
        point.day = date.startOfDay(zone);
        // A day without a record keeps the defaults, so the chart has an empty bar there and not a
        // gap.
        const auto found = byDate.constFind(point.date);
        if (found != byDate.constEnd()) {
            point.fraction = found->completionFraction();
            point.metAll = found->allGoalsMet;
        }
        points.append(point);
    }
    return points;
}

QList<Store::ActivityTotal> Store::activityTotals(qint64 window) const
{
    const QList<DayRecord> records = windowOf(allRecords(), window);
    QStringList ids;
    QHash<QString, QString> names;
    // Enabled activities come first, in their own order and under their current names. The names
    // table also marks which ids are already listed.
    for (const Exercise &exercise : enabledExercises()) {
        if (!names.contains(exercise.id)) {
            ids.append(exercise.id);
            names.insert(exercise.id, exercise.name);
        }
    }
    for (const DayRecord &record : records) {
        // Adds activities known only from the records, such as removed ones. Records run from
        // oldest to newest, so the earliest name in the window is the one shown.
        for (auto it = record.names.begin(); it != record.names.end(); ++it) {
            if (!names.contains(it.key())) {
                ids.append(it.key());
                names.insert(it.key(), it.value());
            }
        }
    }
    QList<ActivityTotal> totals;
    for (const QString &id : ids) {
        qint64 total = 0;
        bool hadGoal = false;
        for (const DayRecord &record : records) {
            total = Saturating::add(total, record.completed.value(id, 0));
            hadGoal = hadGoal || record.goals.contains(id);
        }
        // A goal in the window keeps an activity listed at a total of 0, so neglected ones show up
        // too.
        if (total >= 1 || hadGoal) {
            totals.append(ActivityTotal{id, names.value(id), total});
        }
    }
    return totals;
}
