#pragma once

#include <QObject>

class QAbstractButton;
class QWidget;

/// Enter and Return as a desktop user expects them outside dialogs, where Qt gives them no
/// meaning: they press the focused button, and otherwise (a text field, a list, a switch has the
/// focus) the primary button of the window or step the focus is in (the popover's "done",
/// onboarding's "Continue"). Dialogs keep Qt's own default-button rule.
///
/// One object, installed on the application as an event filter, serves every window.
class EnterKey : public QObject
{
    Q_OBJECT

public:
    explicit EnterKey(QObject *parent = nullptr);

    /// Makes `button` what Enter presses while the focus is anywhere inside `scope` and no
    /// button has it; only while `button` is visible and enabled. An inner scope wins.
    static void setPrimary(QWidget *scope, QAbstractButton *button);
    static QAbstractButton *primary(const QWidget *scope);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
