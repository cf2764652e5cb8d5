/*
 * Puts a TriggerEngine through agent starts, validations, snoozes, resets and ticks and checks its
 * phase, its pending activity, its signals and what reaches the store. A Fixture joins a temporary
 * folder, a clock the test moves and a Store, and the engine is then built on that store. Tests
 * arrange conditions by writing to the store, so order matters: what is written before the engine
 * exists shapes its first phase, what comes later waits for the next call, apart from the global
 * switch. A restart is played by opening a second Store on the same folder.
 */
#include "FakeClock.h"
#include "engine/TriggerEngine.h"
#include "model/DayFormatter.h"
#include "model/Store.h"

#include <QFile>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <limits>
#include <memory>

using Phase = TriggerEngine::Phase;

namespace {

// Both ends of the range serve as cooldown lengths and reset hours, and the upper one as a streak,
// where plain multiplying or adding would overflow.
constexpr qint64 int64Max = std::numeric_limits<qint64>::max();
constexpr qint64 int64Min = std::numeric_limits<qint64>::min();

// The id fills the first two fields, so tests can compare single letters. The values go in by
// position: a change in the order of Exercise's members has to be followed here.
Exercise activity(const QString &id, qint64 perAlert, qint64 goal, bool enabled = true)
{
    return Exercise{id, id, Exercise::Kind::reps, perAlert, goal, enabled, std::nullopt};
}

QDateTime utc(int y, int m, int d, int h, int min = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s), Qt::UTC);
}

// Takes a local wall clock time. The tables use it for ordinary days only; moments around a clock
// change are given in UTC, because a local time there can be missing or occur twice.
QDateTime inZone(const char *zone, int y, int m, int d, int h, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), QTimeZone(zone));
}

/// A store in a temporary folder, on a clock the test moves, in the zone the test names.
struct Fixture
{
    // Noon by default, so tests that move the clock by some minutes or an hour stay within the
    // same day.
    explicit Fixture(QDateTime now = utc(2025, 3, 5, 12), QTimeZone zone = QTimeZone("UTC"))
        : clock(std::move(now)), formatter(std::move(zone))
    {
        store = std::make_unique<Store>(dir.path(), clock, formatter);
    }

    /// Activities A (10 per nudge, goal 40) and B (5, goal 20), nothing done yet.
    void twoActivities()
    {
        // Replaces the activities and empties the progress but leaves settings and streak alone,
        // so a test can call it again halfway to reopen the goals.
        store->update([](AppState &s) {
            s.exercises = {activity("A", 10, 40), activity("B", 5, 20)};
            s.progress.completed.clear();
        });
    }
    // Sets the amount outright and does not add to it; the other activities keep theirs.
    void setDone(const QString &id, qint64 amount)
    {
        store->update([&](AppState &s) { s.progress.completed[id] = amount; });
    }
    // The change goes through Store::update(), which is how an engine already built on the store
    // gets to notice the global switch.
    void settings(const std::function<void(Settings &)> &change)
    {
        store->update([&](AppState &s) { change(s.settings); });
    }
    // Built on request and not in the constructor, so a test can first write the state the engine
    // is to find. The engine refers to the store, so it has to be gone before the fixture; a local
    // declared after the fixture takes care of that.
    std::unique_ptr<TriggerEngine> engine() { return std::make_unique<TriggerEngine>(*store); }

    // Members are destroyed in reverse order, so the order here matters: the store goes first,
    // while the clock and formatter it works with still exist, and the folder goes last.
    QTemporaryDir dir;
    FakeClock clock;
    DayFormatter formatter;
    std::unique_ptr<Store> store;
};

// Conditions arranged through the store after the engine reached its starting phase, so the
// engine has not reacted to them yet (except the global switch, which it watches).
enum Condition
{
    // Each value is a bit of its own, so a row can join several with | and phaseTransitions()
    // tests them one by one. Joining gives an int, which is why the table column is an int too.
    none = 0,
    switchOff = 1,
    snoozeRunning = 2,
    allGoalsMet = 4,
    cooldownRunning = 8,
    noneEnabled = 16,
    // A is met and B not: the first candidate in line is now B.
    firstMet = 32,
    // A at 30 of 40, B met: validating A completes the day.
    lastMissing = 64
};

// The one thing a row does once its phase and conditions stand. Most are calls on the engine;
// switchTurnedOff only writes to the store and relies on the engine watching it.
enum class Trigger
{
    start,
    validate,
    snooze,
    switchTurnedOff,
    reset,
    refresh
};

} // namespace

// Test tables keep their values by meta type, so the type has to be declared before addColumn()
// and QFETCH can carry it. The macro specialises a Qt template and therefore stands outside the
// unnamed namespace.
Q_DECLARE_METATYPE(Trigger)
Q_DECLARE_METATYPE(SnoozeOption)

class TestTriggerEngine : public QObject
{
    Q_OBJECT

private slots:
    void phaseTransitions_data();
    void phaseTransitions();
    void constructionShowsPersistedState_data();
    void constructionShowsPersistedState();
    void startSetsActivityBeforePhaseAndPassesOnlyChanges();
    void stopNeverChangesTheNudge();
    void switchOffOnlyNotesTheEvent();
    void cooldown();
    void cooldownIsGoneAfterRestart();
    void cooldownLength_data();
    void cooldownLength();
    void nextUncompletedOrder();
    void randomPicksOnlyCandidates();
    void validationEvents_data();
    void validationEvents();
    void validateWithoutNudgeIsIgnored();
    void snooze_data();
    void snooze();
    void snoozeSurvivesRestart();
    void wakeUpEndsSnooze();
    void switchWatchClearsPendingAtOnce();
    void switchOffWhileSnoozedKeepsSnoozed();
    void nextResetDateAcrossDaylightSaving_data();
    void nextResetDateAcrossDaylightSaving();
    void nextResetDateWithOddResetHour_data();
    void nextResetDateWithOddResetHour();
    void tickRollsOverAndRefreshes();
    void tickTimer();
};

