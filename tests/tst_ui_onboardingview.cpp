/*
 * Runs the onboarding view against a real store, feedback chain and hook installer whose files lie
 * in a temporary directory. Two table-driven tests call functions of the view class without
 * building a view; the others each start from a fresh Fixture, act by clicking or by jumping with
 * goTo, then compare the widgets, the store, the files on disk and the callback counters. Motion
 * is reduced from the start, so a step change can be checked straight after the click that causes
 * it. The tests about animation turn motion on and then have to wait for the event loop.
 */
#include "FakeClock.h"
#include "agents/HookInstaller.h"
#include "engine/FeedbackCenter.h"
#include "engine/SoundCue.h"
#include "engine/SoundOutput.h"
#include "engine/SoundPlayer.h"
#include "engine/TriggerEngine.h"
#include "model/Store.h"
#include "views/ActivitiesEditor.h"
#include "views/AgentStatusRow.h"
#include "views/OnboardingView.h"
#include "views/StepIndicator.h"
#include "views/components/ConfettiView.h"
#include "views/components/ReducedMotion.h"

#include <QDir>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QParallelAnimationGroup>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// The first-run flow driven through its buttons: the steps in order, the hooks step's lines, the
// acceptability rule of the activities step and what "Continue" stores, the celebration, and the
// two ways out.

namespace {

/// Writes down the cues played.
class RecordingOutput : public SoundOutput
{
public:
    // Holds a reference to the output's list, so a cue must not outlive the output that made it.
    class Cue : public SoundCue
    {
    public:
        Cue(QString name, QStringList &played) : m_name(std::move(name)), m_played(played) {}
        void stop() override {}
        // A name is written down on playing, not on creation, so a cue that is made but not played
        // leaves no trace. Playing one cue twice gives two entries.
        void play() override { m_played << m_name; }

    private:
        QString m_name;
        QStringList &m_played;
    };
    std::unique_ptr<SoundCue> createCue(const QString &name) override
    {
        return std::make_unique<Cue>(name, played);
    }
    QStringList played;
};

// Takes a new id on each call, so two activities built from the same values are still different
// ones. To compare lists, build the list once and keep it.
Exercise activity(const QString &name, qint64 amount, qint64 goal, bool enabled = true)
{
    return Exercise{Exercise::newId(), name,        Exercise::Kind::reps, amount, goal,
                    enabled,           std::nullopt};
}

/// Puts the running step transition at 60 ms in, where both steps are on their way, and lets it go
/// on from there: a wait of 60 ms could, on a busy machine, find it not yet moved or already over.
bool holdEarlyInTransition(QWidget *view)
{
    // Takes the first running group it meets, so it expects a single transition to be under way.
    for (auto *transition : view->findChildren<QParallelAnimationGroup *>()) {
        if (transition->state() == QAbstractAnimation::Running) {
            // Paused first, so that the animation clock cannot move the time on after it is set.
            transition->pause();
            transition->setCurrentTime(60);
            // The zero timer fires only when the event loop next runs, so checks made directly
            // after this call still see the steps held at 60 ms. With the transition as context
            // object, the call is dropped if the transition is deleted first.
            QTimer::singleShot(0, transition, [transition] { transition->resume(); });
            return true;
        }
    }
    // Nothing was running, for example because motion is reduced. Callers verify the result, or
    // their position checks would look at steps at rest.
    return false;
}

// The order of the members matters. They are built from top to bottom and destroyed from bottom to
// top: the store needs the directory and the clock, the feedback needs the store, engine and
// player, and the view comes last so that it goes before everything it was given.
struct Fixture
{
    QTemporaryDir dir;
    // A fixed noon, with days counted in UTC below, keeps "today" at 4 March 2025 whatever the
    // machine's date or time zone.
    FakeClock clock{QDateTime(QDate(2025, 3, 4), QTime(12, 0), Qt::UTC)};
    Store store{dir.filePath(QStringLiteral("Brisklet")), clock,
                DayFormatter(QTimeZone(QByteArrayLiteral("UTC")))};
    TriggerEngine engine{store};
    RecordingOutput output;
    SoundPlayer player{output};
    FeedbackCenter feedback{store, engine, player};
    // Calls home() while the fixture is still being built, which works because dir is declared,
    // and so constructed, earlier.
    HookInstaller installer{home(), dir.filePath(QStringLiteral("Brisklet"))};
    ReducedMotion motion{ReducedMotion::Readers{}};
    // Counters rather than flags, so that a callback running twice for one click would be noticed.
    int finished = 0;
    int quits = 0;
    std::unique_ptr<OnboardingView> view;

