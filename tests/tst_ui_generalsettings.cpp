/*
 * Checks the general settings page by building a fresh fixture and view in each test, working the
 * real widgets with simulated keys, clicks or selections, and then looking at what came of it. A
 * change is followed from the widget into the store's state, and in several tests on into the JSON
 * file on disk. The opposite direction is covered too: values put into the store have to appear in
 * the widgets, except while a number is half typed. The remaining tests cover the reset with its
 * confirmation, rows added from outside, and the keyboard focus order.
 */
#include "SettingsFixture.h"
#include "views/GeneralSettingsView.h"
#include "views/ToggleSwitch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

// The General tab driven as a user does: every control writes its field and saves at once, the
// steppers stop at their bounds, and the reset runs only when confirmed.

namespace {

/// The settings as the state file holds them now.
QJsonObject savedSettings(const Store &store)
{
    // The file is read anew on each call, so a result reflects the last save. An unreadable file
    // or a missing field gives an empty object or an undefined value, which differs from what the
    // callers expect and so fails their comparison.
    QFile file(store.stateFilePath());
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QJsonDocument::fromJson(file.readAll()).object().value("settings").toObject();
}

} // namespace

// Qt Test runs a slot once for each row that the slot of the same name ending in _data has added.
// Each run builds its own fixture, so rows don't see each other's changes.
class GeneralSettingsTest : public QObject
{
    Q_OBJECT

private slots:
    void tabFollowsTheRowsTopToBottom();
    void stepperStopsAtItsBounds_data();
    void stepperStopsAtItsBounds();
    void typedNumberSurvivesUntilCommitted_data();
    void typedNumberSurvivesUntilCommitted();
    void rowTextFollowsTheValue_data();
    void rowTextFollowsTheValue();
    void pickersWriteAndSave_data();
    void pickersWriteAndSave();
    void soundsSwitchStoresExplicitValues();
    void resetRunsOnlyWhenConfirmed_data();
    void resetRunsOnlyWhenConfirmed();
    void rowsCanBeAddedBelowSounds();
};

// Each stepper gets three rows: one at its lower bound, one at its upper bound and one in between.
void GeneralSettingsTest::stepperStopsAtItsBounds_data()
{
    QTest::addColumn<bool>("cooldown");
    QTest::addColumn<int>("start");
    QTest::addColumn<Qt::Key>("key");
    // This is the value after a single key press, although the test presses twice. A row at a
    // bound therefore has the same number as its start.
    QTest::addColumn<int>("expected");
    QTest::newRow("cooldown not below 1") << true << 1 << Qt::Key_Down << 1;
    QTest::newRow("cooldown not above 240") << true << 240 << Qt::Key_Up << 240;
    QTest::newRow("cooldown steps by one") << true << 10 << Qt::Key_Up << 11;
    QTest::newRow("reset hour not below 0") << false << 0 << Qt::Key_Down << 0;
    QTest::newRow("reset hour not above 23") << false << 23 << Qt::Key_Up << 23;
    QTest::newRow("reset hour steps by one") << false << 6 << Qt::Key_Up << 7;
}

