/*
 * Runs the activities settings view against a store and scripted dialogs, and checks that the
 * list, form, buttons and stored data agree after user input. Apart from the one that calls
 * ActivitiesEditor::checkGoal directly, the tests build a Tab, which fills the store first and
 * then shows a view on it. Input goes to the editor's widgets, lands in the view's working copy,
 * and reaches the store only through Save; Discard and changes to the stored list go the other way
 * and overwrite the copy. Assertions therefore compare three places: what the widgets show,
 * working(), and store.state().exercises. The last test needs a real drag, so off X11 it starts
 * this same program again on a private display.
 */
#include "PrivateDisplay.h"
#include "SettingsFixture.h"
#include "views/ActivitiesEditor.h"
#include "views/ActivitiesSettingsView.h"
#include "views/ActivityRowDelegate.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

// The Activities tab and its editor, driven with clicks and typing: the working copy, when it
// may be saved, the number rows' bounds, the kinds, and how the copy follows the store.

namespace {

// The defaults make a valid activity of four nudges a day (40 / 10), enabled and without a unit.
// Each call takes a new id, so a test that compares activities or ids later must keep the object
// it passed in; calling this again with the same name gives a different activity.
Exercise activity(const QString &name, qint64 amount = 10, qint64 goal = 40)
{
    return {Exercise::newId(), name, Exercise::Kind::reps, amount, goal, true, std::nullopt};
}

// One view on its own store, so nothing carries over from one test to the next, or between two
// Tabs in the same test.
struct Tab
{
    explicit Tab(QList<Exercise> stored)
    {
        // The store is filled before the view exists, so the view opens on this list and starts
        // out clean.
        fixture.store.replaceExercises(stored);
        view = std::make_unique<ActivitiesSettingsView>(fixture.store, fixture.dialogs);
        // Showing it is needed for the isVisible() checks, since a child of a hidden window never
        // counts as visible, and for the row geometry that the clicks use.
        view->show();
    }

    ActivitiesEditor &editor() const { return *view->editor(); }
    // Selects by a real click, so the list's own mouse handling is tested too. The centre of a row
    // lies outside its switch: the click selects and leaves the enabled state alone.
    void selectRow(int row) const
    {
        QListWidget *list = editor().list();
        // visualItemRect() answers in viewport coordinates, so the click must go to the viewport
        // and not to the list widget.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(row)).center());
    }
    /// Replaces the text of `field` as a user does: select everything, type.
    static void type(QLineEdit *field, const QString &text)
    {
        field->setFocus();
        // With everything selected, the first key replaces the old text and the rest append, so
        // the editor sees each intermediate text: "5000" passes through 5, 50 and 500. An empty
        // `text` presses no key and would leave the old value standing.
        field->selectAll();
        QTest::keyClicks(field, text);
    }

    // Declared before the view so that it is destroyed after it: the view works on this fixture's
    // store and dialogs.
    SettingsFixture fixture;
    std::unique_ptr<ActivitiesSettingsView> view;
};

} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data fills the table for the slot of
// the same name, which then runs once per row. A failed QVERIFY or QCOMPARE returns from the slot
// at once, so cleanup that must happen cannot simply stand at the end.
class ActivitiesSettingsTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanAfterConstruction();
    void deletingEverythingWarnsAndSavesAnEmptyList();
    void invalidActivityIsMarkedAndBlocksSaving_data();
    void invalidActivityIsMarkedAndBlocksSaving();
    void numberRowsClampWhileTyping_data();
    void numberRowsClampWhileTyping();
    void steppersStopAtTheBounds();
    void checkKindSetsAmountToOneAndHidesIt();
    void checkKindGetsAGoalChecksReach_data();
    void checkKindGetsAGoalChecksReach();
    void addTwiceMakesTwoAndSelectsTheSecond();
    void unitEmptyMeansAbsent();
    void restoreReplacesTheCopyWithoutSaving();
    void storeChangesReplaceUnsavedEdits();
    void editsSurviveHidingWhileTheStoreStands();
    void switchAndKeyboardEditTheList();
    void focusSelectsNothing_data();
    void focusSelectsNothing();
    void dragReorderTakesTheNewOrder();
    void dropAfterARealDragTakesTheNewOrder();
};

