#include "app/SettingsWindowController.h"

#include "app/ApplicationMode.h"
#include "app/CloseShortcuts.h"
#include "app/WindowPlacement.h"
#include "views/ActivitiesSettingsView.h"
#include "views/GeneralSettingsView.h"
#include "views/HooksSettingsView.h"
#include "views/components/Icons.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLayout>
#include <QMainWindow>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <array>

namespace {

constexpr std::array<SettingsWindowController::Tab, 3> allTabs{
    SettingsWindowController::Tab::general, SettingsWindowController::Tab::activities,
    SettingsWindowController::Tab::hooks};

} // namespace

SettingsWindowController::SettingsWindowController(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_dependencies(std::move(dependencies))
{}

SettingsWindowController::~SettingsWindowController() = default;

QString SettingsWindowController::tabLabel(Tab tab)
{
    switch (tab) {
    case Tab::general:
        return tr("General");
    case Tab::activities:
        return tr("Activities");
    case Tab::hooks:
        return tr("Hooks");
    }
    return {};
}

QString SettingsWindowController::tabSymbol(Tab tab)
{
    switch (tab) {
    case Tab::general:
        return QStringLiteral("gearshape");
    case Tab::activities:
        return QStringLiteral("figure.run");
    case Tab::hooks:
        return QStringLiteral("link");
    }
    return {};
}

void SettingsWindowController::show()
{
    m_dependencies.mode.setMode(ApplicationMode::Mode::regular);
    if (m_window) {
        ApplicationMode::bringToFront(m_window.get());
        return;
    }
    buildWindow();
    applySelection();
    WindowPlacement::centre(m_window.get());
    ApplicationMode::bringToFront(m_window.get());
}

QWidget *SettingsWindowController::page(Tab tab) const
{
    return m_stack ? m_stack->widget(static_cast<int>(tab)) : nullptr;
}

QAction *SettingsWindowController::tabAction(Tab tab) const
{
    const auto index = static_cast<qsizetype>(tab);
    return index < m_tabActions.size() ? m_tabActions.at(index) : nullptr;
}

void SettingsWindowController::selectTab(Tab tab)
{
    if (QAction *action = tabAction(tab)) {
        action->trigger();
        return;
    }
    m_selected = tab;
}

void SettingsWindowController::buildWindow()
{
    m_window = std::make_unique<QMainWindow>();
    // Titled and closable; neither resizable (the size is fixed below) nor minimisable.
    m_window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                             Qt::WindowCloseButtonHint);
    m_window->setAttribute(Qt::WA_QuitOnClose, false);
    // No "hide the toolbar" menu on a right click: the tabs are the window's only navigation.
    m_window->setContextMenuPolicy(Qt::PreventContextMenu);
    m_window->installEventFilter(this);
    CloseShortcuts::install(m_window.get());

    m_toolBar = new QToolBar(tr("Settings"), m_window.get());
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolBar->setIconSize(QSize(24, 24));
    m_window->addToolBar(Qt::TopToolBarArea, m_toolBar);

    m_stack = new QStackedWidget(m_window.get());
    m_window->setCentralWidget(m_stack);

    m_tabGroup = new QActionGroup(m_window.get());
    m_tabGroup->setExclusive(true);
    for (const Tab tab : allTabs) {
        m_stack->addWidget(makePage(tab));

        QAction *action = m_toolBar->addAction(tabLabel(tab));
        action->setCheckable(true);
        action->setChecked(tab == m_selected);
        // Ctrl+1, Ctrl+2 and Ctrl+3 select the tabs from anywhere in the window.
        action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + int(tab))));
        action->setShortcutContext(Qt::WindowShortcut);
        m_tabGroup->addAction(action);
        m_tabActions.append(action);
        // A checkable toolbar button is reported as a check box whose only action is Toggle,
        // which emits toggled() but not triggered(): select on toggled.
        connect(action, &QAction::toggled, this, [this, tab](bool checked) {
            if (checked) {
                m_selected = tab;
                applySelection();
            }
        });
    }
    updateIcons();
    // The tabs take the focus from the keyboard like a tab bar: Tab reaches the selected one,
    // Left and Right move between them.
    for (QAction *action : std::as_const(m_tabActions)) {
        QWidget *button = m_toolBar->widgetForAction(action);
        button->setFocusPolicy(Qt::TabFocus);
        button->installEventFilter(this);
    }
}