void GeneralSettingsTest::stepperStopsAtItsBounds()
{
    QFETCH(bool, cooldown);
    QFETCH(int, start);
    QFETCH(Qt::Key, key);
    QFETCH(int, expected);
    SettingsFixture fixture;
    // The start value goes into the store before the view exists, so the first comparison below
    // also shows that a new view takes its number from the store.
    fixture.store.update([&](AppState &state) {
        (cooldown ? state.settings.cooldownMinutes : state.settings.resetHour) = start;
    });
    GeneralSettingsView view(fixture.store, fixture.engine, fixture.dialogs);
    view.show();
    QSpinBox *stepper = cooldown ? view.cooldownStepper() : view.resetHourStepper();
    QCOMPARE(stepper->value(), start);

    stepper->setFocus();
    // The second press shows that a stepper at its bound stays there, and that one in between
    // moves on by the same step again.
    QTest::keyClick(stepper, key);
    QTest::keyClick(stepper, key);
    const qint64 stored = cooldown ? fixture.store.state().settings.cooldownMinutes
                                   : fixture.store.state().settings.resetHour;
    // Doubles the single step: a cooldown of 10 with 11 expected gives 10 + 2 * 1 = 12, while 240
    // with 240 expected stays at 240.
    const int twice = start + 2 * (expected - start);
    // The limits are repeated here, 1 to 240 minutes and hours 0 to 23, so a change of a range in
    // the view has to be made here and in the rows as well.
    QCOMPARE(stored, qBound(cooldown ? 1 : 0, twice, cooldown ? 240 : 23));
    QCOMPARE(stepper->value(), int(stored));
    // At a bound the key presses edit nothing, so only rows that move have a new value to look for
    // on disk.
    if (expected != start) {
        // Saved at once: the file says so.
        const QString field = cooldown ? "cooldownMinutes" : "resetHour";
        QCOMPARE(savedSettings(fixture.store).value(field).toInteger(), stored);
    }
}

// Each row names a way to finish typing. The test handles "enter" and "focus" by name and treats
// the remaining value, "close", as its last case.
void GeneralSettingsTest::typedNumberSurvivesUntilCommitted_data()
{
    QTest::addColumn<bool>("cooldown");
    QTest::addColumn<QString>("commit");
    QTest::newRow("cooldown, Enter") << true << "enter";
    QTest::newRow("cooldown, focus moves on") << true << "focus";
    QTest::newRow("cooldown, window closed") << true << "close";
    QTest::newRow("reset hour, focus moves on") << false << "focus";
    QTest::newRow("reset hour, window closed") << false << "close";
}

// A half-typed number belongs to the user: it must neither reach the store early nor be
// overwritten by a store change. Committing it then writes it once and for all, whichever way the
// editing ends.
void GeneralSettingsTest::typedNumberSurvivesUntilCommitted()
{
    QFETCH(bool, cooldown);
    QFETCH(QString, commit);
    SettingsFixture fixture;
    // Looks the setting up again at each call, so the same expression serves before, during and
    // after the edit.
    const auto stored = [&] {
        const Settings &settings = fixture.store.state().settings;
        return cooldown ? settings.cooldownMinutes : settings.resetHour;
    };
    const qint64 before = stored();
    GeneralSettingsView view(fixture.store, fixture.engine, fixture.dialogs);
    view.show();
    view.activateWindow();
    // Keyboard focus, and with it the focus-out event that one of the rows relies on, needs an
    // active window, and activation arrives asynchronously.
    QVERIFY(QTest::qWaitForWindowActive(&view));
    QSpinBox *stepper = cooldown ? view.cooldownStepper() : view.resetHourStepper();
    stepper->setFocus(Qt::TabFocusReason);
    // With everything selected the typed digits replace the old number instead of being added to
    // it. The number 17 lies within both ranges, so one text serves both steppers.
    stepper->selectAll();
    QTest::keyClicks(stepper, QStringLiteral("17"));
    // The whole text is kept, not just the digits, because the spin box may show something after
    // the number. The later comparison then notices any rewrite of the field.
    const QString typed = stepper->text();
    QVERIFY(typed.startsWith(QStringLiteral("17")));
    QCOMPARE(stored(), before);

    // The state changes meanwhile: a nudge comes, another setting is written.
    fixture.engine.handleAgentStart();
    // Writes a setting the stepper doesn't show. A view that refilled all its controls on each
    // store change would lose the typed text here.
    fixture.store.update([](AppState &state) {
        state.settings.rotationStrategy = Settings::RotationStrategy::random;
    });
    QCOMPARE(stepper->text(), typed);
    QCOMPARE(stored(), before);

    if (commit == QStringLiteral("enter")) {
        QTest::keyClick(stepper, Qt::Key_Return);
    } else if (commit == QStringLiteral("focus")) {
        // Focus moves to another control of the same window, so the window stays active and only
        // the stepper loses focus.
        view.rotationPicker()->setFocus(Qt::TabFocusReason);
        QVERIFY(!stepper->hasFocus());
    } else {
        // Neither Enter nor a focus change comes first, so closing has to commit the pending
        // number by itself.
        view.close();
    }
    QCOMPARE(stored(), 17);
    QCOMPARE(stepper->value(), 17);
    QCOMPARE(savedSettings(fixture.store).value(cooldown ? "cooldownMinutes" : "resetHour").toInt(),
             17);
    // Committed, it follows the store again.
    fixture.store.update([&](AppState &state) {
        (cooldown ? state.settings.cooldownMinutes : state.settings.resetHour) = 5;
    });
    // Shows that the protection of typed text ends with the commit. If it lasted, the stepper
    // would still say 17 here.
    QCOMPARE(stepper->value(), 5);
}

