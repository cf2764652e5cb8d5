#pragma once

#include "model/Exercise.h"
#include "views/Dialogs.h"

#include <QList>
#include <QWidget>

class ActivitiesEditor;
class QLabel;
class QPushButton;
class Store;

/// The "Activities" tab: a working copy of the stored activities, edited with the
/// ActivitiesEditor and written back only by "Save activities". Unsaved edits survive switching
/// tabs, until the stored list itself changes (a save, the reset of the General tab, the
/// onboarding): then the working copy follows the store. Closing the window with unsaved
/// changes asks first what to do with them.
class ActivitiesSettingsView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int width = 520;
    static constexpr int listHeight = 180;

    ActivitiesSettingsView(Store &store, Dialogs &dialogs, QWidget *parent = nullptr);

    /// The copy being edited.
    const QList<Exercise> &working() const;
    /// The working copy differs from the stored list.
    bool isDirty() const;
    /// No activity of the working copy is invalid (an empty copy is valid).
    bool isAllValid() const;

    /// Before the window closes or the application quits: asks what becomes of unsaved changes
    /// ("Save", "Discard" or "Cancel"; no "Save" while some activity is invalid) and does it.
    /// False when the user cancels, and the window should stay.
    bool settleUnsavedChanges();
    /// What settleUnsavedChanges() asks, as the working copy stands.
    Dialogs::SaveQuestion unsavedChangesQuestion() const;

    ActivitiesEditor *editor() const { return m_editor; }
    QPushButton *restoreButton() const { return m_restore; }
    QPushButton *discardButton() const { return m_discard; }
    QPushButton *saveButton() const { return m_save; }
    QLabel *emptyWarning() const { return m_emptyWarning; }

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    /// The stored list changed since the working copy was taken from it: take it again.
    void synchronise();
    void setWorking(const QList<Exercise> &exercises);
    void refresh();
    void confirmRestore();
    void save();

    Store &m_store;
    Dialogs &m_dialogs;
    QList<Exercise> m_syncedFrom;
    bool m_showResetConfirm = false;

    ActivitiesEditor *m_editor = nullptr;
    QPushButton *m_restore = nullptr;
    QLabel *m_emptyWarning = nullptr;
    QPushButton *m_discard = nullptr;
    QPushButton *m_save = nullptr;
};
