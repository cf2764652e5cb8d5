#pragma once

#include <QString>
#include <memory>
#include <optional>

class QMessageBox;
class QWidget;

/// The one way the interface asks the user to confirm something. Views call confirm() and act on
/// its answer; a test answers in advance with setNextAnswer() and no dialog appears, and the
/// gallery builds the dialog itself with build() to take its picture.
class Dialogs
{
public:
    enum class Answer
    {
        /// The destructive button ("Reset", "Restore"), or "Save" when asked to save.
        confirmed,
        /// "Discard", when asked to save.
        discarded,
        /// "Cancel", Escape, or the dialog closed by the window manager.
        cancelled
    };

    /// A confirmation: a title that stays visible, an explanation, and a destructive button
    /// beside "Cancel".
    struct Confirmation
    {
        QString title;
        QString message;
        QString confirmText;
    };

    /// Unsaved changes about to be lost: "Save" (the default), "Discard" and "Cancel"; without
    /// "Save" when the changes cannot be saved as they are.
    struct SaveQuestion
    {
        QString title;
        QString message;
        bool canSave = true;
    };

    Dialogs() = default;
    virtual ~Dialogs() = default;

    Dialogs(const Dialogs &) = delete;
    Dialogs &operator=(const Dialogs &) = delete;

    /// Asks the user, modal to `parent`'s window, and returns once the dialog is closed. With an
    /// answer set in advance it returns that answer (once) without showing anything.
    Answer confirm(QWidget *parent, const Confirmation &confirmation);

    /// Asks whether to save, modal to `parent`'s window; answered in advance like confirm().
    Answer askToSave(QWidget *parent, const SaveQuestion &question);

    /// The answer the next confirm() or askToSave() gives without asking.
    void setNextAnswer(Answer answer) { m_nextAnswer = answer; }
    /// The last confirmation asked for, shown or answered in advance.
    const std::optional<Confirmation> &lastConfirmation() const { return m_lastConfirmation; }
    /// The last question to save, shown or answered in advance.
    const std::optional<SaveQuestion> &lastSaveQuestion() const { return m_lastSaveQuestion; }
    /// Every question asked, confirmations and questions to save alike.
    int confirmationCount() const { return m_confirmationCount; }

    /// The dialog confirm() shows, not yet shown.
    static std::unique_ptr<QMessageBox> build(QWidget *parent, const Confirmation &confirmation);
    /// The dialog askToSave() shows, not yet shown.
    static std::unique_ptr<QMessageBox> build(QWidget *parent, const SaveQuestion &question);
    /// The least width at which a dialog shows `title` whole in its title bar.
    static int titleWidth(const QString &title);

protected:
    /// Shows the dialog and waits; the seam a test double may replace.
    virtual Answer ask(QWidget *parent, const Confirmation &confirmation);
    virtual Answer ask(QWidget *parent, const SaveQuestion &question);

private:
    /// The answer set in advance, used up; none when the user is to be asked.
    std::optional<Answer> takeNextAnswer();

    std::optional<Answer> m_nextAnswer;
    std::optional<Confirmation> m_lastConfirmation;
    std::optional<SaveQuestion> m_lastSaveQuestion;
    int m_confirmationCount = 0;
};