// Minutes are shown without padding, hours with two digits and a fixed ":00", so 7 reads as 07:00
// and 0 as 00:00.
void GeneralSettingsTest::rowTextFollowsTheValue_data()
{
    QTest::addColumn<bool>("cooldown");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("cooldown") << true << 10 << "Cooldown between alerts: 10 min";
    QTest::newRow("long cooldown") << true << 240 << "Cooldown between alerts: 240 min";
    QTest::newRow("reset hour 7") << false << 7 << "Daily reset hour: 07:00";
    QTest::newRow("reset hour 0") << false << 0 << "Daily reset hour: 00:00";
    QTest::newRow("reset hour 23") << false << 23 << "Daily reset hour: 23:00";
}

void GeneralSettingsTest::rowTextFollowsTheValue()
{
    QFETCH(bool, cooldown);
    QFETCH(int, value);
    QFETCH(QString, text);
    SettingsFixture fixture;
    GeneralSettingsView view(fixture.store, fixture.engine, fixture.dialogs);
    // Typed into the spin box, as a screen reader or a keyboard user sets it.
    QSpinBox *stepper = cooldown ? view.cooldownStepper() : view.resetHourStepper();
    // Selecting all first makes the digits replace the default. The label and the store are
    // compared only after Return, so the numbers passed through on the way, such as 2 and 24 for
    // 240, don't matter.
    stepper->selectAll();
    QTest::keyClicks(stepper, QString::number(value));
    QTest::keyClick(stepper, Qt::Key_Return);
    QCOMPARE((cooldown ? view.cooldownLabel() : view.resetHourLabel())->text(), text);
    const Settings &settings = fixture.store.state().settings;
    QCOMPARE(cooldown ? settings.cooldownMinutes : settings.resetHour, value);
    // The label names the spin box for a screen reader.
    QCOMPARE((cooldown ? view.cooldownLabel() : view.resetHourLabel())->buddy(), stepper);
}

// The entry is the text the user sees, raw is the word kept in the file. The file format depends
// on the raw words, so they are spelled out here apart from the visible texts.
void GeneralSettingsTest::pickersWriteAndSave_data()
{
    QTest::addColumn<bool>("rotation");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("raw");
    QTest::newRow("random") << true << "Random"
                            << "random";
    QTest::newRow("next uncompleted") << true << "Next uncompleted"
                                      << "next-uncompleted";
    QTest::newRow("overlay") << false << "Overlay (floating card)"
                             << "overlay";
    QTest::newRow("discreet") << false << "Discreet (notification)"
                              << "discreet";
}

