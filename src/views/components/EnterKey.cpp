#include "views/components/EnterKey.h"

#include <QAbstractButton>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace {

constexpr const char *primaryProperty = "briskletPrimaryButton";

bool isEnter(const QKeyEvent &key)
{
    const Qt::KeyboardModifiers others = key.modifiers() & ~Qt::KeypadModifier;
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) && others == Qt::NoModifier;
}

bool press(QAbstractButton *button)
{
    if (!button || !button->isVisible() || !button->isEnabled()) {
        return false;
    }
    // As a mouse click looks: pressed for a moment, then clicked.
    button->animateClick();
    return true;
}

} // namespace

EnterKey::EnterKey(QObject *parent) : QObject(parent) {}

void EnterKey::setPrimary(QWidget *scope, QAbstractButton *button)
{
    scope->setProperty(primaryProperty, QVariant::fromValue(QPointer<QObject>(button)));
}

QAbstractButton *EnterKey::primary(const QWidget *scope)
{
    return qobject_cast<QAbstractButton *>(
        scope->property(primaryProperty).value<QPointer<QObject>>().data());
}

bool EnterKey::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) {
        return false;
    }
    auto *key = static_cast<QKeyEvent *>(event);
    auto *widget = static_cast<QWidget *>(watched);
    if (!isEnter(*key) || key->isAutoRepeat() || qobject_cast<QDialog *>(widget->window())) {
        return false;
    }
    // The application's filters see a key event at each widget it travels through on its way
    // up from the focus: first the focused widget itself, then each parent that the ones below
    // left it to (a text field or a list passes Enter on).
    // A switch or check box passes it on, as in a dialog: Space is what toggles it.
    if (auto *button = qobject_cast<QAbstractButton *>(widget);
        button && button->hasFocus() && !button->isCheckable()) {
        return press(button);
    }
    return press(primary(widget));
}