// Each row holds a starting phase, the conditions set after it was reached, one trigger and the
// outcome. Rows that hold for several phases come from loops, and the phase name in front keeps
// their names apart.
void TestTriggerEngine::phaseTransitions_data()
{
    QTest::addColumn<Phase>("from");
    QTest::addColumn<int>("conditions");
    QTest::addColumn<Trigger>("trigger");
    QTest::addColumn<Phase>("expected");
    QTest::addColumn<QString>("pending"); // id of pendingExercise afterwards, empty for none

    const Phase idle = Phase::idle, pending = Phase::pending, snoozed = Phase::snoozed,
                autoOff = Phase::autoOff;
    const QList<std::pair<const char *, Phase>> all{
        {"idle", idle}, {"pending", pending}, {"snoozed", snoozed}, {"autoOff", autoOff}};
    // For cases where a nudge in hand changes the outcome; pending then has a row of its own or
    // none.
    const QList<std::pair<const char *, Phase>> notPending{
        {"idle", idle}, {"snoozed", snoozed}, {"autoOff", autoOff}};
    // Returns the new row, so the caller streams the five values into it in the order of the
    // columns.
    auto row = [](const char *from, const char *what) -> QTestData & {
        return QTest::addRow("%s, %s", from, what);
    };

    // Agent start, guards in their order.
    for (const auto &[name, from] : notPending) {
        // There is no such row for pending: writing the switch already ends the nudge while the
        // conditions are being arranged, and the phase check before the trigger would fail.
        row(name, "start, switch off: unchanged")
            << from << int(switchOff) << Trigger::start << from << "";
    }
    for (const auto &[name, from] : all) {
        // A start that finds a snooze or all goals met changes the phase but leaves the activity
        // as it was. Coming from pending, A is therefore still set although the phase is now
        // snoozed or autoOff.
        const QString kept = from == pending ? "A" : "";
        row(name, "start, snoozed")
            << from << int(snoozeRunning) << Trigger::start << snoozed << kept;
        row(name, "start, all goals met")
            << from << int(allGoalsMet) << Trigger::start << autoOff << kept;
    }
    row("pending", "start: same activity")
        << pending << int(none) << Trigger::start << pending << "A";
    // A nudge in hand is not chosen anew: A is met and a fresh choice would give B, yet A stays.
    row("pending", "start, another first in line: same activity")
        << pending << int(firstMet) << Trigger::start << pending << "A";
    // The cooldown holds back new nudges; it does not take away one that is already raised.
    row("pending", "start, cooldown: still pending")
        << pending << int(cooldownRunning) << Trigger::start << pending << "A";
    for (const auto &[name, from] : notPending) {
        row(name, "start, cooldown: unchanged")
            << from << int(cooldownRunning) << Trigger::start << from << "";
        row(name, "start, candidate") << from << int(none) << Trigger::start << pending << "A";
        row(name, "start, first met: next candidate")
            << from << int(firstMet) << Trigger::start << pending << "B";
        // A start with no candidate at all ends in autoOff, whereas refreshPhase() makes the same
        // state idle, as the last rows of this table show.
        row(name, "start, nothing enabled")
            << from << int(noneEnabled) << Trigger::start << autoOff << "";
    }
    // This row and the next two set two conditions at once, so the expected phase tells which
    // guard is asked first. Here idle means the switch won; had the snooze been asked first, the
    // phase would be snoozed.
    row("idle", "start, switch off before snooze")
        << idle << int(switchOff | snoozeRunning) << Trigger::start << idle << "";
    row("idle", "start, snooze before goals")
        << idle << int(snoozeRunning | allGoalsMet) << Trigger::start << snoozed << "";
    row("idle", "start, goals before cooldown")
        << idle << int(allGoalsMet | cooldownRunning) << Trigger::start << autoOff << "";

    // Validation.
    row("pending", "validate") << pending << int(none) << Trigger::validate << idle << "";
    row("pending", "validate the last missing amount")
        << pending << int(lastMissing) << Trigger::validate << autoOff << "";
    for (const auto &[name, from] : notPending) {
        row(name, "validate: ignored") << from << int(none) << Trigger::validate << from << "";
    }

    // Snooze works in every phase and drops the nudge.
    for (const auto &[name, from] : all) {
        row(name, "snooze") << from << int(none) << Trigger::snooze << snoozed << "";
    }

    // The global switch and the General tab's reset end a pending nudge, then refresh.
    row("pending", "switch off") << pending << int(none) << Trigger::switchTurnedOff << idle << "";
    // The snooze was written to the store without the engine reacting. Ending the nudge brings the
    // refresh that finds it, so the result is snoozed and not idle.
    row("pending", "switch off, snooze set")
        << pending << int(snoozeRunning) << Trigger::switchTurnedOff << snoozed << "";
    for (const auto &[name, from] : notPending) {
        // With no nudge to end, the engine leaves its phase alone: autoOff stays autoOff here,
        // although refreshPhase() with the switch off gives idle.
        row(name, "switch off: refresh only at the next tick")
            << from << int(none) << Trigger::switchTurnedOff << from << "";
    }
    row("pending", "reset") << pending << int(none) << Trigger::reset << idle << "";
    row("pending", "reset, snooze set")
        << pending << int(snoozeRunning) << Trigger::reset << snoozed << "";

    // refreshPhase(): snoozed / switch off / all met / else.
    row("pending", "refresh: untouched")
        << pending << int(allGoalsMet | snoozeRunning) << Trigger::refresh << pending << "A";
    for (const auto &[name, from] : notPending) {
        // The refresh asks for the snooze before the switch, the other way round from an agent
        // start, so both together give snoozed.
        row(name, "refresh, snoozed")
            << from << int(snoozeRunning | switchOff) << Trigger::refresh << snoozed << "";
        // The switch comes before the goals: with it off, met goals do not lead to autoOff.
        row(name, "refresh, switch off")
            << from << int(switchOff | allGoalsMet) << Trigger::refresh << idle << "";
        row(name, "refresh, all met")
            << from << int(allGoalsMet) << Trigger::refresh << autoOff << "";
        row(name, "refresh, open goals") << from << int(none) << Trigger::refresh << idle << "";
        row(name, "refresh, nothing enabled")
            << from << int(noneEnabled) << Trigger::refresh << idle << "";
    }
}