void GeneralSettingsTest::pickersWriteAndSave()
{
    QFETCH(bool, rotation);
    QFETCH(QString, entry);
    QFETCH(QString, raw);
    SettingsFixture fixture;
    // Start from the other value so that every row is a change.
    fixture.store.update([&](AppState &state) {
        // Only the setting the row is about matters. For "random" the strategy starts as
        // nextUncompleted; the two alert rows also set a strategy, but don't look at it
        // afterwards.
        state.settings.rotationStrategy = raw == "random"
                                              ? Settings::RotationStrategy::nextUncompleted
                                              : Settings::RotationStrategy::random;
        state.settings.alertIntensity = raw == "overlay" ? Settings::AlertIntensity::discreet
                                                         : Settings::AlertIntensity::overlay;
    });
    GeneralSettingsView view(fixture.store, fixture.engine, fixture.dialogs);
    QComboBox *picker = rotation ? view.rotationPicker() : view.alertIntensityPicker();
    QCOMPARE(picker->count(), 2);
    // The entry is found by its visible text, so the order of the entries is free. A text that
    // isn't there gives index -1, which selects nothing.
    picker->setCurrentIndex(picker->findText(entry));

    const Settings &settings = fixture.store.state().settings;
    // Turns the enum back into its raw word, so that the state and the file can be held against
    // the same string.
    const QString stored = rotation ? Settings::rawValue(settings.rotationStrategy)
                                    : Settings::rawValue(settings.alertIntensity);
    QCOMPARE(stored, raw);
    const QString field = rotation ? "rotationStrategy" : "alertIntensity";
    QCOMPARE(savedSettings(fixture.store).value(field).toString(), raw);
}

// The setting has three states: absent, true and false. Absent counts as on, but once the user has
// worked the switch an explicit value has to be stored.
void GeneralSettingsTest::soundsSwitchStoresExplicitValues()
{
    SettingsFixture fixture;
    fixture.store.update([](AppState &state) { state.settings.soundEnabled.reset(); });
    GeneralSettingsView view(fixture.store, fixture.engine, fixture.dialogs);
    view.show();
    ToggleSwitch *sounds = view.soundsSwitch();
    QVERIFY(sounds->isChecked());
    QCOMPARE(sounds->accessibleName(), QStringLiteral("Sounds"));

    QTest::mouseClick(sounds, Qt::LeftButton);
    // Comparing with an optional tells a stored false from an absent value. The JSON comparison
    // below does the same, since a missing key reads as undefined and not as false.
    QCOMPARE(fixture.store.state().settings.soundEnabled, std::optional(false));
    QCOMPARE(savedSettings(fixture.store).value("soundEnabled"), QJsonValue(false));
    // On again is true, written out, not "absent".
    sounds->toggle();
    QCOMPARE(fixture.store.state().settings.soundEnabled, std::optional(true));
    QCOMPARE(savedSettings(fixture.store).value("soundEnabled"), QJsonValue(true));
}

void GeneralSettingsTest::resetRunsOnlyWhenConfirmed_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("reset") << true;
    QTest::newRow("cancel") << false;
}

void GeneralSettingsTest::resetRunsOnlyWhenConfirmed()
{
    QFETCH(bool, confirm);
    SettingsFixture fixture;
    // A custom activity with progress, a streak, a history, and a nudge out for it.
    Exercise water{Exercise::newId(), "Water", Exercise::Kind::check, 1, 8, true, "glass"};
    // Water becomes the only activity, so the nudge raised below can be for nothing else.
    fixture.store.replaceExercises({water});
    fixture.store.update([&](AppState &state) {
        state.progress.completed.insert(water.id, 3);
        state.streak.current = 4;
        state.history = QList<DayRecord>{DayRecord{}};
        // A cooldown chosen by the user is a setting and not progress, so it has to survive the
        // reset; the last checks look for this 25.
        state.settings.cooldownMinutes = 25;
    });
    fixture.engine.handleAgentStart();
    QCOMPARE(fixture.engine.phase(), TriggerEngine::Phase::pending);
    // This is a copy, so it keeps the state from before the click. Taken as a reference, like the
    // one used for the state afterwards, it would be compared with itself.
    const AppState before = fixture.store.state();

    GeneralSettingsView view(fixture.store, fixture.engine, fixture.dialogs);
    // The answer has to be in place before the click, because the question is asked and answered
    // while the click is being handled.
    fixture.dialogs.setNextAnswer(confirm ? Dialogs::Answer::confirmed
                                          : Dialogs::Answer::cancelled);
    QTest::mouseClick(view.resetButton(), Qt::LeftButton);
    // Checked before the next line reads the last confirmation, which exists only if a question
    // was asked.
    QCOMPARE(fixture.dialogs.confirmationCount(), 1);
    const Dialogs::Confirmation asked = *fixture.dialogs.lastConfirmation();
    QCOMPARE(asked.title, QStringLiteral("Reset activities & progress?"));
    QCOMPARE(asked.confirmText, QStringLiteral("Reset"));
    QVERIFY(asked.message.contains("cannot be undone"));
    QVERIFY(!view.isResetConfirmShowing());

    const AppState &after = fixture.store.state();
    if (!confirm) {
        // Compares the whole state, so a cancelled reset may not touch even a field this test
        // never names.
        QCOMPARE(after, before);
        QCOMPARE(fixture.engine.phase(), TriggerEngine::Phase::pending);
        QCOMPARE(fixture.engine.pendingExercise()->id, water.id);
        return;
    }
    // A confirmed reset puts the single starter activity in place of the custom one, empties
    // progress, streak and history, and withdraws the pending nudge, since its activity is gone.
    QCOMPARE(after.exercises.size(), 1);
    QCOMPARE(after.exercises.first().name, QStringLiteral("Push-ups"));
    QVERIFY(after.progress.completed.isEmpty());
    QCOMPARE(after.streak.current, 0);
    QVERIFY(after.historyOrEmpty().isEmpty());
    QCOMPARE(after.settings.cooldownMinutes, 25);
    QVERIFY(!fixture.engine.pendingExercise());
    QCOMPARE(fixture.engine.phase(), TriggerEngine::Phase::idle);
}

