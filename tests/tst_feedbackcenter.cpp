/*
 * Checks how FeedbackCenter turns engine events into confetti state and sound cues, with a
 * recorder standing in for real audio output. Each test builds a Fixture, which wires a Store in a
 * temporary directory, a settable clock, a TriggerEngine and a SoundPlayer together, and then
 * creates the center on top where it needs one. Events reach the center either through real engine
 * calls such as handleAgentStart and validate, or by emitting the engine's validationEvents signal
 * by hand. Results are read back from the center's getters, from its change signals, and from the
 * recorder's log, where the order of entries matters.
 */
#include "FakeClock.h"
#include "engine/FeedbackCenter.h"
#include "engine/SoundCue.h"
#include "engine/SoundOutput.h"
#include "engine/SoundPlayer.h"
#include "engine/TriggerEngine.h"
#include "model/DayFormatter.h"
#include "model/Store.h"

#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <memory>

using Celebration = FeedbackCenter::Celebration;
using Phase = TriggerEngine::Phase;

namespace {

/// Writes down every cue made, stopped and played: "create:Pop", "stop:Pop", "play:Pop".
class RecordingOutput : public SoundOutput
{
public:
    // Appends to the log of the output that made it through a reference, so that RecordingOutput
    // has to outlive its cues.
    class Cue : public SoundCue
    {
    public:
        Cue(QString name, QStringList &log) : m_name(std::move(name)), m_log(log) {}
        void stop() override { m_log << "stop:" + m_name; }
        void play() override { m_log << "play:" + m_name; }

    private:
        QString m_name;
        QStringList &m_log;
    };

    std::unique_ptr<SoundCue> createCue(const QString &name) override
    {
        // Logged before the lookup in missing, so a request that yields null still leaves a trace;
        // missingCueIsSilenceAndAskedAgain counts those entries.
        log << "create:" + name;
        if (missing.contains(name)) {
            return nullptr;
        }
        return std::make_unique<Cue>(name, log);
    }

    /// Only the cues that were played, in order.
    QStringList played() const
    {
        QStringList result;
        for (const QString &entry : log) {
            if (entry.startsWith("play:")) {
                // Drops the five characters of the prefix: "play:Pop" becomes "Pop".
                result << entry.mid(5);
            }
        }
        return result;
    }

    QStringList log;
    QSet<QString> missing;
};

// Builds an exercise whose id also fills the second field, so tests need to give only the id, the
// amount per alert and the goal.
Exercise activity(const QString &id, qint64 perAlert, qint64 goal)
{
    return Exercise{id, id, Exercise::Kind::reps, perAlert, goal, true, std::nullopt};
}

// Owns everything a test needs. A test declares its center after the Fixture, so the center is
// destroyed first, while the store, engine and player it was given still exist.
struct Fixture
{
    Fixture()
        : clock(QDateTime(QDate(2025, 3, 5), QTime(12, 0), Qt::UTC)), formatter(QTimeZone("UTC")),
          store(dir.path(), clock, formatter), player(output)
    {
        // The state is seeded before the engine is built on the store. The zero cooldown goes with
        // tests that raise a new nudge right after validating, without moving the clock, and the
        // streak of 6 is what completingTheDayThroughTheEngine counts on from.
        store.update([](AppState &s) {
            s.exercises = {activity("A", 10, 40), activity("B", 5, 20)};
            s.settings.cooldownMinutes = 0;
            s.streak.current = 6;
        });
        engine = std::make_unique<TriggerEngine>(store);
    }

    // Takes an optional because an absent setting is a case of its own: the tests expect it to
    // play sounds just as true does.
    void sound(std::optional<bool> enabled)
    {
        store.update([&](AppState &s) { s.settings.soundEnabled = enabled; });
    }
    // Not called by the constructor, so a test can first change settings or bring the engine into
    // a phase, as constructedWhilePendingPlaysGlass does.
    std::unique_ptr<FeedbackCenter> center()
    {
        return std::make_unique<FeedbackCenter>(store, *engine, player);
    }

    // Declaration order matters from here down: members are initialised in this order, and the
    // store needs the directory path, clock and formatter, while the player needs the output.
    // Destruction runs in reverse, so the engine goes before the store.
    QTemporaryDir dir;
    FakeClock clock;
    DayFormatter formatter;
    Store store;
    RecordingOutput output;
    SoundPlayer player;
    std::unique_ptr<TriggerEngine> engine;
};

} // namespace

