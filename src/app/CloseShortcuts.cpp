/*
 * Gives a window one window-wide shortcut for each close key, all calling its close(); the window
 * is their parent, so they go when it does.
 */
#include "app/CloseShortcuts.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

void CloseShortcuts::install(QWidget *window)
{
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Close);
    keys.append(QKeySequence(Qt::Key_Escape));
    for (const QKeySequence &key : keys) {
        auto *shortcut = new QShortcut(key, window);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, window, &QWidget::close);
    }
}