void ActivitiesSettingsTest::cleanAfterConstruction()
{
    Tab tab({activity("Push-ups"), activity("Squats")});
    QVERIFY(!tab.view->isDirty());
    QVERIFY(!tab.view->saveButton()->isEnabled());
    QVERIFY(!tab.view->discardButton()->isEnabled());
    // isHidden() asks whether the widget itself was hidden, whatever its parents do, so it cannot
    // pass merely because the window is not up yet.
    QVERIFY(tab.view->emptyWarning()->isHidden());
    QCOMPARE(tab.editor().list()->count(), 2);
    // Nothing selected: no form, nothing to delete.
    QVERIFY(tab.editor().detailForm()->isHidden());
    QVERIFY(!tab.editor().deleteButton()->isEnabled());
}

void ActivitiesSettingsTest::deletingEverythingWarnsAndSavesAnEmptyList()
{
    // A single activity, so one deletion empties the list.
    Tab tab({activity("Push-ups")});
    tab.selectRow(0);
    QVERIFY(tab.editor().detailForm()->isVisible());
    QTest::mouseClick(tab.editor().deleteButton(), Qt::LeftButton);
    QCOMPARE(tab.editor().list()->count(), 0);
    // The focus stays in the list, not on "Restore default activities" that follows "Delete".
    QTRY_VERIFY(tab.editor().list()->hasFocus());
    QVERIFY(!tab.editor().selectedId());
    QVERIFY(tab.editor().detailForm()->isHidden());
    QVERIFY(tab.view->emptyWarning()->isVisible());
    QCOMPARE(tab.view->emptyWarning()->text(),
             QStringLiteral("No activities — Brisklet won't trigger any alert."));
    // An empty list is unusual but valid: it brings a warning, yet does not block saving as an
    // invalid activity does.
    QVERIFY(tab.view->saveButton()->isEnabled());

    QTest::mouseClick(tab.view->saveButton(), Qt::LeftButton);
    QVERIFY(tab.fixture.store.state().exercises.isEmpty());
    QVERIFY(!tab.view->isDirty());
    QVERIFY(!tab.view->saveButton()->isEnabled());
}

void ActivitiesSettingsTest::invalidActivityIsMarkedAndBlocksSaving_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("goal");
    // An empty message leaves the exact wording unchecked for that row; the test still demands
    // that the label shows whatever validationError() returns.
    QTest::addColumn<QString>("message");
    QTest::newRow("blank name") << "   "
                                << "10"
                                << "40"
                                << "";
    // 5 lies within the goal's own bounds, so it is not clamped; it is wrong only next to an
    // amount of 10.
    QTest::newRow("goal below amount") << "Push-ups"
                                       << "10"
                                       << "5"
                                       << "Daily goal must be ≥ amount per alert.";
}