// Works in three stages: bring a fresh engine to the starting phase, arrange the conditions, fire
// one trigger. The phase is checked after each stage, so a mistake in the preparation is not taken
// for a wrong transition.
void TestTriggerEngine::phaseTransitions()
{
    QFETCH(Phase, from);
    QFETCH(int, conditions);
    QFETCH(Trigger, trigger);
    QFETCH(Phase, expected);
    QFETCH(QString, pending);

    Fixture f;
    f.twoActivities();
    auto engine = f.engine();
    QCOMPARE(engine->phase(), Phase::idle);

    // A cooldown begins with a validation, so it has to be made before the starting phase is set
    // up. The validation credits A with 10, which setDone() takes back, and leaves the engine idle
    // again.
    if (conditions & cooldownRunning) {
        engine->handleAgentStart();
        engine->validate();
        f.setDone("A", 0);
        QVERIFY(engine->cooldownRemaining());
    }
    // Reach the starting phase; the cooldown is lifted meanwhile so a nudge can be raised.
    f.settings([](Settings &s) { s.cooldownMinutes = 0; });
    switch (from) {
    case Phase::idle:
        break;
    case Phase::pending:
        engine->handleAgentStart();
        break;
    case Phase::snoozed:
        engine->snooze(SnoozeOption::oneHour);
        // Erasing the end of the snooze leaves the phase at snoozed with no snooze running, so a
        // row without snoozeRunning tests the phase alone.
        f.settings([](Settings &s) { s.snoozeUntil = std::nullopt; });
        break;
    case Phase::autoOff:
        f.setDone("A", 40);
        f.setDone("B", 20);
        engine->refreshPhase();
        // Reopens the goals without telling the engine. It stays in autoOff over open goals, the
        // starting point the rows without allGoalsMet need.
        f.twoActivities();
        break;
    }
    // With ten minutes set again, an earlier validation counts once more, and since the clock has
    // not moved the full cooldown is left. Rows without cooldownRunning have no validation behind
    // them, so nothing starts here.
    f.settings([](Settings &s) { s.cooldownMinutes = 10; });
    QCOMPARE(engine->phase(), from);

    if (conditions & snoozeRunning) {
        // The clock stands still in this test, so any time ahead of it keeps the snooze running
        // through the trigger.
        f.settings([&](Settings &s) { s.snoozeUntil = f.clock.now().addSecs(600); });
    }
    if (conditions & allGoalsMet) {
        f.setDone("A", 40);
        f.setDone("B", 20);
    }
    if (conditions & firstMet) {
        f.setDone("A", 40);
    }
    if (conditions & lastMissing) {
        f.setDone("A", 30);
        f.setDone("B", 20);
    }
    if (conditions & noneEnabled) {
        f.store->update([](AppState &s) {
            for (Exercise &e : s.exercises) {
                e.enabled = false;
            }
        });
    }
    if (conditions & switchOff) {
        f.settings([](Settings &s) { s.globalEnabled = false; });
    }
    // Shows that the writes above left the phase alone, so whatever differs below comes from the
    // trigger.
    QCOMPARE(engine->phase(), from);

    switch (trigger) {
    case Trigger::start:
        engine->handleAgentStart();
        break;
    case Trigger::validate:
        engine->validate();
        break;
    case Trigger::snooze:
        engine->snooze(SnoozeOption::thirtyMinutes);
        break;
    case Trigger::switchTurnedOff:
        // No call on the engine: the transition has to come from its watch on the store.
        f.settings([](Settings &s) { s.globalEnabled = false; });
        break;
    case Trigger::reset:
        // The store is reset first and the engine told afterwards, so that its refresh sees the
        // state after the reset. The row with a snooze expects snoozed, so the reset must leave
        // the snooze in place.
        f.store->resetActivitiesAndProgress();
        engine->resetAfterStoreReset();
        break;
    case Trigger::refresh:
        engine->refreshPhase();
        break;
    }

    QCOMPARE(engine->phase(), expected);
    QCOMPARE(engine->pendingExercise() ? engine->pendingExercise()->id : QString(), pending);
}

void TestTriggerEngine::constructionShowsPersistedState_data()
{
    QTest::addColumn<int>("conditions");
    QTest::addColumn<Phase>("expected");

    QTest::newRow("fresh") << int(none) << Phase::idle;
    QTest::newRow("snooze running") << int(snoozeRunning) << Phase::snoozed;
    QTest::newRow("all goals met") << int(allGoalsMet) << Phase::autoOff;
    // Like refreshPhase() and unlike an agent start, construction gives idle when nothing is
    // enabled.
    QTest::newRow("nothing enabled") << int(noneEnabled) << Phase::idle;
}

void TestTriggerEngine::constructionShowsPersistedState()
{
    QFETCH(int, conditions);
    QFETCH(Phase, expected);

    Fixture f;
    f.twoActivities();
    if (conditions & snoozeRunning) {
        f.settings([&](Settings &s) { s.snoozeUntil = f.clock.now().addSecs(60); });
    }
    if (conditions & allGoalsMet) {
        f.setDone("A", 40);
        f.setDone("B", 20);
    }
    if (conditions & noneEnabled) {
        f.store->update([](AppState &s) { s.exercises = {activity("A", 10, 40, false)}; });
    }
    // Everything is in the store before this line, unlike in phaseTransitions(), so the
    // constructor itself has to work out the phase.
    auto engine = f.engine();
    QCOMPARE(engine->phase(), expected);
    // Whatever phase is restored, the nudge, the time of the last event and the cooldown start out
    // empty.
    QVERIFY(!engine->pendingExercise());
    QVERIFY(!engine->lastEventAt());
    QVERIFY(!engine->cooldownRemaining());
}