class TestFeedbackCenter : public QObject
{
    Q_OBJECT

private slots:
    void initialValues();
    void validationRules_data();
    void validationRules();
    void intensityFollowsEachValidation();
    void glassOncePerEntryIntoPending_data();
    void glassOncePerEntryIntoPending();
    void constructedWhilePendingPlaysGlass();
    void heldNudgeCueComesWhenTheHoldEnds_data();
    void heldNudgeCueComesWhenTheHoldEnds();
    void twoQuickValidationsRestartPop();
    void missingCueIsSilenceAndAskedAgain();
    void completingTheDayThroughTheEngine();
    void celebrationEquality();
};

void TestFeedbackCenter::initialValues()
{
    Fixture f;
    auto center = f.center();
    QCOMPARE(center->confettiTrigger(), 0);
    QCOMPARE(center->confettiIntensity(), ConfettiIntensity::burst);
    QVERIFY(!center->lastCelebration());
    QVERIFY(!center->lastValidationAt());
    // Looks at the whole log rather than played(), so even a cue that was created but not played
    // would fail here.
    QVERIFY(f.output.log.isEmpty()); // an idle engine plays nothing
}

void TestFeedbackCenter::validationRules_data()
{
    QTest::addColumn<bool>("goalJustMet");
    QTest::addColumn<bool>("allGoalsMet");
    QTest::addColumn<qint64>("streak");
    QTest::addColumn<int>("soundSetting"); // 1 on, 0 off, -1 absent
    QTest::addColumn<Celebration>("celebration");
    QTest::addColumn<ConfettiIntensity>("intensity");
    QTest::addColumn<QStringList>("played");

    const auto burst = ConfettiIntensity::burst;
    const auto big = ConfettiIntensity::celebration;
    const QStringList pop{"Pop"}, hero{"Hero"}, silent;
    QTest::newRow("ordinary") << false << false << 1LL << 1 << Celebration::validated() << burst
                              << pop;
    QTest::newRow("goal just met")
        << true << false << 1LL << 1 << Celebration::goalMet() << burst << pop;
    QTest::newRow("all goals met")
        << true << true << 7LL << 1 << Celebration::allGoalsMet(7) << big << hero;
    QTest::newRow("all goals met, goalJustMet not looked at")
        << false << true << 1LL << 1 << Celebration::allGoalsMet(1) << big << hero;
    QTest::newRow("sound off") << false << false << 1LL << 0 << Celebration::validated() << burst
                               << silent;
    QTest::newRow("sound off, goal met")
        << true << false << 1LL << 0 << Celebration::goalMet() << burst << silent;
    // Compared with "all goals met", switching sound off empties only the played column;
    // celebration and intensity still follow the event.
    QTest::newRow("sound off, all met")
        << true << true << 3LL << 0 << Celebration::allGoalsMet(3) << big << silent;
    QTest::newRow("absent setting plays")
        << false << false << 1LL << -1 << Celebration::validated() << burst << pop;
    QTest::newRow("absent setting plays, all met")
        << true << true << 2LL << -1 << Celebration::allGoalsMet(2) << big << hero;
}

void TestFeedbackCenter::validationRules()
{
    QFETCH(bool, goalJustMet);
    QFETCH(bool, allGoalsMet);
    QFETCH(qint64, streak);
    QFETCH(int, soundSetting);
    QFETCH(Celebration, celebration);
    QFETCH(ConfettiIntensity, intensity);
    QFETCH(QStringList, played);

    Fixture f;
    // Maps the column to the setting: -1 becomes nullopt, 1 becomes true and 0 becomes false.
    f.sound(soundSetting < 0 ? std::nullopt : std::optional<bool>(soundSetting == 1));
    auto center = f.center();
    // Whoever watches the counter finds the intensity of this burst already set.
    std::optional<ConfettiIntensity> seenWithTrigger;
    // The lambda runs inside the emit below, at the moment the counter changes. If the signal
    // never came, seenWithTrigger would stay empty and its comparison would fail.
    connect(center.get(), &FeedbackCenter::confettiTriggerChanged, this,
            [&] { seenWithTrigger = center->confettiIntensity(); });

    // Moves the clock away from the time at which the center was built, so lastValidationAt can
    // match only if it was taken when the event arrived.
    f.clock.advance(42);
    // Emitting the signal directly skips the engine's own logic, which lets the table use any mix
    // of flags and streak. No nudge is raised on the way, so no Glass shows up in played.
    emit f.engine->validationEvents(
        TriggerEngine::ValidationEvent{activity("A", 10, 40), goalJustMet, allGoalsMet, streak});

    QCOMPARE(center->lastCelebration(), celebration);
    QCOMPARE(center->confettiIntensity(), intensity);
    QCOMPARE(seenWithTrigger, intensity);
    QCOMPARE(center->confettiTrigger(), 1); // confetti whatever the sound setting
    QCOMPARE(center->lastValidationAt(), f.clock.now());
    QCOMPARE(f.output.played(), played);
}