void ActivitiesSettingsTest::invalidActivityIsMarkedAndBlocksSaving()
{
    QFETCH(QString, name);
    QFETCH(QString, amount);
    QFETCH(QString, goal);
    QFETCH(QString, message);
    Tab tab({activity("Push-ups")});
    tab.selectRow(0);
    Tab::type(tab.editor().nameField(), name);
    Tab::type(tab.editor().amountField(), amount);
    Tab::type(tab.editor().dailyGoalField(), goal);

    // A copy, so it still holds the invalid state after the fields are corrected further down.
    const Exercise edited = tab.view->working().first();
    QCOMPARE(edited.name, name);
    QVERIFY(edited.validationError());
    QVERIFY(tab.view->isDirty());
    QVERIFY(!tab.view->isAllValid());
    QVERIFY(!tab.view->saveButton()->isEnabled());
    // Discard depends only on there being changes, Save on changes that are also valid.
    QVERIFY(tab.view->discardButton()->isEnabled());
    // The row keeps the name as typed (blank, not "Untitled") and carries the warning; the form
    // explains it.
    QListWidgetItem *row = tab.editor().list()->item(0);
    QCOMPARE(row->text(), name);
    QCOMPARE(row->data(ActivityRowDelegate::validationErrorRole).toString(),
             *edited.validationError());
    // The row's accessible text must carry the error as well, so that it is not conveyed by
    // painting alone.
    QVERIFY(row->data(Qt::AccessibleTextRole).toString().contains(*edited.validationError()));
    QVERIFY(tab.editor().validationLabel()->isVisible());
    QCOMPARE(tab.editor().validationLabel()->text(), *edited.validationError());
    if (!message.isEmpty()) {
        QCOMPARE(tab.editor().validationLabel()->text(), message);
    }

    // Fixing it makes the copy savable again.
    Tab::type(tab.editor().nameField(), "Sit-ups");
    Tab::type(tab.editor().dailyGoalField(), "40");
    QVERIFY(tab.view->saveButton()->isEnabled());
    QVERIFY(tab.editor().validationLabel()->isHidden());
    // `row` was fetched before these edits, so the editor has to update the item in place;
    // rebuilding the list on an edit would leave this pointer dangling.
    QVERIFY(row->data(ActivityRowDelegate::validationErrorRole).toString().isEmpty());
}

void ActivitiesSettingsTest::numberRowsClampWhileTyping_data()
{
    // True aims the row at the amount field (1 to 999), false at the daily goal (1 to 9999).
    QTest::addColumn<bool>("amount");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qint64>("expected");
    QTest::addColumn<QString>("locale");
    QTest::newRow("amount 5000 leaves 999") << true << "5000" << qint64(999) << "C";
    QTest::newRow("amount 0 leaves 1") << true << "0" << qint64(1) << "C";
    QTest::newRow("amount inside") << true << "25" << qint64(25) << "C";
    // The bounds hold per field only: a goal of 1 stays in the copy although the amount is 10, and
    // is left to validation.
    QTest::newRow("goal 0 leaves 1") << false << "0" << qint64(1) << "C";
    QTest::newRow("goal 12000 leaves 9999") << false << "12000" << qint64(9999) << "C";
    QTest::newRow("goal inside") << false << "9999" << qint64(9999) << "C";
    QTest::newRow("goal with separators") << false << "1,500" << qint64(1500) << "en_US";
    QTest::newRow("goal, German separators") << false << "2.500" << qint64(2500) << "de_DE";
    // By the fourth digit the number has reached 1200, which en_US groups as 1,200; the fifth
    // digit must still be read as part of the number and end at 9999, shown as 9,999.
    QTest::newRow("goal typed past a separator") << false << "12000" << qint64(9999) << "en_US";
}

void ActivitiesSettingsTest::numberRowsClampWhileTyping()
{
    QFETCH(bool, amount);
    QFETCH(QString, typed);
    QFETCH(qint64, expected);
    QFETCH(QString, locale);
    // Set before the view is built, so that its fields parse and format in this locale from the
    // start.
    QLocale::setDefault(QLocale(locale));
    // The default locale is process-wide. The guard resets it even when a comparison fails and
    // returns early, so later tests are not affected.
    const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::c()); });
    Tab tab({activity("Push-ups")});
    tab.selectRow(0);
    QLineEdit *field = amount ? tab.editor().amountField() : tab.editor().dailyGoalField();
    QCOMPARE(field->alignment() & Qt::AlignRight, Qt::AlignRight);
    Tab::type(field, typed);
    const Exercise &edited = tab.view->working().first();
    QCOMPARE(amount ? edited.amountPerAlert : edited.dailyGoal, expected);
    // Checked before the focus leaves: the clamped number replaces the typed text during typing,
    // not only at the end.
    QCOMPARE(field->text(), QLocale().toString(expected));
    QCOMPARE((amount ? tab.editor().amountStepper() : tab.editor().dailyGoalStepper())->value(),
             int(expected));

    // Text that is no number changes nothing, and leaving the field shows the value again.
    Tab::type(field, "abc");
    QCOMPARE(amount ? edited.amountPerAlert : edited.dailyGoal, expected);
    // Stands in for Enter or a loss of focus, without needing another widget to take the focus.
    emit field->editingFinished();
    QCOMPARE(field->text(), QLocale().toString(expected));
}