// Writes the signals into one list in the order they arrive, which separate spies could not show.
// The phase entry also reads pendingExercise() from inside the slot, so it records what an
// observer would find at that moment.
void TestTriggerEngine::startSetsActivityBeforePhaseAndPassesOnlyChanges()
{
    Fixture f;
    f.twoActivities();
    auto engine = f.engine();
    QStringList log;
    connect(engine.get(), &TriggerEngine::willChange, this, [&] { log << "will"; });
    connect(engine.get(), &TriggerEngine::pendingExerciseChanged, this,
            [&](const std::optional<Exercise> &e) {
                log << "exercise:" + (e ? e->id : QString("none"));
            });
    connect(engine.get(), &TriggerEngine::phaseChanged, this, [&](Phase p) {
        // Observers of the phase already find the activity.
        log << QString("phase:%1:%2").arg(int(p)).arg(engine->pendingExercise() ? "set" : "none");
    });
    connect(engine.get(), &TriggerEngine::lastEventAtChanged, this, [&] { log << "event"; });

    engine->handleAgentStart();
    // Each change is announced by a willChange of its own. The event time comes first, then the
    // activity, then the phase. The digits are the enum's values, 1 for pending and 0 for idle, so
    // reordering Phase changes these strings.
    QCOMPARE(log, QStringList({"will", "event", "will", "exercise:A", "will", "phase:1:set"}));

    log.clear();
    // Gives the second start a different time to report; the activity and the phase stay equal and
    // must not be signalled again.
    f.clock.advance(5);
    engine->handleAgentStart(); // still pending: only the time moves
    engine->refreshPhase();
    QCOMPARE(log, QStringList({"will", "event"}));

    log.clear();
    engine->validate();
    // A validation is not an agent event, so no event entry appears. The activity is cleared
    // before the phase changes, which keeps the rule that phase observers find it up to date.
    QCOMPARE(log, QStringList({"will", "exercise:none", "will", "phase:0:none"}));

    log.clear();
    engine->refreshPhase();
    engine->validate();
    // In idle with open goals both calls have nothing to change, so not even willChange is sent. A
    // tick is different: it sends willChange every time.
    QVERIFY(log.isEmpty());
}

void TestTriggerEngine::stopNeverChangesTheNudge()
{
    Fixture f;
    f.twoActivities();
    auto engine = f.engine();
    engine->recordAgentStop();
    QCOMPARE(engine->lastEventAt(), f.clock.now());
    QCOMPARE(engine->phase(), Phase::idle);

    engine->handleAgentStart();
    f.clock.advance(90);
    // The spies are created after the start, so they count only what the stop causes.
    QSignalSpy phases(engine.get(), &TriggerEngine::phaseChanged);
    QSignalSpy exercises(engine.get(), &TriggerEngine::pendingExerciseChanged);
    engine->recordAgentStop();
    QCOMPARE(engine->lastEventAt(), f.clock.now());
    QCOMPARE(engine->phase(), Phase::pending);
    QCOMPARE(engine->pendingExercise()->id, QString("A"));
    QCOMPARE(phases.count(), 0);
    QCOMPARE(exercises.count(), 0);
}

void TestTriggerEngine::switchOffOnlyNotesTheEvent()
{
    Fixture f;
    f.twoActivities();
    // Off before the engine exists, so the start itself has to respect the stored switch; the
    // watch on changes has nothing to react to.
    f.settings([](Settings &s) { s.globalEnabled = false; });
    auto engine = f.engine();
    QSignalSpy phases(engine.get(), &TriggerEngine::phaseChanged);
    engine->handleAgentStart();
    QCOMPARE(engine->lastEventAt(), f.clock.now());
    QCOMPARE(phases.count(), 0);
    QVERIFY(!engine->pendingExercise());
}

void TestTriggerEngine::cooldown()
{
    Fixture f;
    f.twoActivities();
    auto engine = f.engine();
    QVERIFY(!engine->cooldownRemaining());
    engine->handleAgentStart();
    engine->validate();
    QCOMPARE(engine->lastCompletionAt(), f.clock.now());
    // The default setting amounts to 600 seconds. Traced below: after 250 s 350 are left, after
    // 599 s one, and at exactly 600 s the result is empty and not 0.0, so the next start raises a
    // nudge.
    QCOMPARE(engine->cooldownRemaining(), 600.0);

    f.clock.advance(250);
    engine->handleAgentStart();
    QCOMPARE(engine->phase(), Phase::idle);
    QCOMPARE(engine->cooldownRemaining(), 350.0);

    // Counted from the validation, not from the agent event just now.
    f.clock.advance(349);
    QCOMPARE(engine->cooldownRemaining(), 1.0);
    f.clock.advance(1);
    QVERIFY(!engine->cooldownRemaining());
    engine->handleAgentStart();
    QCOMPARE(engine->phase(), Phase::pending);

    // A clock set back never makes the cooldown longer than its length.
    engine->validate();
    // Counted plainly, an elapsed time of -86400 s would leave 600 + 86400 = 87000 s; the result
    // has to stop at 600.
    f.clock.advance(-86400);
    QCOMPARE(engine->cooldownRemaining(), 600.0);

    // With 0 minutes there is never a cooldown.
    f.settings([](Settings &s) { s.cooldownMinutes = 0; });
    QVERIFY(!engine->cooldownRemaining());
}

void TestTriggerEngine::cooldownIsGoneAfterRestart()
{
    Fixture f;
    f.twoActivities();
    auto engine = f.engine();
    engine->handleAgentStart();
    engine->validate();
    QVERIFY(engine->cooldownRemaining());
    // This is unique_ptr's reset(): it destroys the engine, and the cooldown must go with it.
    engine.reset();

    // The fixture's own store stays open; this one starts from what was saved in the folder.
    Store reopened(f.dir.path(), f.clock, f.formatter);
    TriggerEngine restarted(reopened);
    QVERIFY(!restarted.cooldownRemaining());
    restarted.handleAgentStart();
    QCOMPARE(restarted.phase(), Phase::pending);
}

void TestTriggerEngine::cooldownLength_data()
{
    QTest::addColumn<qint64>("minutes");
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<double>("atLeast"); // -1: no cooldown

    // Used as a lower bound and not as an exact value, which leaves the engine free to cap very
    // long cooldowns as long as they stay out of reach.
    const double tenThousandYears = 10000.0 * 365 * 86400;
    QTest::newRow("largest") << int64Max << 0LL << tenThousandYears;
    QTest::newRow("largest, a year later") << int64Max << 365LL * 86400 << tenThousandYears;
    // The smallest number of minutes whose seconds no longer fit. int64Max / 60 is
    // 153722867280912930, and one minute more makes a product 53 above int64Max. Wrapped around it
    // would be negative and look like no cooldown.
    QTest::newRow("minutes overflow seconds") << int64Max / 60 + 1 << 0LL << tenThousandYears;
    // 525600 minutes are 365 days; one day has passed, so 364 are left.
    QTest::newRow("a year") << 525600LL << 86400LL << 364.0 * 86400;
    QTest::newRow("negative") << -5LL << 0LL << -1.0;
    QTest::newRow("smallest") << int64Min << 0LL << -1.0;
}

