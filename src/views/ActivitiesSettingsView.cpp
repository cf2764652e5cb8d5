/*
 * Lets the user edit a copy of the store's activities and writes it back only on save. The copy
 * lives in the ActivitiesEditor and is read through working(); m_syncedFrom remembers the stored
 * list last taken over. An edit arrives through exercisesChanged() and updates the buttons, and
 * save() hands the copy to the store, whose stateChanged() leads back to synchronise(). A stored
 * list that differs from m_syncedFrom replaces the copy along with unsaved edits, while other
 * state changes leave it alone.
 */
#include "views/ActivitiesSettingsView.h"

#include "model/Store.h"
#include "views/ActivitiesEditor.h"
#include "views/Dialogs.h"
#include "views/SettingsGroup.h"
#include "views/components/Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

ActivitiesSettingsView::ActivitiesSettingsView(Store &store, Dialogs &dialogs, QWidget *parent)
    : QWidget(parent), m_store(store), m_dialogs(dialogs), m_syncedFrom(store.state().exercises)
{
    setFixedWidth(width);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(10);

    layout->addWidget(SettingsGroup::makeCaption(
        tr("What you do while the agent works — doesn't have to be sport."), this));

    // The editor and m_syncedFrom start from the same list, so the page opens with nothing to
    // save.
    m_editor = new ActivitiesEditor(m_syncedFrom, listHeight, this);
    layout->addWidget(m_editor);

    auto *restoreRow = new QHBoxLayout;
    m_restore = new QPushButton(tr("Restore default activities"), this);
    m_restore->setAccessibleName(tr("Restore default activities"));
    SettingsGroup::makeDestructive(m_restore);
    restoreRow->addWidget(m_restore);
    restoreRow->addStretch(1);
    layout->addLayout(restoreRow);

    m_emptyWarning = new QLabel(tr("No activities — Brisklet won't trigger any alert."), this);
    m_emptyWarning->setFont(Theme::font(Theme::TextStyle::caption));
    m_emptyWarning->setWordWrap(true);
    SettingsGroup::setTextColor(m_emptyWarning, Theme::readableOn(Theme::warning(), palette()));
    layout->addWidget(m_emptyWarning);

    auto *saveRow = new QHBoxLayout;
    saveRow->addStretch(1);
    m_discard = new QPushButton(tr("Discard changes"), this);
    m_discard->setAccessibleName(tr("Discard changes"));
    m_save = new QPushButton(tr("Save activities"), this);
    m_save->setAccessibleName(tr("Save activities"));
    // The prominent button of the tab.
    m_save->setDefault(true);
    saveRow->addWidget(m_discard);
    saveRow->addWidget(m_save);
    layout->addLayout(saveRow);

    connect(m_editor, &ActivitiesEditor::exercisesChanged, this, &ActivitiesSettingsView::refresh);
    connect(m_restore, &QPushButton::clicked, this, &ActivitiesSettingsView::confirmRestore);
    connect(m_discard, &QPushButton::clicked, this,
            [this] { setWorking(m_store.state().exercises); });
    connect(m_save, &QPushButton::clicked, this, &ActivitiesSettingsView::save);
    connect(&m_store, &Store::stateChanged, this, [this] {
        // While hidden the check waits for the next showing.
        if (isVisible()) {
            synchronise();
        }
        refresh();
    });

    refresh();
    SettingsGroup::fixHeightToContent(this);
}

const QList<Exercise> &ActivitiesSettingsView::working() const
{
    return m_editor->exercises();
}

// Compares the contents, order included, instead of keeping a flag, so moving an activity and
// moving it back leaves nothing to save.
bool ActivitiesSettingsView::isDirty() const
{
    return working() != m_store.state().exercises;
}

// An empty list counts as valid, so it can be saved; refresh() shows the warning for it.
bool ActivitiesSettingsView::isAllValid() const
{
    return std::none_of(working().cbegin(), working().cend(), [](const Exercise &exercise) {
        return exercise.validationError().has_value();
    });
}

void ActivitiesSettingsView::synchronise()
{
    const QList<Exercise> &stored = m_store.state().exercises;
    if (stored == m_syncedFrom) {
        return;
    }
    m_syncedFrom = stored;
    setWorking(stored);
}

void ActivitiesSettingsView::setWorking(const QList<Exercise> &exercises)
{
    m_editor->setExercises(exercises);
    // The editor announces nothing when its list is set from outside, so the buttons are updated
    // here.
    refresh();
}

void ActivitiesSettingsView::refresh()
{
    const bool dirty = isDirty();
    m_discard->setEnabled(dirty);
    m_save->setEnabled(dirty && isAllValid());
    m_emptyWarning->setVisible(working().isEmpty());
}

// m_showResetConfirm is true just while the question is open. An answer other than confirmed
// leaves the working copy as it is.
void ActivitiesSettingsView::confirmRestore()
{
    m_showResetConfirm = true;
    const Dialogs::Answer answer = m_dialogs.confirm(
        this, {tr("Restore default activities?"),
               tr("Your unsaved custom activities will be replaced by the default (Push-ups)."),
               tr("Restore")});
    m_showResetConfirm = false;
    if (answer == Dialogs::Answer::confirmed) {
        // Into the working copy only: nothing is saved until "Save activities".
        setWorking(Store::defaultExercises());
    }
}

Dialogs::SaveQuestion ActivitiesSettingsView::unsavedChangesQuestion() const
{
    const bool valid = isAllValid();
    return {tr("Save changes to your activities?"),
            valid ? tr("Your changes to the activities will be lost if you don't save them.")
                  : tr("Some activities are not valid, so the changes cannot be saved. Discard "
                       "them, or cancel to correct them."),
            valid};
}

// Returns true when the caller may go on: nothing was unsaved, or the edits were saved or
// discarded. Cancelling returns false and keeps them.
bool ActivitiesSettingsView::settleUnsavedChanges()
{
    if (!isDirty()) {
        return true;
    }
    const Dialogs::SaveQuestion question = unsavedChangesQuestion();
    const bool valid = question.canSave;
    switch (m_dialogs.askToSave(this, question)) {
    case Dialogs::Answer::confirmed:
        // save() would return without storing an invalid list, and true here would let the caller
        // go on as if it had been saved.
        if (!valid) {
            return false;
        }
        save();
        return true;
    case Dialogs::Answer::discarded:
        setWorking(m_store.state().exercises);
        return true;
    case Dialogs::Answer::cancelled:
        break;
    }
    return false;
}

void ActivitiesSettingsView::save()
{
    // settleUnsavedChanges() calls this too, so it does not rely on the button being disabled.
    if (!isDirty() || !isAllValid()) {
        return;
    }
    // The store announces the saved list; the synchronisation then takes it as the new base.
    m_store.replaceExercises(working());
}

// Catches up with store changes that came while the page was hidden. refresh() runs in any case,
// since synchronise() returns early when the stored list is the same.
void ActivitiesSettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    synchronise();
    refresh();
}

bool ActivitiesSettingsView::event(QEvent *event)
{
    // The base class handles the event first, so that the layout has taken in the request before
    // the height is fixed.
    const bool handled = QWidget::event(event);
    // The form below the list comes and goes with the selection: the page keeps the height of
    // what it shows.
    if (event->type() == QEvent::LayoutRequest) {
        SettingsGroup::fixHeightToContent(this);
    }
    return handled;
}