void TestFeedbackCenter::intensityFollowsEachValidation()
{
    Fixture f;
    auto center = f.center();
    QSignalSpy intensities(center.get(), &FeedbackCenter::confettiIntensityChanged);
    QSignalSpy celebrations(center.get(), &FeedbackCenter::lastCelebrationChanged);
    const Exercise a = activity("A", 10, 40);
    emit f.engine->validationEvents({a, false, false, 1});
    emit f.engine->validationEvents({a, false, false, 1});
    emit f.engine->validationEvents({a, true, true, 4});
    emit f.engine->validationEvents({a, false, false, 1});
    QCOMPARE(center->confettiTrigger(), 4);
    QCOMPARE(center->confettiIntensity(), ConfettiIntensity::burst);
    // Only changes are announced: burst was already the intensity, validated repeated itself.
    QCOMPARE(intensities.count(), 2);
    // The three changes are unset to validated, validated to allGoalsMet(4), and back to
    // validated. The intensity has two, burst to celebration and back, while the counter still
    // rises on all four events.
    QCOMPARE(celebrations.count(), 3);
    QCOMPARE(f.output.played(), QStringList({"Pop", "Pop", "Hero", "Pop"}));
}

void TestFeedbackCenter::glassOncePerEntryIntoPending_data()
{
    QTest::addColumn<int>("soundSetting");
    QTest::addColumn<QStringList>("played");

    // The three Glass entries belong to the first start, the start after validate and the start
    // after the snooze; the repeated start adds none.
    QTest::newRow("sound on") << 1 << QStringList({"Glass", "Pop", "Glass", "Glass"});
    QTest::newRow("sound absent") << -1 << QStringList({"Glass", "Pop", "Glass", "Glass"});
    QTest::newRow("sound off") << 0 << QStringList();
}

void TestFeedbackCenter::glassOncePerEntryIntoPending()
{
    QFETCH(int, soundSetting);
    QFETCH(QStringList, played);

    Fixture f;
    f.sound(soundSetting < 0 ? std::nullopt : std::optional<bool>(soundSetting == 1));
    auto center = f.center();
    f.engine->handleAgentStart(); // idle -> pending: Glass
    f.engine->handleAgentStart(); // pending -> pending is no change
    f.engine->recordAgentStop();
    f.engine->validate();         // Pop
    f.engine->handleAgentStart(); // a new nudge: Glass again
    f.engine->snooze(SnoozeOption::thirtyMinutes);
    f.engine->wakeUp();
    f.engine->handleAgentStart(); // and once more after the snooze
    QCOMPARE(f.engine->phase(), Phase::pending);
    QCOMPARE(f.output.played(), played);
}

void TestFeedbackCenter::heldNudgeCueComesWhenTheHoldEnds_data()
{
    QTest::addColumn<QString>("whileHeld"); // what happens to the nudge while the cue is held
    QTest::addColumn<QStringList>("played");
    QTest::newRow("still pending") << "nothing" << QStringList{"Glass"};
    // Pending is over by the time the hold ends, so the held Glass is dropped and only the Pop of
    // the validation remains.
    QTest::newRow("answered") << "validate" << QStringList{"Pop"};
    QTest::newRow("snoozed") << "snooze" << QStringList{};
    // The phase enters pending twice during one hold, yet a single Glass is due at release.
    QTest::newRow("snoozed and raised again") << "snooze, wake, start" << QStringList{"Glass"};
}

void TestFeedbackCenter::heldNudgeCueComesWhenTheHoldEnds()
{
    QFETCH(QString, whileHeld);
    QFETCH(QStringList, played);

    Fixture f;
    auto center = f.center();
    center->setNudgeCueHeld(true);
    f.engine->handleAgentStart();
    QCOMPARE(f.engine->phase(), Phase::pending); // the nudge is raised all the same
    QVERIFY(f.output.played().isEmpty());
    // The row text selects the steps: "nothing" matches no branch, and both snooze rows share the
    // second one, where the ending "start" adds waking up and a new nudge.
    if (whileHeld == "validate") {
        f.engine->validate(); // the user's own action: its cue plays at once
    } else if (whileHeld.startsWith("snooze")) {
        f.engine->snooze(SnoozeOption::thirtyMinutes);
        if (whileHeld.endsWith("start")) {
            f.engine->wakeUp();
            f.engine->handleAgentStart();
        }
    }
    center->setNudgeCueHeld(false);
    QCOMPARE(f.output.played(), played);
    // Once only: a later hold and release owes nothing.
    center->setNudgeCueHeld(true);
    center->setNudgeCueHeld(false);
    QCOMPARE(f.output.played(), played);
}