void TestTriggerEngine::cooldownLength()
{
    QFETCH(qint64, minutes);
    QFETCH(qint64, elapsed);
    QFETCH(double, atLeast);

    Fixture f;
    f.twoActivities();
    f.settings([&](Settings &s) { s.cooldownMinutes = minutes; });
    auto engine = f.engine();
    // The first nudge comes even with the largest setting, because the cooldown counts from a
    // validation and there has been none.
    engine->handleAgentStart();
    QCOMPARE(engine->phase(), Phase::pending);
    engine->validate();
    f.clock.advance(elapsed);
    const std::optional<double> remaining = engine->cooldownRemaining();
    if (atLeast < 0) {
        QVERIFY(!remaining);
        return;
    }
    QVERIFY(remaining);
    QVERIFY2(*remaining >= atLeast, qPrintable(QString::number(*remaining)));
    engine->handleAgentStart();
    QCOMPARE(engine->phase(), Phase::idle);
}

void TestTriggerEngine::nextUncompletedOrder()
{
    Fixture f;
    f.store->update([](AppState &s) {
        s.exercises = {activity("A", 10, 40), activity("B", 5, 20), activity("C", 5, 10)};
        s.progress.completed = {{"A", 40}};
        // Without a cooldown each start in the loop can raise the next nudge at once; otherwise
        // the second round would have no activity to read.
        s.settings.cooldownMinutes = 0;
    });
    auto engine = f.engine();
    QStringList asked;
    for (int i = 0; i < 6; ++i) {
        engine->handleAgentStart();
        asked << engine->pendingExercise()->id;
        engine->validate();
    }
    // A is met from the beginning. B needs 20 / 5 = 4 nudges and C 10 / 5 = 2, six in all, which
    // is the length of the loop. The engine stays with one activity until its goal is met and does
    // not alternate.
    QCOMPARE(asked, QStringList({"B", "B", "B", "B", "C", "C"}));
    QCOMPARE(engine->phase(), Phase::autoOff);
}

void TestTriggerEngine::randomPicksOnlyCandidates()
{
    Fixture f;
    f.store->update([](AppState &s) {
        // A is met and D disabled, which leaves B, C and E. C, at 3 of 10, shows that a started
        // activity remains a candidate.
        s.exercises = {activity("A", 10, 40), activity("B", 5, 20), activity("C", 5, 10),
                       activity("D", 1, 5, false), activity("E", 1, 5)};
        s.progress.completed = {{"A", 40}, {"C", 3}};
        s.settings.rotationStrategy = Settings::RotationStrategy::random;
    });
    auto engine = f.engine();
    QSet<QString> seen;
    for (int i = 0; i < 300; ++i) {
        engine->handleAgentStart();
        QCOMPARE(engine->phase(), Phase::pending);
        seen.insert(engine->pendingExercise()->id);
        // Since nothing is validated, no cooldown starts and the amounts stay the same, so each
        // round draws from the same three candidates. The store itself is not reset here.
        engine->resetAfterStoreReset(); // drops the nudge without crediting it
    }
    // Every candidate comes up (a miss in 300 fair draws is below 1e-50); nothing else does.
    QCOMPARE(seen, QSet<QString>({"B", "C", "E"}));
}

void TestTriggerEngine::validationEvents_data()
{
    QTest::addColumn<qint64>("before");
    QTest::addColumn<qint64>("raisedTo"); // A's amount changed after the nudge was raised; -1 no
    QTest::addColumn<qint64>("bDone");
    QTest::addColumn<qint64>("streak");
    QTest::addColumn<bool>("goalJustMet");
    QTest::addColumn<bool>("allGoalsMet");
    QTest::addColumn<qint64>("streakIfCompleted");
    QTest::addColumn<qint64>("after");

    // A: 10 per nudge, goal 40. B: goal 20.
    QTest::newRow("ordinary") << 0LL << -1LL << 0LL << 3LL << false << false << 4LL << 10LL;
    // 30 + 10 reaches the goal of 40 exactly, which counts as met. streakIfCompleted is the streak
    // plus one, here 3 + 1 = 4, even though B is still open.
    QTest::newRow("goal just met, B open")
        << 30LL << -1LL << 0LL << 3LL << true << false << 4LL << 40LL;
    // 35 + 10 = 45: the full amount is credited and not cut at the goal.
    QTest::newRow("past the goal in one step")
        << 35LL << -1LL << 0LL << 0LL << true << false << 1LL << 45LL;
    QTest::newRow("last missing amount")
        << 30LL << -1LL << 20LL << 7LL << true << true << 8LL << 40LL;
    // The amount rises to 45 only after the nudge, because with 45 from the start A would not be
    // chosen. The goal was passed before the validation, so goalJustMet is false while the amount
    // still grows to 55.
    QTest::newRow("already above goal")
        << 30LL << 45LL << 0LL << 0LL << false << false << 1LL << 55LL;
    // The two flags are independent: the day is complete, although this validation was not the one
    // that met A's goal.
    QTest::newRow("already above goal, all met")
        << 30LL << 45LL << 20LL << 2LL << false << true << 3LL << 55LL;
    // One more than int64Max would overflow, so the value stays where it is.
    QTest::newRow("streak saturates")
        << 30LL << -1LL << 20LL << int64Max << true << true << int64Max << 40LL;
}