    Fixture()
    {
        // Stands in for the user's home directory, so an install writes here. It has to exist
        // before a test can create an agent's folder in it, since QDir::mkdir does not create
        // missing parents.
        QDir().mkpath(home());
        // Set before the view is built. Tests that want the slide or the fade turn the override to
        // false afterwards.
        motion.setOverride(true);
        // The callbacks capture this, so the fixture has to stay where it was constructed; the
        // tests keep it as a local variable.
        view = std::make_unique<OnboardingView>(
            store, installer, feedback, motion,
            OnboardingView::Callbacks{[this] { ++finished; }, [this] { ++quits; }});
        view->resize(520, 600);
        // Needed for the isVisible checks: a child counts as visible only once its window has been
        // shown.
        view->show();
    }

    QString home() const { return dir.filePath(QStringLiteral("home")); }

    // Gives nullptr if no button of that name is on the current step, which the quit test relies
    // on. Call it when the steps are at rest: during a slide both steps are shown, and the first
    // match could belong to the one leaving.
    QPushButton *button(const char *name) const
    {
        // The button of the step on screen (every step has its own "Quit Brisklet").
        for (QPushButton *b : view->findChildren<QPushButton *>(name)) {
            if (b->isVisibleTo(view.get())) {
                return b;
            }
        }
        return nullptr;
    }
    // A failed check returns from this helper only. The test is marked as failed, but the calling
    // function carries on with its next line.
    void click(const char *name)
    {
        QPushButton *b = button(name);
        QVERIFY2(b, name);
        // A disabled button ignores the click, so without this check the failure would only
        // surface later, as a step that did not change.
        QVERIFY2(b->isEnabled(), name);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Gives each line as its object name and text, such as "positiveLine:Claude Code connected",
    // so one comparison covers both the kind of line and its wording.
    QStringList resultLines() const
    {
        QStringList lines;
        auto *box = view->findChild<QWidget *>(QStringLiteral("hookResultLines"));
        // Direct children only, or widgets nested inside a line would be taken for lines of their
        // own.
        for (QWidget *line : box->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            const QList<QLabel *> labels = line->findChildren<QLabel *>();
            if (!labels.isEmpty()) {
                // The last label is read as the text; a line may hold other labels before it.
                lines << line->objectName() + QLatin1Char(':') + labels.last()->text();
            }
        }
        return lines;
    }
    bool notAcceptableShown() const
    {
        return view->findChild<QWidget *>(QStringLiteral("notAcceptableLine"))
            ->isVisibleTo(view.get());
    }
};

using Step = OnboardingView::Step;

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table for the
// slot it is named after, so the two have to be renamed together.
class OnboardingViewTest : public QObject
{
    Q_OBJECT

private slots:
    void acceptability_data();
    void acceptability();
    void hookResultLines_data();
    void hookResultLines();
    void walksForwardThroughTheSteps();
    void slidesInFromTheTrailingEdge();
    void installWithoutAgentsSaysSo();
    void installWithClaudeCodeConnectsIt();
    void continueNeedsAnAcceptableList();
    void continueReplacesTheStoredList();
    void workingCopyStartsFromTheStoredList_data();
    void workingCopyStartsFromTheStoredList();
    void theDoneStepCelebrates_data();
    void theDoneStepCelebrates();
    void theDoneStepChoosesTheAlertStyle();
    void quitOnTheFirstThreeStepsOnly();
};

// The rows sit on both sides of each limit: 41 per alert against a goal of 40 fails, while 40
// against 40 passes.
void OnboardingViewTest::acceptability_data()
{
    QTest::addColumn<QList<Exercise>>("exercises");
    QTest::addColumn<bool>("acceptable");
    QTest::newRow("empty") << QList<Exercise>{} << false;
    QTest::newRow("the default") << Store::defaultExercises() << true;
    // Spaces, tabs and line breaks alone count as no name.
    QTest::newRow("blank name") << QList<Exercise>{activity(QStringLiteral(" \t\n "), 10, 40)}
                                << false;
    QTest::newRow("nothing per alert")
        << QList<Exercise>{activity(QStringLiteral("A"), 0, 40)} << false;
    QTest::newRow("more per alert than a day")
        << QList<Exercise>{activity(QStringLiteral("A"), 41, 40)} << false;
    QTest::newRow("per alert equal to the day")
        << QList<Exercise>{activity(QStringLiteral("A"), 40, 40)} << true;
    QTest::newRow("disabled but valid")
        << QList<Exercise>{activity(QStringLiteral("A"), 10, 40, false)} << true;
    // Being disabled does not excuse an activity: the empty name of the second one spoils the
    // whole list, although its amounts are fine and the first is valid.
    QTest::newRow("an invalid disabled one among valid ones")
        << QList<Exercise>{activity(QStringLiteral("A"), 10, 40),
                           activity(QString(), 10, 40, false)}
        << false;
}

void OnboardingViewTest::acceptability()
{
    QFETCH(QList<Exercise>, exercises);
    QFETCH(bool, acceptable);
    QCOMPARE(OnboardingView::isAcceptable(exercises), acceptable);
}

void OnboardingViewTest::hookResultLines_data()
{
    using Lines = QList<std::pair<bool, QString>>;
    // In the expected lines the flag is true for a connection and false for a warning or an error.
    // The claude and codex columns say which agents count as detected.
    QTest::addColumn<HookInstaller::Result>("result");
    QTest::addColumn<bool>("claude");
    QTest::addColumn<bool>("codex");
    QTest::addColumn<Lines>("lines");
    const QString claude = QStringLiteral("Claude Code connected");
    const QString codex = QStringLiteral("Codex connected — run /hooks in Codex to trust it");
    const QString none = QStringLiteral("No agent detected — you can connect one later");
    // The second list names Codex here and is empty in the "only codex" row, yet the Codex line
    // reads the same in both.
    QTest::newRow("both") << HookInstaller::Result{{AgentId::claudeCode, AgentId::codex},
                                                   {AgentId::codex},
                                                   {}}
                          << true << true << Lines{{true, claude}, {true, codex}};
    // Both lines are expected, the missing agent before the error text.
    QTest::newRow("none, script failed")
        << HookInstaller::Result{{}, {}, {QStringLiteral("Script: disk full")}} << false << false
        << Lines{{false, none}, {false, QStringLiteral("Script: disk full")}};
    // An agent was detected, so only its error appears and not the line about finding none.
    QTest::newRow("claude failed")
        << HookInstaller::Result{{}, {}, {QStringLiteral("Claude Code: denied")}} << true << false
        << Lines{{false, QStringLiteral("Claude Code: denied")}};
    QTest::newRow("only codex") << HookInstaller::Result{{AgentId::codex}, {}, {}} << false << true
                                << Lines{{true, codex}};
}

void OnboardingViewTest::hookResultLines()
{
    using Lines = QList<std::pair<bool, QString>>;
    QFETCH(HookInstaller::Result, result);
    QFETCH(bool, claude);
    QFETCH(bool, codex);
    QFETCH(Lines, lines);
    // Used only to look up the agents' display names; nothing is installed through it.
    const HookInstaller names{QString(), QString()};
    // The function takes a single flag for "some agent was detected", so the two columns are
    // joined here.
    QCOMPARE(OnboardingView::hookResultLines(
                 result, [&](AgentId id) { return names.agent(id).name(); }, claude || codex),
             lines);
}

void OnboardingViewTest::walksForwardThroughTheSteps()
{
    Fixture f;
    auto *indicator = f.view->findChild<StepIndicator *>();
    QCOMPARE(f.view->step(), Step::welcome);
    // The indicator counts from 0, while its accessible name counts from 1: index 1 is read out as
    // "Step 2 of 4".
    QCOMPARE(indicator->current(), 0);
    QVERIFY(f.view->findChild<QWidget *>(QStringLiteral("welcomeStep"))->isVisible());

    f.click("getStartedButton");
    QCOMPARE(f.view->step(), Step::hooks);
    QCOMPARE(indicator->current(), 1);
    QCOMPARE(indicator->accessibleName(), QStringLiteral("Step 2 of 4"));
    QVERIFY(!f.view->findChild<QWidget *>(QStringLiteral("welcomeStep"))->isVisible());
    // Every agent is listed, none found in an empty home.
    const QList<AgentStatusRow *> rows = f.view->findChildren<AgentStatusRow *>();
    QStringList names;
    for (const AgentStatusRow *row : rows) {
        names << row->name();
        QVERIFY(!row->isDetected());
        QVERIFY(row->details().isEmpty());
    }
    // Compares the order as well as the names. The Claude Code test depends on it when it takes
    // row 0.
    QCOMPARE(names, QStringList({"Claude Code", "Codex", "Gemini CLI", "Copilot CLI", "OpenCode",
                                 "Qwen Code"}));

    // Continuing does not need an install: nothing was written into the home.
    f.click("hooksContinueButton");
    QCOMPARE(f.view->step(), Step::activities);
    QVERIFY(!f.view->hookResult().has_value());
    // Hidden entries must be included, since an agent's folder such as .claude would otherwise go
    // unnoticed; "." and ".." must be left out, or no directory would count as empty.
    QVERIFY(QDir(f.home()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));

    f.click("activitiesContinueButton");
    QCOMPARE(f.view->step(), Step::done);
    QCOMPARE(indicator->current(), 3);
    // Arriving at the last step does not finish the flow; only its start button does.
    QCOMPARE(f.finished, 0);
    f.click("startButton");
    QCOMPARE(f.finished, 1);
}

void OnboardingViewTest::slidesInFromTheTrailingEdge()
{
    Fixture f;
    // The view already stands on the welcome step, so the first change to be animated is the one
    // to the hooks step.
    f.motion.setOverride(false);
    QWidget *welcome = f.view->findChild<QWidget *>(QStringLiteral("welcomeStep"));
    QWidget *hooks = f.view->findChild<QWidget *>(QStringLiteral("hooksStep"));
    f.view->goTo(Step::hooks);
    // Both on screen while the new step comes in from the right and the old leaves leftwards.
    QVERIFY(welcome->isVisible() && hooks->isVisible());
    QVERIFY(holdEarlyInTransition(f.view.get()));
    QVERIFY(hooks->x() > 0);
    QVERIFY(welcome->x() < 0);
    // Waiting here runs the event loop, which lets the held transition resume and reach its end.
    QTRY_VERIFY(!welcome->isVisible());
    QCOMPARE(hooks->pos(), QPoint(0, 0));
    // The effect used during the slide must be gone once the step is at rest.
    QVERIFY(!hooks->graphicsEffect());

    // Going back swaps the edges.
    f.view->goTo(Step::welcome);
    // Held again, because going back starts a new transition.
    QVERIFY(holdEarlyInTransition(f.view.get()));
    QVERIFY(welcome->x() < 0);
    QVERIFY(hooks->x() > 0);
    QTRY_VERIFY(!hooks->isVisible());
    QCOMPARE(welcome->pos(), QPoint(0, 0));
}

void OnboardingViewTest::installWithoutAgentsSaysSo()
{
    Fixture f;
    f.view->goTo(Step::hooks);
    // The box for the lines exists from the start but stays hidden until an install has been
    // tried.
    QVERIFY(!f.view->findChild<QWidget *>(QStringLiteral("hookResultLines"))->isVisible());
    f.click("installHooksButton");
    QVERIFY(f.view->hookResult().has_value());
    QVERIFY(f.view->findChild<QWidget *>(QStringLiteral("hookResultLines"))->isVisible());
    QCOMPARE(f.resultLines(),
             QStringList{QStringLiteral("warningLine:No agent detected — you can connect one "
                                        "later")});

    // With motion, the lines fade in and then stand plain.
    Fixture moving;
    moving.motion.setOverride(false);
    moving.view->goTo(Step::hooks);
    // Lets the slide end first, so the button is at rest and its step is the only one on screen
    // when it is looked up.
    QTRY_VERIFY(!moving.view->findChild<QWidget *>(QStringLiteral("welcomeStep"))->isVisible());
    moving.click("installHooksButton");
    auto *lines = moving.view->findChild<QWidget *>(QStringLiteral("hookResultLines"));
    // Has to be checked before the event loop runs again, while the fade is still in progress.
    QVERIFY(qobject_cast<QGraphicsOpacityEffect *>(lines->graphicsEffect()));
    QTRY_VERIFY(!lines->graphicsEffect());
}

void OnboardingViewTest::installWithClaudeCodeConnectsIt()
{
    Fixture f;
    // An empty folder is enough for detection. It is made after the view was built but before the
    // hooks step is entered, so the rows must not rely on what was found at construction.
    QVERIFY(QDir(f.home()).mkdir(QStringLiteral(".claude")));
    f.view->goTo(Step::hooks);
    QVERIFY(f.view->findChildren<AgentStatusRow *>().at(0)->isDetected());
    f.click("installHooksButton");
    QCOMPARE(f.resultLines(), QStringList{QStringLiteral("positiveLine:Claude Code connected")});
    QVERIFY(QFile::exists(f.installer.configPath(AgentId::claudeCode)));
    // The hook runs the companion script and carries no secret.
    QFile settings(f.installer.configPath(AgentId::claudeCode));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    const QByteArray written = settings.readAll();
    QVERIFY(written.contains(f.installer.commandLine(QStringLiteral("start")).toUtf8()));
    // An empty token would be found in any text and fail this check, so it also requires the store
    // to have a token.
    QVERIFY(!written.contains(f.store.state().settings.serverToken.toUtf8()));
    // Pressing again replaces the lines rather than adding to them.
    f.click("installHooksButton");
    QCOMPARE(f.resultLines().size(), 1);
}

void OnboardingViewTest::continueNeedsAnAcceptableList()
{
    Fixture f;
    f.view->goTo(Step::activities);
    // The same button is watched through the whole test, as its enabled state has to follow each
    // edit.
    QPushButton *next = f.button("activitiesContinueButton");
    QVERIFY(next->isEnabled());
    QVERIFY(!f.notAcceptableShown());

    // Deleting the only activity through the editor.
    ActivitiesEditor *editor = f.view->activitiesEditor();
    QCOMPARE(editor->exercises().size(), 1);
    // The activity is selected first so that the delete button has something to act on.
    editor->select(editor->exercises().first().id);
    QTest::mouseClick(editor->deleteButton(), Qt::LeftButton);
    QVERIFY(f.view->workingExercises().isEmpty());
    QVERIFY(!next->isEnabled());
    QVERIFY(f.notAcceptableShown());
    // Clicked directly because the fixture's click would report the disabled button as a failure,
    // while here the click is expected to do nothing.
    QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(f.view->step(), Step::activities);

    // Adding one makes it acceptable again; an amount above the goal does not.
    QTest::mouseClick(editor->addButton(), Qt::LeftButton);
    QVERIFY(next->isEnabled());
    // Selects the preset amount so that typing replaces it; otherwise the digits would be added to
    // the ones already there.
    editor->amountField()->selectAll();
    QTest::keyClicks(editor->amountField(), QStringLiteral("50"));
    QCOMPARE(f.view->workingExercises().first().amountPerAlert, 50);
    QVERIFY(!next->isEnabled());
    QVERIFY(f.notAcceptableShown());
}

void OnboardingViewTest::continueReplacesTheStoredList()
{
    Fixture f;
    // A copy, so it keeps the old list when the store changes.
    const QList<Exercise> before = f.store.state().exercises;
    f.view->goTo(Step::activities);

    // The second one is disabled, to show that "Continue" stores the whole list and not just the
    // enabled activities.
    const QList<Exercise> chosen{activity(QStringLiteral("Water"), 1, 8),
                                 activity(QStringLiteral("Squats"), 15, 45, false)};
    f.view->setWorkingExercises(chosen);
    // Nothing is stored before "Continue".
    QCOMPARE(f.store.state().exercises, before);
    f.click("activitiesContinueButton");
    QCOMPARE(f.store.state().exercises, chosen);
    // Read back from the file, which shows that the list was saved and not only changed in memory.
    QFile file(f.store.stateFilePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(AppState::decode(file.readAll())->exercises, chosen);
}

void OnboardingViewTest::workingCopyStartsFromTheStoredList_data()
{
    QTest::addColumn<QList<Exercise>>("stored");
    QTest::addColumn<bool>("keepDefault");
    // The first launch: the store's own default activity, whose id today's progress is kept under.
    QTest::newRow("untouched default") << QList<Exercise>{} << true;
    // The flow shown again over a state in use.
    QTest::newRow("the user's activities")
        << QList<Exercise>{activity(QStringLiteral("Water"), 1, 8),
                           activity(QStringLiteral("Squats"), 15, 45, false)}
        << false;
    // Here the empty list does replace the stored one, leaving the store without activities.
    QTest::newRow("none") << QList<Exercise>{} << false;
}

void OnboardingViewTest::workingCopyStartsFromTheStoredList()
{
    QFETCH(QList<Exercise>, stored);
    QFETCH(bool, keepDefault);
    Fixture f;
    if (!keepDefault) {
        // The view already exists at this point, so a working copy taken at construction and not
        // renewed would still show the default.
        f.store.replaceExercises(stored);
    }
    // From here on this is what the store really holds, including the default activity with the id
    // it was given there.
    stored = f.store.state().exercises;
    // A nudge answered while the flow is on its first steps.
    if (!stored.isEmpty()) {
        // Adds one alert's amount to today's progress under the activity's id: for "Water" that is
        // 1.
        f.store.recordCompletion(stored.first());
    }
    // Taken after the completion, so that the progress compared at the end is not empty.
    const AppState before = f.store.state();

    f.click("getStartedButton");
    f.click("hooksContinueButton");
    QCOMPARE(f.view->step(), Step::activities);
    // With nothing stored, the step offers one activity to start from instead of an empty list,
    // which could not be continued with.
    if (stored.isEmpty()) {
        QCOMPARE(f.view->workingExercises().size(), 1);
        QCOMPARE(f.view->workingExercises().first().name, QStringLiteral("Push-ups"));
    } else {
        QCOMPARE(f.view->workingExercises(), stored);
    }
    QCOMPARE(f.view->activitiesEditor()->exercises(), f.view->workingExercises());

    f.click("activitiesContinueButton");
    QCOMPARE(f.view->step(), Step::done);
    if (!stored.isEmpty()) {
        // The ids have to survive as well: under a new id, the amount recorded above would no
        // longer belong to the activity.
        QCOMPARE(f.store.state().exercises, stored);
        QCOMPARE(f.store.state().progress, before.progress);
        QCOMPARE(f.store.state().progress.completed.value(stored.first().id),
                 stored.first().amountPerAlert);
    }
}

void OnboardingViewTest::theDoneStepCelebrates_data()
{
    QTest::addColumn<std::optional<bool>>("soundEnabled");
    QTest::addColumn<QStringList>("played");
    QTest::newRow("on") << std::optional<bool>(true) << QStringList{QStringLiteral("Hero")};
    // A setting that was never made counts as on, so this row expects the same cue as "on".
    QTest::newRow("absent") << std::optional<bool>() << QStringList{QStringLiteral("Hero")};
    QTest::newRow("off") << std::optional<bool>(false) << QStringList{};
}

void OnboardingViewTest::theDoneStepCelebrates()
{
    QFETCH(std::optional<bool>, soundEnabled);
    QFETCH(QStringList, played);
    Fixture f;
    // Set before the last step is entered, as the cue is played on arrival.
    f.store.update([&](AppState &state) { state.settings.soundEnabled = soundEnabled; });
    f.view->goTo(Step::activities);
    // Nothing may be celebrated before the last step, so the counts below come from this one
    // click.
    QCOMPARE(f.view->doneConfetti(), 0);
    QVERIFY(f.output.played.isEmpty());
    f.click("activitiesContinueButton");
    // The celebration is counted even though the fixture reduces motion.
    QCOMPARE(f.view->doneConfetti(), 1);
    QCOMPARE(f.view->confetti()->lastTrigger(), 1);
    QCOMPARE(f.output.played, played);
}

void OnboardingViewTest::theDoneStepChoosesTheAlertStyle()
{
    Fixture f;
    f.view->goTo(Step::done);
    const QList<QLabel *> labels = f.view->findChildren<QLabel *>();
    QVERIFY(std::any_of(labels.begin(), labels.end(), [](QLabel *label) {
        return label->text() == QStringLiteral("Brisklet lives in your tray. It'll nudge you when "
                                               "your agent starts working.");
    }));
    auto *discreet = f.view->findChild<QRadioButton *>(QStringLiteral("alertStyle-discreet"));
    auto *overlay = f.view->findChild<QRadioButton *>(QStringLiteral("alertStyle-overlay"));
    QVERIFY(discreet && overlay);
    QCOMPARE(discreet->text(), QStringLiteral("Discreet (notification)"));
    QCOMPARE(overlay->text(), QStringLiteral("Overlay (floating card)"));
    QVERIFY(discreet->isVisibleTo(f.view.get()));
    // The stored default shows chosen.
    QCOMPARE(f.store.state().settings.alertIntensity, Settings::AlertIntensity::discreet);
    QVERIFY(discreet->isChecked());

    // On its mark: the button stretches across the column, its label does not.
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(8, overlay->height() / 2));
    QCOMPARE(f.store.state().settings.alertIntensity, Settings::AlertIntensity::overlay);
    // A second store opened on the same directory sees only what was written to disk, so this
    // shows that the choice was saved at once, without pressing the start button.
    const Store reread(f.dir.filePath(QStringLiteral("Brisklet")), f.clock,
                       DayFormatter(QTimeZone(QByteArrayLiteral("UTC"))));
    QCOMPARE(reread.state().settings.alertIntensity, Settings::AlertIntensity::overlay);

    // Changed in the settings meanwhile: the choice follows.
    f.store.update([](AppState &state) {
        state.settings.alertIntensity = Settings::AlertIntensity::discreet;
    });
    QVERIFY(discreet->isChecked());
    QCOMPARE(f.finished, 0);
}

void OnboardingViewTest::quitOnTheFirstThreeStepsOnly()
{
    Fixture f;
    for (const Step step : {Step::welcome, Step::hooks, Step::activities}) {
        f.view->goTo(step);
        QPushButton *quit = f.button("quitButton");
        QVERIFY(quit);
        QCOMPARE(quit->text(), QStringLiteral("Quit Brisklet"));
        // The counter runs on over the loop, so each step is compared with the value just before
        // its own click.
        const int before = f.quits;
        // Quitting only calls the callback here; the view stays usable, which lets the loop go on
        // to the next step.
        QTest::mouseClick(quit, Qt::LeftButton);
        QCOMPARE(f.quits, before + 1);
    }
    f.view->goTo(Step::done);
    // The earlier steps still have their quit buttons, but they are hidden, so the lookup finds
    // none.
    QVERIFY(!f.button("quitButton"));
    QCOMPARE(f.finished, 0);
}

// Supplies main() with an application object for the widgets. The moc file is included after it
// because the test class, with its Q_OBJECT, is declared in this source file and not in a header.
QTEST_MAIN(OnboardingViewTest)
#include "tst_ui_onboardingview.moc"
