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
        /// The destructive button ("Reset", "Restore").
        confirmed,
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

    Dialogs() = default;
    virtual ~Dialogs() = default;

    Dialogs(const Dialogs &) = delete;
    Dialogs &operator=(const Dialogs &) = delete;

    /// Asks the user, modal to `parent`'s window, and returns once the dialog is closed. With an
    /// answer set in advance it returns that answer (once) without showing anything.
    Answer confirm(QWidget *parent, const Confirmation &confirmation);

    /// The answer the next confirm() gives without asking.
    void setNextAnswer(Answer answer) { m_nextAnswer = answer; }
    /// The last confirmation asked for, shown or answered in advance.
    const std::optional<Confirmation> &lastConfirmation() const { return m_lastConfirmation; }
    int confirmationCount() const { return m_confirmationCount; }

    /// The dialog confirm() shows, not yet shown.
    static std::unique_ptr<QMessageBox> build(QWidget *parent, const Confirmation &confirmation);

protected:
    /// Shows the dialog and waits; the seam a test double may replace.
    virtual Answer ask(QWidget *parent, const Confirmation &confirmation);

private:
    std::optional<Answer> m_nextAnswer;
    std::optional<Confirmation> m_lastConfirmation;
    int m_confirmationCount = 0;
};
