#pragma once

#include "app/ReleasableWindow.h"

#include <QList>
#include <QMainWindow>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class ApplicationMode;
class Dialogs;
class HookInstaller;
class QAction;
class QActionGroup;
class QScrollArea;
class QStackedWidget;
class QToolBar;
class Store;
class TriggerEngine;

/// The settings window: the tabs "General", "Activities" and "Hooks" as checkable toolbar
/// buttons over a stack of pages. The window is built on the first show() and kept when it is
/// closed, so the pages keep their state (the Hooks tab's last outcome, the Activities tab's
/// unsaved working copy), but not its native window; every later show() brings the same window
/// to the front.
///
/// The window carries the selected tab's name as its title and takes the size of the selected
/// page; the user cannot resize it. On a screen too small for the page (a 2x screen of 1080
/// pixels has 540 to give) the window takes the room there is and the page scrolls.
class SettingsWindowController : public QObject
{
    Q_OBJECT

public:
    enum class Tab
    {
        general,
        activities,
        hooks
    };

    /// Everything the three pages work on. All references must outlive the controller.
    struct Dependencies
    {
        Store &store;
        TriggerEngine &engine;
        const HookInstaller &installer;
        /// Why the event server is not listening; empty while it listens.
        std::function<QString()> serverProblem;
        Dialogs &dialogs;
        ApplicationMode &mode;
    };

    explicit SettingsWindowController(Dependencies dependencies, QObject *parent = nullptr);
    ~SettingsWindowController() override;

    /// Switches the application to its regular mode and shows the window, building it the first
    /// time; later calls only bring it to the front, on the tab selected before.
    void show();

    /// Empty until the first show().
    QMainWindow *window() const { return m_window.get(); }
    QToolBar *toolBar() const { return m_toolBar; }
    /// The page of `tab`; empty until the first show().
    QWidget *page(Tab tab) const;
    /// The scroll area that holds the page of `tab`; empty until the first show().
    QScrollArea *pageArea(Tab tab) const;
    /// The toolbar button's action of `tab`; empty until the first show().
    QAction *tabAction(Tab tab) const;

    Tab selectedTab() const { return m_selected; }
    /// As a click on the tab's toolbar button.
    void selectTab(Tab tab);

    /// The tab's label, which is also the window's title while the tab is selected.
    static QString tabLabel(Tab tab);
    /// The symbol shown on the tab's toolbar button.
    static QString tabSymbol(Tab tab);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWindow();
    QWidget *makePage(Tab tab);
    /// `page` in a scroll area of its own, watched for its size.
    QScrollArea *scrolling(QWidget *page);
    void fitToPage();
    /// Moves the window back inside its screen's available area where a new size took it out.
    void keepOnScreen();
    /// Left and Right (or Up and Down) on a focused tab select the neighbouring tab.
    bool moveBetweenTabs(QObject *watched, QEvent *event);
    void updateIcons();
    /// The title and size rule: the window is named after the selected tab and as large as its
    /// page (the other pages take no room).
    void applySelection();
    /// Whether the window may close as far as the Activities tab's unsaved changes go.
    bool settleUnsavedActivities();

    Dependencies m_dependencies;
    std::unique_ptr<ReleasableWindow<QMainWindow>> m_window;
    QToolBar *m_toolBar = nullptr;
    QActionGroup *m_tabGroup = nullptr;
    QStackedWidget *m_stack = nullptr;
    QList<QAction *> m_tabActions;
    Tab m_selected = Tab::general;
    bool m_fitQueued = false;
};