void TestTriggerEngine::validationEvents()
{
    QFETCH(qint64, before);
    QFETCH(qint64, raisedTo);
    QFETCH(qint64, bDone);
    QFETCH(qint64, streak);
    QFETCH(bool, goalJustMet);
    QFETCH(bool, allGoalsMet);
    QFETCH(qint64, streakIfCompleted);
    QFETCH(qint64, after);

    Fixture f;
    f.twoActivities();
    f.setDone("A", before);
    f.setDone("B", bDone);
    f.store->update([&](AppState &s) { s.streak.current = streak; });
    auto engine = f.engine();
    engine->handleAgentStart();
    // Needs `before` below 40 in each row; otherwise the start would pick B or nothing.
    QCOMPARE(engine->pendingExercise()->id, QString("A"));
    if (raisedTo >= 0) {
        f.setDone("A", raisedTo);
    }
    QSignalSpy events(engine.get(), &TriggerEngine::validationEvents);
    engine->validate();

    QCOMPARE(events.count(), 1);
    const auto event = events.at(0).at(0).value<TriggerEngine::ValidationEvent>();
    QCOMPARE(event.exercise, activity("A", 10, 40));
    QCOMPARE(event.goalJustMet, goalJustMet);
    QCOMPARE(event.allGoalsMet, allGoalsMet);
    QCOMPARE(event.streakIfCompleted, streakIfCompleted);
    QCOMPARE(f.store->state().progress.amountFor("A"), after);
    // The phase follows the amounts after crediting: a completed day leads to autoOff at once,
    // without waiting for a tick.
    QCOMPARE(engine->phase(), allGoalsMet ? Phase::autoOff : Phase::idle);

    // Credited and saved.
    Store reopened(f.dir.path(), f.clock, f.formatter);
    QCOMPARE(reopened.state().progress.amountFor("A"), after);
}

void TestTriggerEngine::validateWithoutNudgeIsIgnored()
{
    Fixture f;
    f.twoActivities();
    auto engine = f.engine();
    QSignalSpy events(engine.get(), &TriggerEngine::validationEvents);
    engine->validate();
    // Repeats the check from the snoozed phase, so validation is refused there as well as in idle.
    engine->snooze(SnoozeOption::thirtyMinutes);
    engine->validate();
    QCOMPARE(events.count(), 0);
    QVERIFY(f.store->state().progress.completed.isEmpty());
    QVERIFY(!engine->lastCompletionAt());
}

void TestTriggerEngine::snooze_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<qint64>("resetHour");
    QTest::addColumn<SnoozeOption>("option");
    QTest::addColumn<QDateTime>("until");

    QTest::newRow("30 minutes") << utc(2025, 3, 5, 23, 50) << 0LL << SnoozeOption::thirtyMinutes
                                << utc(2025, 3, 6, 0, 20);
    // The reset hour of 4 has no influence here; it matters only for untilTomorrow.
    QTest::newRow("1 hour") << utc(2025, 3, 5, 12, 10) << 4LL << SnoozeOption::oneHour
                            << utc(2025, 3, 5, 13, 10);
    QTest::newRow("until tomorrow, 23:30, reset 0")
        << utc(2025, 3, 5, 23, 30) << 0LL << SnoozeOption::untilTomorrow << utc(2025, 3, 6, 0);
    // At 02:00 with reset 4 the day that began on 4 March is still running, so tomorrow begins two
    // hours later on the same calendar date.
    QTest::newRow("until tomorrow, 02:00, reset 4")
        << utc(2025, 3, 5, 2) << 4LL << SnoozeOption::untilTomorrow << utc(2025, 3, 5, 4);
    // The moment of the reset already belongs to the new day, so the snooze runs a full 24 hours
    // and not zero seconds.
    QTest::newRow("until tomorrow, exactly 04:00:00, reset 4")
        << utc(2025, 3, 5, 4) << 4LL << SnoozeOption::untilTomorrow << utc(2025, 3, 6, 4);
    QTest::newRow("until tomorrow, 05:00, reset 4")
        << utc(2025, 3, 5, 5) << 4LL << SnoozeOption::untilTomorrow << utc(2025, 3, 6, 4);
    QTest::newRow("until tomorrow, 03:59:59, reset 4")
        << utc(2025, 3, 5, 3, 59, 59) << 4LL << SnoozeOption::untilTomorrow << utc(2025, 3, 5, 4);
    QTest::newRow("until tomorrow, end of year")
        << utc(2025, 12, 31, 22) << 0LL << SnoozeOption::untilTomorrow << utc(2026, 1, 1, 0);
}

void TestTriggerEngine::snooze()
{
    QFETCH(QDateTime, now);
    QFETCH(qint64, resetHour);
    QFETCH(SnoozeOption, option);
    QFETCH(QDateTime, until);

    Fixture f(now);
    f.twoActivities();
    f.settings([&](Settings &s) { s.resetHour = resetHour; });
    auto engine = f.engine();
    // Raises a nudge first, so the checks below can show that snoozing drops it.
    engine->handleAgentStart();
    QCOMPARE(engine->phase(), Phase::pending);

    engine->snooze(option);
    QCOMPARE(engine->phase(), Phase::snoozed);
    QVERIFY(!engine->pendingExercise());
    QCOMPARE(f.store->state().settings.snoozeUntil, until);
    QVERIFY(engine->isSnoozed());

    // Snoozed until exactly then: not a second longer.
    f.clock.set(until.addSecs(-1));
    engine->tick();
    QCOMPARE(engine->phase(), Phase::snoozed);
    f.clock.set(until);
    // isSnoozed() goes by the clock and is false at once, while the phase follows only with the
    // tick on the next line.
    QVERIFY(!engine->isSnoozed());
    engine->tick();
    // Idle and not pending: the nudge dropped by the snooze does not come back when it ends.
    QCOMPARE(engine->phase(), Phase::idle);
    // An expired snooze is not erased.
    QCOMPARE(f.store->state().settings.snoozeUntil, until);
}

void TestTriggerEngine::snoozeSurvivesRestart()
{
    Fixture f;
    f.twoActivities();
    {
        auto engine = f.engine();
        engine->handleAgentStart();
        engine->snooze(SnoozeOption::oneHour);
    }
    // One minute of the hour is left, so the restarted engine has to read the saved end of the
    // snooze to show the right phase.
    f.clock.advance(59 * 60);
    Store reopened(f.dir.path(), f.clock, f.formatter);
    TriggerEngine restarted(reopened);
    QCOMPARE(restarted.phase(), Phase::snoozed);
    restarted.handleAgentStart();
    QCOMPARE(restarted.phase(), Phase::snoozed);
    QVERIFY(!restarted.pendingExercise());
}

void TestTriggerEngine::wakeUpEndsSnooze()
{
    Fixture f;
    f.twoActivities();
    auto engine = f.engine();
    engine->snooze(SnoozeOption::untilTomorrow);
    engine->wakeUp();
    QCOMPARE(engine->phase(), Phase::idle);
    Store reopened(f.dir.path(), f.clock, f.formatter);
    // Waking up erases the saved end of the snooze, unlike a snooze that runs out, so a restart
    // does not fall back into it.
    QVERIFY(!reopened.state().settings.snoozeUntil);
}