void ActivitiesSettingsTest::steppersStopAtTheBounds()
{
    // Both values start at their upper bounds, so a step up must change nothing, while a step down
    // must still work and reach the text field.
    Tab tab({activity("Push-ups", 999, 9999)});
    tab.selectRow(0);
    QSpinBox *amount = tab.editor().amountStepper();
    QCOMPARE(amount->accessibleName(), QStringLiteral("Amount per alert"));
    amount->stepUp();
    QCOMPARE(tab.view->working().first().amountPerAlert, 999);
    amount->stepDown();
    QCOMPARE(tab.view->working().first().amountPerAlert, 998);
    QCOMPARE(tab.editor().amountField()->text(), QLocale().toString(998));
    tab.editor().dailyGoalStepper()->stepUp();
    QCOMPARE(tab.view->working().first().dailyGoal, 9999);

    // The same at the lower bounds: neither value may fall to 0.
    Tab low({activity("Push-ups", 1, 1)});
    low.selectRow(0);
    low.editor().amountStepper()->stepDown();
    low.editor().dailyGoalStepper()->stepDown();
    QCOMPARE(low.view->working().first().amountPerAlert, 1);
    QCOMPARE(low.view->working().first().dailyGoal, 1);
}

void ActivitiesSettingsTest::checkKindSetsAmountToOneAndHidesIt()
{
    Tab tab({activity("Push-ups", 10, 40)});
    tab.selectRow(0);
    QComboBox *type = tab.editor().typePicker();
    QCOMPARE(type->count(), 3);
    QCOMPARE(type->itemText(0), QStringLiteral("Reps"));
    QCOMPARE(type->itemText(1), QStringLiteral("Duration (seconds)"));
    QCOMPARE(type->itemText(2), QStringLiteral("Check (one action)"));

    // setCurrentIndex() emits currentIndexChanged but not activated, so the editor has to react to
    // the index itself changing and not only to a user's pick.
    type->setCurrentIndex(2);
    QCOMPARE(tab.view->working().first().kind, Exercise::Kind::check);
    QCOMPARE(tab.view->working().first().amountPerAlert, 1);
    // 40 a day at 10 per alert took four alerts, so the goal becomes 4 checks of 1. Keeping 40
    // would ask for forty checks.
    QCOMPARE(tab.view->working().first().dailyGoal, 4);
    QCOMPARE(tab.editor().dailyGoalField()->text(), QStringLiteral("4"));
    QVERIFY(tab.editor().amountRow()->isHidden());

    type->setCurrentIndex(0);
    QCOMPARE(tab.view->working().first().kind, Exercise::Kind::reps);
    // Leaving the check kind does not bring back the earlier 10; the amount stays at 1 until it is
    // edited.
    QCOMPARE(tab.view->working().first().amountPerAlert, 1);
    QVERIFY(tab.editor().amountRow()->isVisible());
    QCOMPARE(tab.editor().amountField()->text(), QStringLiteral("1"));

    // Another kind than check leaves the amount alone.
    Tab::type(tab.editor().amountField(), "30");
    type->setCurrentIndex(1);
    QCOMPARE(tab.view->working().first().amountPerAlert, 30);
}

