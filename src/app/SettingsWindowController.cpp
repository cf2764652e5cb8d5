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
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLayout>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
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
    const QScrollArea *area = pageArea(tab);
    return area ? area->widget() : nullptr;
}

QScrollArea *SettingsWindowController::pageArea(Tab tab) const
{
    return m_stack ? qobject_cast<QScrollArea *>(m_stack->widget(static_cast<int>(tab))) : nullptr;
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
    m_window = std::make_unique<ReleasableWindow<QMainWindow>>();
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
        m_stack->addWidget(scrolling(makePage(tab)));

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
    // A control reached by Tab below the visible part of a page scrolls into view.
    connect(qApp, &QApplication::focusChanged, m_window.get(), [this](QWidget *, QWidget *now) {
        QScrollArea *area = pageArea(m_selected);
        if (now && area && area->widget()->isAncestorOf(now)) {
            area->ensureWidgetVisible(now);
        }
    });
}

QScrollArea *SettingsWindowController::scrolling(QWidget *page)
{
    // The page keeps the size it fixed for itself; on a screen too small for it, the area
    // shows what fits and scrolls the rest. Frameless and without a background of its own, it
    // looks like the bare page while everything fits.
    auto *area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setContentsMargins(0, 0, 0, 0);
    area->setFocusPolicy(Qt::NoFocus);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidgetResizable(true);
    area->setWidget(page);
    area->viewport()->setAutoFillBackground(false);
    // A page's height follows its content (the activity form, result lines): the window
    // follows the page.
    page->installEventFilter(this);
    return area;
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
        QWidget *area = m_stack->widget(i);
        area->setSizePolicy(i == selected ? QSizePolicy::Preferred : QSizePolicy::Ignored,
                            i == selected ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    }
    m_stack->setCurrentIndex(selected);
    m_window->setWindowTitle(tabLabel(m_selected));
    fitToPage();
}

void SettingsWindowController::fitToPage()
{
    // The page's own size: its hint within the bounds it fixed for itself (the pages fix their
    // height to what their content needs at their width, which the hint does not know). The
    // scroll area's own hint is no measure: it caps itself at a few dozen lines of text.
    const QScrollArea *area = pageArea(m_selected);
    const QWidget *page = area->widget();
    const QSize pageSize =
        page->sizeHint().expandedTo(page->minimumSize()).boundedTo(page->maximumSize());
    const QSize bar = m_toolBar->sizeHint();
    const QSize wanted(std::max(pageSize.width(), bar.width()), bar.height() + pageSize.height());
    QSize size = WindowPlacement::fitted(m_window.get(), wanted);
    if (size.height() < wanted.height()) {
        // The page scrolls: room for the scroll bar beside it, so that nothing of its width is
        // hidden under the bar.
        const int scrollBar = area->verticalScrollBar()->sizeHint().width();
        size = WindowPlacement::fitted(m_window.get(), wanted + QSize(scrollBar, 0));
        size.setHeight(std::min(size.height(), wanted.height()));
    }
    if (size != m_window->size() || m_window->minimumSize() != m_window->maximumSize()) {
        m_window->setFixedSize(size);
        keepOnScreen();
    }
}

void SettingsWindowController::keepOnScreen()
{
    // A page that grows takes the window's bottom edge down with it, past the screen's when the
    // window was placed for a smaller page: it moves up (or left) as far as it must.
    if (!m_window->isVisible() || !m_window->screen()) {
        return;
    }
    const QRect area = m_window->screen()->availableGeometry();
    const QRect outer = m_window->frameGeometry();
    const QRect inner = m_window->geometry();
    const QSize frame = outer.size() - inner.size();
    QRect wanted(outer.topLeft(), m_window->size() + frame);
    wanted.moveRight(std::min(wanted.right(), area.right()));
    wanted.moveBottom(std::min(wanted.bottom(), area.bottom()));
    wanted.moveLeft(std::max(wanted.left(), area.left()));
    wanted.moveTop(std::max(wanted.top(), area.top()));
    if (wanted.topLeft() != outer.topLeft()) {
        m_window->move(wanted.topLeft());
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
    if (event->type() == QEvent::Resize && watched == page(m_selected)) {
        // A page fixes its height as a lower bound first and an upper one after, and resizes
        // in between: the window follows once both are set.
        if (!m_fitQueued) {
            m_fitQueued = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_fitQueued = false;
                    fitToPage();
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }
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
            // The window stays built, so that its pages are as the user left them; only the
            // application goes back to the tray, and the native window goes once the window is
            // hidden.
            m_dependencies.mode.setMode(ApplicationMode::Mode::accessory);
            m_window->releaseNativeWindowLater();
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