void TestTriggerEngine::switchWatchClearsPendingAtOnce()
{
    Fixture f;
    f.twoActivities();
    auto engine = f.engine();
    engine->handleAgentStart();
    QSignalSpy phases(engine.get(), &TriggerEngine::phaseChanged);

    // Unrelated changes of the state pass by.
    f.setDone("B", 5);
    // Writes the value the switch already has. Only a change to off may end the nudge, not each
    // write to the setting.
    f.settings([](Settings &s) { s.globalEnabled = true; });
    QCOMPARE(engine->phase(), Phase::pending);

    f.settings([](Settings &s) { s.globalEnabled = false; });
    QCOMPARE(engine->phase(), Phase::idle);
    QVERIFY(!engine->pendingExercise());
    QCOMPARE(phases.count(), 1);

    // Turning it back on waits for the next agent start.
    f.settings([](Settings &s) { s.globalEnabled = true; });
    QCOMPARE(engine->phase(), Phase::idle);
    engine->handleAgentStart();
    QCOMPARE(engine->phase(), Phase::pending);
}

void TestTriggerEngine::switchOffWhileSnoozedKeepsSnoozed()
{
    Fixture f;
    f.twoActivities();
    auto engine = f.engine();
    engine->snooze(SnoozeOption::thirtyMinutes);
    f.settings([](Settings &s) { s.globalEnabled = false; });
    // With the switch off and the snooze still running, the refresh must keep snoozed; once the 30
    // minutes are over the same refresh finds the switch off and gives idle.
    engine->tick();
    QCOMPARE(engine->phase(), Phase::snoozed);
    f.clock.advance(30 * 60);
    engine->tick();
    QCOMPARE(engine->phase(), Phase::idle);
}

void TestTriggerEngine::nextResetDateAcrossDaylightSaving_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<qint64>("resetHour");
    QTest::addColumn<QDateTime>("after");
    QTest::addColumn<QDateTime>("expected");

    // Europe/Berlin springs forward on 30 March 2025 (02:00 CET becomes 03:00 CEST) and falls
    // back on 26 October 2025 (03:00 CEST becomes 02:00 CET). The next day begins when the
    // store's day key changes: resetHour hours after local midnight.
    const QByteArray berlin = "Europe/Berlin";
    // Midnight in Berlin is 23:00 UTC on 29 March; two hours later it is 01:00 UTC, which the
    // clocks there show as 03:00.
    QTest::newRow("spring: 02:00 does not exist, the day begins at 03:00 CEST")
        << berlin << 2LL << utc(2025, 3, 29, 12) << utc(2025, 3, 30, 1);
    QTest::newRow("spring: asked at 01:30 CET")
        << berlin << 2LL << utc(2025, 3, 30, 0, 30) << utc(2025, 3, 30, 1);
    // Asked exactly at the reset, the answer is the next one and not the same moment. Summer time
    // now holds, so 02:00 on 31 March is 00:00 UTC.
    QTest::newRow("spring: asked right after the gap")
        << berlin << 2LL << utc(2025, 3, 30, 1) << utc(2025, 3, 31, 0);
    // Four elapsed hours after 23:00 UTC are 03:00 UTC. The skipped hour makes that 05:00 on the
    // wall clock, so the reset hour is not a clock reading on this day.
    QTest::newRow("spring: reset 4 begins at 05:00 CEST")
        << berlin << 4LL << utc(2025, 3, 30, 0) << utc(2025, 3, 30, 3);
    QTest::newRow("spring: midnight")
        << berlin << 0LL << utc(2025, 3, 29, 22, 30) << utc(2025, 3, 29, 23);
    QTest::newRow("spring: the day after is ordinary")
        << berlin << 2LL << utc(2025, 3, 30, 12) << inZone("Europe/Berlin", 2025, 3, 31, 2);
    // Midnight is 22:00 UTC on 25 October, still summer time; two hours on is 00:00 UTC, the first
    // of the two 02:00s.
    QTest::newRow("autumn: 02:00 exists twice, the day begins at the first")
        << berlin << 2LL << utc(2025, 10, 25, 12) << utc(2025, 10, 26, 0);
    QTest::newRow("autumn: asked in the first 02:30")
        << berlin << 2LL << utc(2025, 10, 26, 0, 30) << inZone("Europe/Berlin", 2025, 10, 27, 2);
    // The second 02:30 lies after the first 02:00, so the day has already begun and must not begin
    // again at the repeated hour.
    QTest::newRow("autumn: asked in the second 02:30")
        << berlin << 2LL << utc(2025, 10, 26, 1, 30) << inZone("Europe/Berlin", 2025, 10, 27, 2);
    // 22:00 UTC plus four hours is 02:00 UTC, by then winter time, so the wall clock shows 03:00.
    QTest::newRow("autumn: reset 4 begins at 03:00 CET")
        << berlin << 4LL << utc(2025, 10, 25, 23) << utc(2025, 10, 26, 2);
    QTest::newRow("autumn: midnight")
        << berlin << 0LL << utc(2025, 10, 25, 21) << utc(2025, 10, 25, 22);
    // America/Santiago springs forward at midnight (7 September 2024, 24:00 -04 becomes 01:00
    // -03): that day has no midnight and begins at 01:00.
    QTest::newRow("Santiago: no midnight, the day begins at 01:00")
        << QByteArray("America/Santiago") << 0LL << utc(2024, 9, 8, 3, 30) << utc(2024, 9, 8, 4);
}

void TestTriggerEngine::nextResetDateAcrossDaylightSaving()
{
    QFETCH(QByteArray, zone);
    QFETCH(qint64, resetHour);
    QFETCH(QDateTime, after);
    QFETCH(QDateTime, expected);

    // The clock stands at `after` as well, so that todayKey() below speaks of the same moment as
    // the question to the engine.
    Fixture f(after, QTimeZone(zone));
    // A system without data for the zone fails here and not with a puzzling date further down.
    QVERIFY(f.formatter.timeZone().isValid());
    f.settings([&](Settings &s) { s.resetHour = resetHour; });
    auto engine = f.engine();
    const QDateTime reset = engine->nextResetDate(after);
    QCOMPARE(reset.toUTC(), expected.toUTC());

    // The store agrees: the key of `after` lasts until just before the reset, and changes there.
    const QString keyAfter = f.store->todayKey();
    f.clock.set(reset.addSecs(-1));
    QCOMPARE(f.store->todayKey(), keyAfter);
    f.clock.set(reset);
    QVERIFY(f.store->todayKey() != keyAfter);
}