void ActivitiesSettingsTest::checkKindGetsAGoalChecksReach_data()
{
    QTest::addColumn<qint64>("goal");
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<qint64>("checks");
    // As many checks a day as the nudges the goal took.
    QTest::newRow("40 at 10 a nudge") << 40LL << 10LL << 4LL;
    // Rounded up: 45 / 10 gives four full nudges and a part, so 5.
    QTest::newRow("a part of a nudge counts as one") << 45LL << 10LL << 5LL;
    QTest::newRow("one nudge") << 10LL << 10LL << 1LL;
    QTest::newRow("already one a nudge") << 8LL << 1LL << 8LL;
    QTest::newRow("goal below the amount") << 5LL << 10LL << 1LL;
    // An amount of 0 must not lead to a division by zero; the result falls back to the smallest
    // goal, 1.
    QTest::newRow("no amount") << 40LL << 0LL << 1LL;
}

void ActivitiesSettingsTest::checkKindGetsAGoalChecksReach()
{
    QFETCH(qint64, goal);
    QFETCH(qint64, amount);
    QFETCH(qint64, checks);
    // Amount and goal go in unclamped, so checkGoal() also meets pairs the form's fields would not
    // produce.
    const Exercise exercise = activity("Water", amount, goal);
    QCOMPARE(ActivitiesEditor::checkGoal(exercise), checks);
}

void ActivitiesSettingsTest::addTwiceMakesTwoAndSelectsTheSecond()
{
    Tab tab({});
    QTest::mouseClick(tab.editor().addButton(), Qt::LeftButton);
    QTest::mouseClick(tab.editor().addButton(), Qt::LeftButton);
    const QList<Exercise> &working = tab.view->working();
    QCOMPARE(working.size(), 2);
    for (const Exercise &added : working) {
        QCOMPARE(added.name, QStringLiteral("New activity"));
        QCOMPARE(added.kind, Exercise::Kind::reps);
        QCOMPARE(added.amountPerAlert, 10);
        QCOMPARE(added.dailyGoal, 40);
        QVERIFY(added.enabled);
        QVERIFY(!added.unit);
        QCOMPARE(added.id.size(), 36);
        QCOMPARE(added.id, added.id.toUpper());
    }
    // The two activities are alike in their other fields, so the id is what the selection and
    // later edits can tell them apart by.
    QVERIFY(working.at(0).id != working.at(1).id);
    QCOMPARE(tab.editor().selectedId(), std::optional(working.at(1).id));
    QCOMPARE(tab.editor().list()->currentRow(), 1);
    QCOMPARE(tab.editor().nameField()->text(), QStringLiteral("New activity"));
    QVERIFY(tab.view->isDirty());
}

void ActivitiesSettingsTest::unitEmptyMeansAbsent()
{
    Tab tab({activity("Water")});
    tab.selectRow(0);
    Tab::type(tab.editor().unitField(), " glass ");
    // The spaces are kept as typed, not trimmed.
    QCOMPARE(tab.view->working().first().unit, std::optional<QString>(" glass "));
    tab.editor().unitField()->selectAll();
    // A key press, because Tab::type() with an empty text would type nothing and keep the unit.
    QTest::keyClick(tab.editor().unitField(), Qt::Key_Delete);
    // The unit must become absent and not an empty string; the two differ, and an empty string
    // would leave the copy unequal to the stored activity.
    QCOMPARE(tab.view->working().first().unit, std::nullopt);
    // Back to what is stored: clean again.
    QVERIFY(!tab.view->isDirty());
}