bool SettingsWindowController::moveBetweenTabs(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    const int key = static_cast<QKeyEvent *>(event)->key();
    const int step = key == Qt::Key_Left || key == Qt::Key_Up      ? -1
                     : key == Qt::Key_Right || key == Qt::Key_Down ? 1
                                                                   : 0;
    const auto index = m_tabActions.indexOf(
        qobject_cast<QToolButton *>(watched) ? qobject_cast<QToolButton *>(watched)->defaultAction()
                                             : nullptr);
    if (step == 0 || index < 0) {
        return false;
    }
    const auto count = m_tabActions.size();
    QAction *next = m_tabActions.at((index + step + count) % count);
    next->trigger();
    m_toolBar->widgetForAction(next)->setFocus(Qt::TabFocusReason);
    return true;
}

QWidget *SettingsWindowController::makePage(Tab tab)
{
    Dependencies &d = m_dependencies;
    switch (tab) {
    case Tab::general:
        return new GeneralSettingsView(d.store, d.engine, d.dialogs);
    case Tab::activities:
        return new ActivitiesSettingsView(d.store, d.dialogs);
    case Tab::hooks:
        return new HooksSettingsView(d.store, d.engine, d.installer, d.serverProblem);
    }
    return nullptr;
}

void SettingsWindowController::updateIcons()
{
    const QColor color = m_window->palette().color(QPalette::ButtonText);
    for (const Tab tab : allTabs) {
        QAction *action = tabAction(tab);
        action->setIcon(Icons::icon(tabSymbol(tab), color));
        action->setToolTip(tr("%1 (%2)").arg(
            tabLabel(tab), action->shortcut().toString(QKeySequence::NativeText)));
    }
}

void SettingsWindowController::applySelection()
{
    if (!m_window) {
        return;
    }
    const int selected = static_cast<int>(m_selected);
    for (int i = 0; i < m_stack->count(); ++i) {
        // An ignored page contributes nothing to the stack's size hint, so the stack (and the
        // window) takes the size of the selected page only.
        QWidget *page = m_stack->widget(i);
        page->setSizePolicy(i == selected ? QSizePolicy::Preferred : QSizePolicy::Ignored,
                            i == selected ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    }
    m_stack->setCurrentIndex(selected);
    m_window->setWindowTitle(tabLabel(m_selected));
    fitToPage();
}

void SettingsWindowController::fitToPage()
{
    // The page's own size: its hint within the bounds it fixed for itself (the pages fix their
    // height to what their content needs at their width, which the hint does not know).
    const QWidget *page = m_stack->currentWidget();
    const QSize pageSize =
        page->sizeHint().expandedTo(page->minimumSize()).boundedTo(page->maximumSize());
    const QSize bar = m_toolBar->sizeHint();
    const QSize size(std::max(pageSize.width(), bar.width()), bar.height() + pageSize.height());
    if (size != m_window->size() || m_window->minimumSize() != m_window->maximumSize()) {
        m_window->setFixedSize(size);
    }
}

bool SettingsWindowController::settleUnsavedActivities()
{
    auto *activities = qobject_cast<ActivitiesSettingsView *>(page(Tab::activities));
    if (!activities || !activities->isDirty()) {
        return true;
    }
    selectTab(Tab::activities);
    return activities->settleUnsavedChanges();
}

bool SettingsWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window.get() && moveBetweenTabs(watched, event)) {
        return true;
    }
    if (watched == m_window.get()) {
        switch (event->type()) {
        case QEvent::Close:
            // Closing, or quitting (which closes every window first), would drop the Activities
            // tab's unsaved working copy: ask, on that tab, and stay open when the user cancels.
            if (!settleUnsavedActivities()) {
                event->ignore();
                return true;
            }
            // The window stays built; only the application goes back to the tray.
            m_dependencies.mode.setMode(ApplicationMode::Mode::accessory);
            break;
        case QEvent::PaletteChange:
            updateIcons();
            break;
        case QEvent::LayoutRequest:
            // The selected page grew or shrank (the activity form comes and goes).
            fitToPage();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