void TestTriggerEngine::nextResetDateWithOddResetHour_data()
{
    QTest::addColumn<qint64>("resetHour");
    QTest::addColumn<QDateTime>("expected"); // invalid: only checked against the store

    const QDateTime after = utc(2025, 3, 5, 12);
    // One hour before midnight: at noon on 5 March the next start of a day is 23:00 that same
    // evening.
    QTest::newRow("-1: the day begins at 23:00") << -1LL << utc(2025, 3, 5, 23);
    QTest::newRow("24: midnight, a day behind") << 24LL << utc(2025, 3, 6, 0);
    QTest::newRow("25: 01:00") << 25LL << utc(2025, 3, 6, 1);
    // 1000 = 41 * 24 + 16, so the day begins at 16:00, four hours after the time asked.
    QTest::newRow("1000") << 1000LL << utc(2025, 3, 5, 16);
    // -1000 = -42 * 24 + 8, so the day begins at 08:00. At noon that has passed for 5 March, which
    // leaves 6 March.
    QTest::newRow("-1000") << -1000LL << utc(2025, 3, 6, 8);
    // No date is given for the two extremes; the invalid value skips the exact comparison, while
    // the bounds and the agreement with the store are still checked.
    QTest::newRow("largest") << int64Max << QDateTime();
    QTest::newRow("smallest") << int64Min << QDateTime();
}

void TestTriggerEngine::nextResetDateWithOddResetHour()
{
    QFETCH(qint64, resetHour);
    QFETCH(QDateTime, expected);

    // A hand-edited file may hold any hour; the day key and the snooze follow the store.
    for (const QByteArray &zone : {QByteArray("UTC"), QByteArray("Europe/Berlin")}) {
        Fixture f(utc(2025, 3, 5, 12), QTimeZone(zone));
        f.settings([&](Settings &s) { s.resetHour = resetHour; });
        auto engine = f.engine();
        const QDateTime after = f.clock.now();
        const QDateTime reset = engine->nextResetDate(after);
        // Whatever the hour, the reset lies strictly ahead and no more than two days away, so a
        // snooze until tomorrow can neither end at once nor last for ages.
        QVERIFY(reset > after);
        QVERIFY(reset <= after.addDays(2));
        // The expected times are worked out for UTC; the Berlin round rests on the other checks.
        if (zone == "UTC" && expected.isValid()) {
            QCOMPARE(reset.toUTC(), expected);
        }
        const QString keyAfter = f.store->todayKey();
        // Two empty keys would compare equal below and hide a date that could not be worked out.
        QVERIFY(!keyAfter.isEmpty());
        f.clock.set(reset.addSecs(-1));
        QCOMPARE(f.store->todayKey(), keyAfter);
        f.clock.set(reset);
        QVERIFY(f.store->todayKey() != keyAfter);

        // Snoozing "until tomorrow" with it works as well.
        f.clock.set(after);
        engine->snooze(SnoozeOption::untilTomorrow);
        QCOMPARE(f.store->state().settings.snoozeUntil, reset);
    }
}

void TestTriggerEngine::tickRollsOverAndRefreshes()
{
    Fixture f(utc(2025, 3, 5, 23, 50));
    f.twoActivities();
    f.setDone("A", 40);
    f.setDone("B", 20);
    auto engine = f.engine();
    QCOMPARE(engine->phase(), Phase::autoOff);
    QSignalSpy will(engine.get(), &TriggerEngine::willChange);

    engine->tick();
    QCOMPARE(engine->phase(), Phase::autoOff);
    QCOMPARE(will.count(), 1); // every tick asks for a redraw

    // 23:50 plus 15 minutes is 00:05 on 6 March, past the reset.
    f.clock.advance(15 * 60);
    engine->tick();
    // Idle within the same tick needs the day to roll over before the phase is refreshed; the
    // other way round the old amounts would still count as met and give autoOff.
    QCOMPARE(engine->phase(), Phase::idle);
    QCOMPARE(f.store->state().progress.date, QString("2025-03-06"));
    QVERIFY(f.store->state().progress.completed.isEmpty());
    // Both goals were met on 5 March, so the finished day adds one to the streak.
    QCOMPARE(f.store->state().streak.current, 1);

    // The tick does not save: the file still holds the day before.
    QFile file(f.store->stateFilePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(AppState::decode(file.readAll())->progress.date, QString("2025-03-05"));

    // With nothing enabled a start gives autoOff and the next tick idle again.
    f.store->update([](AppState &s) { s.exercises = {activity("A", 10, 40, false)}; });
    // No candidate at a start gives autoOff, but a refresh does not count an empty list of goals
    // as met, so the phase lasts only until the next tick.
    engine->handleAgentStart();
    QCOMPARE(engine->phase(), Phase::autoOff);
    engine->tick();
    QCOMPARE(engine->phase(), Phase::idle);
}

void TestTriggerEngine::tickTimer()
{
    Fixture f;
    auto engine = f.engine();
    // The timer is found by its object name among the engine's direct children, so renaming it or
    // giving it another parent breaks this test.
    auto *timer = engine->findChild<QTimer *>("tickTimer", Qt::FindDirectChildrenOnly);
    QVERIFY(timer);
    QVERIFY(timer->isActive());
    QVERIFY(!timer->isSingleShot());
    QCOMPARE(timer->interval(), 15000);
    QCOMPARE(timer->thread(), QThread::currentThread());

    // The timer's signal runs the tick.
    QSignalSpy will(engine.get(), &TriggerEngine::willChange);
    // Fires the signal by name, since QTimer::timeout is private to emit, and so avoids a wait of
    // 15 seconds. The direct call returns after the connected slots have run, so the count can be
    // checked at once.
    QVERIFY(QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection));
    QCOMPARE(will.count(), 1);
}

// Runs the tests under a QCoreApplication, which is enough for timers and needs no display. The
// moc include that follows is required because the class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestTriggerEngine)
#include "tst_triggerengine.moc"