void ActivitiesSettingsTest::restoreReplacesTheCopyWithoutSaving()
{
    const QList<Exercise> stored{activity("Water"), activity("Stretch")};
    Tab tab(stored);
    // The answer is set before the click, because the question is asked and answered while the
    // click is handled.
    tab.fixture.dialogs.setNextAnswer(Dialogs::Answer::cancelled);
    QTest::mouseClick(tab.view->restoreButton(), Qt::LeftButton);
    QCOMPARE(tab.fixture.dialogs.lastConfirmation()->title,
             QStringLiteral("Restore default activities?"));
    QCOMPARE(tab.fixture.dialogs.lastConfirmation()->message,
             QStringLiteral(
                 "Your unsaved custom activities will be replaced by the default (Push-ups)."));
    QCOMPARE(tab.view->working(), stored);

    tab.fixture.dialogs.setNextAnswer(Dialogs::Answer::confirmed);
    QTest::mouseClick(tab.view->restoreButton(), Qt::LeftButton);
    QCOMPARE(tab.view->working().size(), 1);
    QCOMPARE(tab.view->working().first().name, QStringLiteral("Push-ups"));
    // Confirming replaces only the working copy. The store keeps the two old activities until
    // Save, which is why Discard can bring them back below.
    QCOMPARE(tab.fixture.store.state().exercises, stored);
    QVERIFY(tab.view->isDirty());

    QTest::mouseClick(tab.view->discardButton(), Qt::LeftButton);
    QCOMPARE(tab.view->working(), stored);
    QVERIFY(!tab.view->isDirty());
}

void ActivitiesSettingsTest::storeChangesReplaceUnsavedEdits()
{
    Tab tab({activity("Water")});
    tab.selectRow(0);
    Tab::type(tab.editor().nameField(), "Tea");
    QVERIFY(tab.view->isDirty());

    // The General tab's reset, while this tab is on screen.
    tab.fixture.store.resetActivitiesAndProgress();
    QCOMPARE(tab.view->working(), tab.fixture.store.state().exercises);
    QCOMPARE(tab.view->working().first().name, QStringLiteral("Push-ups"));
    QVERIFY(!tab.view->isDirty());

    // While hidden, the copy follows at the next showing.
    tab.selectRow(0);
    Tab::type(tab.editor().nameField(), "Planks");
    tab.view->hide();
    const QList<Exercise> replaced{activity("Onboarding pick")};
    // The new list arrives while "Planks" is still unsaved; the stored list wins once the view is
    // shown.
    tab.fixture.store.replaceExercises(replaced);
    tab.view->show();
    QCOMPARE(tab.view->working(), replaced);
    QVERIFY(!tab.view->isDirty());
}

void ActivitiesSettingsTest::editsSurviveHidingWhileTheStoreStands()
{
    Tab tab({activity("Water")});
    tab.selectRow(0);
    Tab::type(tab.editor().nameField(), "Tea");
    tab.view->hide();
    // A change elsewhere in the state is no change of the list.
    tab.fixture.store.update([](AppState &state) { state.settings.cooldownMinutes = 3; });
    tab.view->show();
    QCOMPARE(tab.view->working().first().name, QStringLiteral("Tea"));
    QVERIFY(tab.view->isDirty());

    QTest::mouseClick(tab.view->saveButton(), Qt::LeftButton);
    QCOMPARE(tab.fixture.store.state().exercises.first().name, QStringLiteral("Tea"));
    QVERIFY(!tab.view->isDirty());
}

