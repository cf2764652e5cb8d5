/*
 * Supplies what is particular to the statistics window, its frame, content, first size and close
 * shortcuts, and leaves the rest to the base class.
 */
#include "app/StatisticsWindowController.h"

#include "app/CloseShortcuts.h"

#include <QWidget>

StatisticsWindowController::StatisticsWindowController(ApplicationMode &mode, QObject *parent)
    : KeptWindowController(mode, parent)
{}

StatisticsWindowController::~StatisticsWindowController() = default;

QString StatisticsWindowController::title()
{
    return tr("Brisklet Statistics");
}

void StatisticsWindowController::buildWindow()
{
    QWidget *window = createWindow(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                       Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint,
                                   title());
    // The factory receives the window so it can parent the content to it; without a factory,
    // setContent() gets null.
    setContent(m_contentFactory ? m_contentFactory(window) : nullptr, tr("Statistics"));
    window->resize(initialWidth, initialHeight);
    CloseShortcuts::install(window);
}