// The engine became pending before the center existed, so the center has to look at the current
// phase when it is built instead of waiting for a change.
void TestFeedbackCenter::constructedWhilePendingPlaysGlass()
{
    Fixture f;
    f.engine->handleAgentStart();
    QVERIFY(f.output.log.isEmpty());
    auto center = f.center();
    QCOMPARE(f.output.played(), QStringList({"Glass"}));
    // Neither call leaves pending, so the Glass played at construction must stay the only one.
    f.engine->handleAgentStart();
    f.engine->tick();
    QCOMPARE(f.output.played(), QStringList({"Glass"}));
}

// Compares the full log, because played() would hide whether a cue was created anew or stopped
// before playing. A cue gets its stop even before its very first play.
void TestFeedbackCenter::twoQuickValidationsRestartPop()
{
    Fixture f;
    auto center = f.center();
    f.engine->handleAgentStart();
    f.engine->validate();
    f.engine->handleAgentStart();
    f.engine->validate();
    QCOMPARE(center->confettiTrigger(), 2);
    // One player per cue, made once and restarted (stop, then play) every time.
    QCOMPARE(f.output.log,
             QStringList({"create:Glass", "stop:Glass", "play:Glass", "create:Pop", "stop:Pop",
                          "play:Pop", "stop:Glass", "play:Glass", "stop:Pop", "play:Pop"}));
}

void TestFeedbackCenter::missingCueIsSilenceAndAskedAgain()
{
    Fixture f;
    f.output.missing = {"Hero"};
    // Calls the player directly, with no center involved. A null cue must not be remembered: both
    // calls ask the output again, hence two create entries and no play.
    f.player.play(FeedbackSound::hero);
    f.player.play(FeedbackSound::hero);
    QCOMPARE(f.output.log, QStringList({"create:Hero", "create:Hero"}));

    f.output.missing.clear();
    f.player.play(FeedbackSound::hero);
    f.player.play(FeedbackSound::hero);
    QCOMPARE(f.output.played(), QStringList({"Hero", "Hero"}));
    // Two failed requests plus one that succeeded; the fourth play reuses the cue from the third.
    QCOMPARE(f.output.log.count("create:Hero"), 3);
}

void TestFeedbackCenter::completingTheDayThroughTheEngine()
{
    Fixture f;
    // Leaves one step to go: B is at its goal of 20, and A at 30 needs one more alert of 10 to
    // reach 40. The validation below therefore completes the day, and Hero sounds in place of Pop.
    f.store.update([](AppState &s) { s.progress.completed = {{"A", 30}, {"B", 20}}; });
    auto center = f.center();
    f.engine->handleAgentStart();
    f.clock.advance(3);
    f.engine->validate();
    QCOMPARE(f.engine->phase(), Phase::autoOff);
    QCOMPARE(center->lastCelebration(), Celebration::allGoalsMet(7)); // streak 6 plus today
    QCOMPARE(center->confettiIntensity(), ConfettiIntensity::celebration);
    QCOMPARE(center->lastValidationAt(), f.clock.now());
    QCOMPARE(f.output.played(), QStringList({"Glass", "Hero"}));
}

void TestFeedbackCenter::celebrationEquality()
{
    QCOMPARE(Celebration::allGoalsMet(3), Celebration::allGoalsMet(3));
    QVERIFY(Celebration::allGoalsMet(3) != Celebration::allGoalsMet(4));
    // A streak of 0 must not make allGoalsMet look like a celebration without one; the kind is
    // compared as well.
    QVERIFY(Celebration::allGoalsMet(0) != Celebration::validated());
    QVERIFY(Celebration::goalMet() != Celebration::validated());
    // The streak is the payload of allGoalsMet only.
    QCOMPARE((Celebration{Celebration::Kind::validated, 5}), Celebration::validated());
}

// Runs the tests on a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestFeedbackCenter)
#include "tst_feedbackcenter.moc"