void ActivitiesSettingsTest::switchAndKeyboardEditTheList()
{
    // Kept as objects because the moves below are followed by id.
    const Exercise a = activity("A"), b = activity("B"), c = activity("C");
    Tab tab({a, b, c});
    QListWidget *list = tab.editor().list();
    // The switch of a row: a click turns it off, Space on the current row on again.
    const QRect row = list->visualItemRect(list->item(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      ActivityRowDelegate::switchRect(row).center());
    QVERIFY(!tab.view->working().at(1).enabled);
    QCOMPARE(list->item(1)->checkState(), Qt::Unchecked);
    QVERIFY(tab.view->isDirty());
    tab.selectRow(1);
    // This succeeds only if the click in selectRow() did not toggle the switch; otherwise Space
    // would turn the row off.
    QTest::keyClick(list, Qt::Key_Space);
    QVERIFY(tab.view->working().at(1).enabled);
    // A change made through the item, without mouse or key, must reach the working copy too.
    list->item(1)->setCheckState(Qt::Unchecked);
    QVERIFY(!tab.view->working().at(1).enabled);

    // Alt+Down moves the selected row, Alt+Up back; the selection follows.
    tab.selectRow(0);
    // Followed through the steps, the order goes from A B C to B A C, then B C A with the button,
    // and back to B A C with Alt+Up.
    QTest::keyClick(list, Qt::Key_Down, Qt::AltModifier);
    QCOMPARE(tab.view->working().at(1).id, a.id);
    QCOMPARE(list->currentRow(), 1);
    QVERIFY(tab.editor().moveUpButton()->isEnabled());
    QTest::mouseClick(tab.editor().moveDownButton(), Qt::LeftButton);
    QCOMPARE(tab.view->working().at(2).id, a.id);
    // A is now last, so there is nowhere further down to go.
    QVERIFY(!tab.editor().moveDownButton()->isEnabled());
    QTest::keyClick(list, Qt::Key_Up, Qt::AltModifier);
    QCOMPARE(tab.view->working().at(1).id, a.id);

    // Delete removes the selected one.
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(tab.view->working().size(), 2);
    QCOMPARE(tab.view->working().at(0).id, b.id);
    QCOMPARE(tab.view->working().at(1).id, c.id);
}

void ActivitiesSettingsTest::focusSelectsNothing_data()
{
    QTest::addColumn<Qt::FocusReason>("reason");
    QTest::newRow("Tab") << Qt::TabFocusReason;
    QTest::newRow("Shift+Tab") << Qt::BacktabFocusReason;
    // A page coming on screen hands the focus on.
    QTest::newRow("page shown") << Qt::OtherFocusReason;
}

void ActivitiesSettingsTest::focusSelectsNothing()
{
    QFETCH(Qt::FocusReason, reason);
    const Exercise a = activity("A"), b = activity("B"), c = activity("C");
    Tab tab({a, b, c});
    // A widget has the keyboard focus only while its window is active, so the test waits for that
    // before setFocus().
    tab.view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(tab.view.get()));
    QListWidget *list = tab.editor().list();
    list->setFocus(reason);
    QVERIFY(list->hasFocus());
    // The list shows where the keyboard is, but nothing is chosen: no form, nothing to delete.
    QVERIFY(!tab.editor().selectedId());
    QVERIFY(list->selectedItems().isEmpty());
    QVERIFY(tab.editor().detailForm()->isHidden());
    QVERIFY(!tab.editor().deleteButton()->isEnabled());
    QTest::keyClick(list, Qt::Key_Delete);
    QTest::keyClick(list, Qt::Key_Backspace);
    QCOMPARE(tab.view->working(), (QList<Exercise>{a, b, c}));
    QVERIFY(!tab.view->isDirty());

    // The user's own choice by the keyboard selects, and only then does Delete delete.
    QTest::keyClick(list, Qt::Key_Down);
    QVERIFY(tab.editor().selectedId());
    QVERIFY(tab.editor().detailForm()->isVisible());
    // The id is read back instead of assumed, since which row Down lands on depends on where the
    // focus had put the current row.
    const QString chosen = *tab.editor().selectedId();
    QTest::keyClick(list, Qt::Key_Backspace);
    QCOMPARE(tab.view->working().size(), 2);
    QVERIFY(std::none_of(tab.view->working().cbegin(), tab.view->working().cend(),
                         [&](const Exercise &e) { return e.id == chosen; }));
    // After the deletion no neighbour is selected in its place, so pressing the key again cannot
    // remove another activity unnoticed.
    QVERIFY(!tab.editor().selectedId());
}

void ActivitiesSettingsTest::dragReorderTakesTheNewOrder()
{
    const Exercise a = activity("A"), b = activity("B"), c = activity("C");
    Tab tab({a, b, c});
    // What a drop inside the list does to its model: the first row goes to the end.
    QAbstractItemModel *model = tab.editor().list()->model();
    // The destination is the row before which the moved one is inserted, counted before it is
    // taken out. With three rows, 3 means after the last: A B C becomes B C A.
    QVERIFY(model->moveRow(QModelIndex(), 0, QModelIndex(), 3));
    QCOMPARE(tab.view->working(), (QList<Exercise>{b, c, a}));
    QCOMPARE(tab.editor().list()->item(2)->text(), QStringLiteral("A"));
    QVERIFY(tab.view->isDirty());
}