void GeneralSettingsTest::rowsCanBeAddedBelowSounds()
{
    SettingsFixture fixture;
    GeneralSettingsView view(fixture.store, fixture.engine, fixture.dialogs);
    const int before = view.height();
    // Label and control are made without a parent. The check of the control's window below shows
    // that the view has adopted the control, which is then deleted along with it.
    auto *label = new QLabel("Launch at login");
    auto *control = new ToggleSwitch;
    view.addPreferenceRow(label, control);
    view.show();
    QVERIFY(control->isVisible());
    // The layout may grow only in a later pass of the event loop, so the check is repeated until
    // it holds or times out.
    QTRY_VERIFY(view.height() > before);
    QCOMPARE(control->window(), &view);
    // Both positions are mapped into the view, because each widget's own coordinates are relative
    // to its direct parent and couldn't be compared.
    QVERIFY(control->mapTo(&view, QPoint()).y() > view.soundsSwitch()->mapTo(&view, QPoint()).y());
}

// Widgets normally join the focus chain in the order they are created, so a row added late would
// be reached after the reset button unless the view sets the order itself.
void GeneralSettingsTest::tabFollowsTheRowsTopToBottom()
{
    SettingsFixture fixture;
    GeneralSettingsView view(fixture.store, fixture.engine, fixture.dialogs);
    // A row added after the others (as the launch-at-login switch is), above the reset button.
    auto *late = new QCheckBox(QStringLiteral("Late"));
    view.addPreferenceRow(new QLabel(QStringLiteral("Late row")), late);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    const QList<QWidget *> rows = view.controlsInRowOrder();
    QVERIFY(rows.contains(late));
    // The late control must not be the last one: the reset button still has to follow it.
    QVERIFY(rows.indexOf(late) < rows.size() - 1);
    // Tab from the first control visits them in that order.
    QList<QWidget *> visited{rows.first()};
    // The chain is a ring through all widgets of the window, including labels and inner parts that
    // aren't row controls. Those are skipped, and the walk ends when it is back at the first
    // control.
    for (QWidget *w = rows.first()->nextInFocusChain(); w != rows.first() && visited.size() < 50;
         w = w->nextInFocusChain()) {
        if (rows.contains(w) && !visited.contains(w)) {
            visited.append(w);
        }
    }
    // Equal lists mean the same order and that no control was left out of the chain.
    QCOMPARE(visited, rows);
}

QTEST_MAIN(GeneralSettingsTest)
#include "tst_ui_generalsettings.moc"