void ActivitiesSettingsTest::dropAfterARealDragTakesTheNewOrder()
{
    // A drag needs a window system that carries one out (the offscreen one drops every drag at
    // once): on a private X server, in a copy of this test run there.
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
        QProcess xvfb;
        const QString display = privatedisplay::start(xvfb);
        if (display.isEmpty()) {
            QSKIP("Xvfb is not installed");
        }
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        child.setProcessEnvironment(env);
        // Merged so that the child's error output also appears in the message if it fails.
        child.setProcessChannelMode(QProcess::MergedChannels);
        // The slot's name limits the child to this one test. It is a plain string and must be
        // changed along with the slot if that is renamed.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("dropAfterARealDragTakesTheNewOrder")});
        const bool finished = child.waitForFinished(120000);
        const QByteArray output = child.readAll();
        // The X server is ended before the verdict, because a failing QVERIFY2 returns at once.
        xvfb.kill();
        xvfb.waitForFinished(5000);
        // A Qt Test program exits with the number of failed tests, so 0 means the drag test passed
        // there; a crash or running past two minutes counts as a failure.
        QVERIFY2(finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 output.constData());
        return;
    }

    const Exercise a = activity("A"), b = activity("B"), c = activity("C");
    Tab tab({a, b, c});
    QVERIFY(QTest::qWaitForWindowExposed(tab.view.get()));
    QWindow *window = tab.view->windowHandle();
    QListWidget *list = tab.editor().list();
    // The events go to the window, while item rectangles are in viewport coordinates, so points
    // have to be mapped up to the view.
    const auto inWindow = [&](QPoint inViewport) {
        return list->viewport()->mapTo(tab.view.get(), inViewport);
    };
    // The first row, taken by the mouse and let go in the free space below the last one.
    const QPoint from = inWindow(list->visualItemRect(list->item(0)).center());
    const QPoint to =
        inWindow(QPoint(list->viewport()->width() / 2, list->viewport()->height() - 4));
    // Makes sure the drop point really is free space: it lies 4 pixels above the viewport's lower
    // edge, and the last row must end more than 8 above it.
    QVERIFY(list->visualItemRect(list->item(2)).bottom() < list->viewport()->height() - 8);

    // The drag runs a loop of its own until the drop: the pointer moves on and lets go there.
    bool dropped = false;
    // Scheduled before the press, because the move that starts the drag may not return until the
    // drop; only a timer firing inside that nested loop can then finish it.
    QTimer::singleShot(50, tab.view.get(), [&] {
        QTest::mouseMove(window, to - QPoint(0, 10));
        QTest::mouseMove(window, to);
        QTest::mouseRelease(window, Qt::LeftButton, {}, to);
        dropped = true;
    });
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    // A drag starts only beyond startDragDistance(). With a distance of 10, `far` is 20 and the
    // pointer moves to 10 and then 20 pixels below the press.
    const int far = QApplication::startDragDistance() + 10;
    QTest::mouseMove(window, from + QPoint(0, far / 2));
    QTest::mouseMove(window, from + QPoint(0, far));
    // Keeps processing events until the timer has run, in case the drag had not begun and ended
    // within the move above.
    QTRY_VERIFY(dropped);

    QCOMPARE(tab.view->working(), (QList<Exercise>{b, c, a}));
    QCOMPARE(list->item(2)->text(), QStringLiteral("A"));
    // The drop must move the row, not leave a copy behind or lose it.
    QCOMPARE(list->count(), 3);
    QVERIFY(tab.view->isDirty());
}

// Supplies main() with a QApplication, which the widgets need and which takes its platform from
// the environment set for the child. As the test class is declared in this source file, its moc
// output has to be included after it.
QTEST_MAIN(ActivitiesSettingsTest)
#include "tst_ui_activitiessettings.moc"
