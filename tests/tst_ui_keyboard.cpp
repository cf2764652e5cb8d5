#include "SettingsFixture.h"
#include "SilentOutput.h"
#include "X11Desktop.h"
#include "app/OnboardingWindowController.h"
#include "app/StatisticsWindowController.h"
#include "engine/FeedbackCenter.h"
#include "engine/SoundPlayer.h"
#include "views/ActivitiesEditor.h"
#include "views/ActivitiesSettingsView.h"
#include "views/OnboardingView.h"
#include "views/components/EnterKey.h"
#include "views/components/ReducedMotion.h"

#include <QAction>
#include <QListWidget>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QToolBar>

// The keyboard as a desktop user reaches the windows: keys typed through the X server (xdotool)
// into the window the window manager (openbox) made active.

using namespace x11desktop;

namespace {

Desktop *desktop = nullptr;

/// Types `keys` ("Return", "ctrl+w") into the active window.
void type(const QString &keys)
{
    Desktop::run("xdotool", {"key", "--clearmodifiers", keys});
}

/// Brings `window` to the front and waits until the window manager made it active.
bool activate(QWidget *window)
{
    window->activateWindow();
    window->raise();
    if (QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, 3000)) {
        return true;
    }
    Desktop::run("xdotool", {"windowactivate", QString::number(window->winId())});
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, 10000);
}

/// Whether `control`, which has the focus, looks different without it: a focus ring, an
/// underline, anything the user can tell it by.
bool paintsItsFocus(QWidget *control)
{
    const QImage focused = control->grab().toImage();
    control->clearFocus();
    const QImage unfocused = control->grab().toImage();
    return focused != unfocused;
}

/// The onboarding window with its real flow, on a fixture of its own.
struct Onboarding
{
    SettingsFixture fixture;
    SilentOutput output;
    SoundPlayer player{output};
    FeedbackCenter feedback{fixture.store, fixture.engine, player};
    ReducedMotion motion{ReducedMotion::Readers{}};
    int completed = 0;
    OnboardingWindowController controller{fixture.mode, [this] { ++completed; }};
    OnboardingView *view = nullptr;

    Onboarding()
    {
        controller.setContentFactory([this](QWidget *window, const std::function<void()> &finish) {
            view = new OnboardingView(fixture.store, fixture.installer, feedback, motion,
                                      {finish, [] {}}, window);
            return view;
        });
        controller.show();
    }
};

} // namespace

class KeyboardTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::instance()->installEventFilter(&m_enterKey); }
    void enterPressesTheFocusedOrThePrimaryButton();
    void escapeAndCtrlWClose_data();
    void escapeAndCtrlWClose();
    void arrowsMoveBetweenTheSettingsTabs();
    void onboardingClosedByTheWindowManagerIsFinishLater();
    void shiftTabFromGetStartedReachesQuit();
    void eachStepShowsTheFocusOfItsFirstControl_data();
    void eachStepShowsTheFocusOfItsFirstControl();
    void activitiesListShowsItsFocus();

private:
    EnterKey m_enterKey;
};

void KeyboardTest::enterPressesTheFocusedOrThePrimaryButton()
{
    X11DESKTOP_REQUIRE(desktop);
    Onboarding onboarding;
    OnboardingView &view = *onboarding.view;
    QVERIFY(activate(onboarding.controller.window()));
    // The welcome step's own button has the focus, not "Quit Brisklet".
    QTRY_VERIFY(view.firstControl(OnboardingView::Step::welcome)->hasFocus());
    type(QStringLiteral("Return"));
    QTRY_COMPARE(view.step(), OnboardingView::Step::hooks);

    // On the hooks step the focus is on "Install hooks": Enter presses it, not "Continue".
    QTRY_VERIFY(view.firstControl(OnboardingView::Step::hooks)->hasFocus());
    type(QStringLiteral("KP_Enter"));
    QTRY_VERIFY(view.hookResult().has_value());
    QCOMPARE(view.step(), OnboardingView::Step::hooks);

    // In the activities step the list has the focus: Enter presses the step's "Continue".
    view.goTo(OnboardingView::Step::activities);
    QTRY_VERIFY(view.firstControl(OnboardingView::Step::activities)->hasFocus());
    type(QStringLiteral("Return"));
    QTRY_COMPARE(view.step(), OnboardingView::Step::done);
    // With a modifier it is not Enter.
    type(QStringLiteral("ctrl+Return"));
    QTest::qWait(200);
    QCOMPARE(onboarding.completed, 0);
    type(QStringLiteral("Return"));
    QTRY_COMPARE(onboarding.completed, 1);
}

void KeyboardTest::escapeAndCtrlWClose_data()
{
    QTest::addColumn<bool>("settings");
    QTest::addColumn<QString>("keys");
    QTest::newRow("Settings, Esc") << true << "Escape";
    QTest::newRow("Settings, Ctrl+W") << true << "ctrl+w";
    QTest::newRow("Statistics, Esc") << false << "Escape";
    QTest::newRow("Statistics, Ctrl+W") << false << "ctrl+w";
}

void KeyboardTest::escapeAndCtrlWClose()
{
    X11DESKTOP_REQUIRE(desktop);
    QFETCH(bool, settings);
    QFETCH(QString, keys);
    SettingsFixture fixture;
    SettingsWindowController settingsWindow(fixture.dependencies());
    StatisticsWindowController statisticsWindow(fixture.mode);
    QPointer<QWidget> window;
    if (settings) {
        settingsWindow.show();
        window = settingsWindow.window();
    } else {
        statisticsWindow.show();
        window = statisticsWindow.window();
    }
    QVERIFY(activate(window));
    type(keys);
    // The statistics window goes altogether once closed.
    QTRY_VERIFY(!window || !window->isVisible());
    QCOMPARE(fixture.mode.mode(), ApplicationMode::Mode::accessory);
}

void KeyboardTest::arrowsMoveBetweenTheSettingsTabs()
{
    X11DESKTOP_REQUIRE(desktop);
    SettingsFixture fixture;
    SettingsWindowController controller(fixture.dependencies());
    controller.show();
    QVERIFY(activate(controller.window()));
    using Tab = SettingsWindowController::Tab;
    QWidget *general = controller.toolBar()->widgetForAction(controller.tabAction(Tab::general));
    QCOMPARE(general->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    general->setFocus(Qt::TabFocusReason);
    type(QStringLiteral("Right"));
    QTRY_COMPARE(controller.selectedTab(), Tab::activities);
    type(QStringLiteral("Right"));
    QTRY_COMPARE(controller.selectedTab(), Tab::hooks);
    type(QStringLiteral("Left"));
    QTRY_COMPARE(controller.selectedTab(), Tab::activities);
    // Each tab's tooltip names its shortcut.
    QCOMPARE(controller.tabAction(Tab::hooks)->toolTip(), QStringLiteral("Hooks (Ctrl+3)"));
}

void KeyboardTest::onboardingClosedByTheWindowManagerIsFinishLater()
{
    X11DESKTOP_REQUIRE(desktop);
    Onboarding onboarding;
    QPointer<QWidget> window = onboarding.controller.window();
    QVERIFY(activate(window));
    // openbox's close: Alt+F4 asks the window to close, if its hints offer closing at all.
    type(QStringLiteral("alt+F4"));
    QTRY_VERIFY(!window || !window->isVisible());
    QCOMPARE(onboarding.fixture.mode.mode(), ApplicationMode::Mode::accessory);
    QTest::qWait(100);
    QCOMPARE(onboarding.completed, 0);
}

void KeyboardTest::shiftTabFromGetStartedReachesQuit()
{
    X11DESKTOP_REQUIRE(desktop);
    Onboarding onboarding;
    QVERIFY(activate(onboarding.controller.window()));
    QWidget *start = onboarding.view->firstControl(OnboardingView::Step::welcome);
    QTRY_VERIFY(start->hasFocus());
    auto *quit = onboarding.view->findChild<QWidget *>(QStringLiteral("welcomeStep"))
                     ->findChild<QPushButton *>(QStringLiteral("quitButton"));
    QVERIFY(quit);
    type(QStringLiteral("shift+Tab"));
    QTRY_COMPARE(QApplication::focusWidget(), quit);
    QVERIFY(paintsItsFocus(quit));
    // And back: the row's two buttons in the order they read.
    quit->setFocus(Qt::TabFocusReason);
    type(QStringLiteral("Tab"));
    QTRY_COMPARE(QApplication::focusWidget(), start);
}

void KeyboardTest::eachStepShowsTheFocusOfItsFirstControl_data()
{
    QTest::addColumn<OnboardingView::Step>("step");
    QTest::newRow("welcome") << OnboardingView::Step::welcome;
    QTest::newRow("hooks") << OnboardingView::Step::hooks;
    QTest::newRow("activities") << OnboardingView::Step::activities;
    QTest::newRow("done") << OnboardingView::Step::done;
}

void KeyboardTest::eachStepShowsTheFocusOfItsFirstControl()
{
    X11DESKTOP_REQUIRE(desktop);
    QFETCH(OnboardingView::Step, step);
    Onboarding onboarding;
    QVERIFY(activate(onboarding.controller.window()));
    // Arrived at by the program (as a click on "Continue" does), not by a Tab: Enter acts on
    // the control all the same, so it shows.
    onboarding.view->goTo(step);
    QWidget *control = onboarding.view->firstControl(step);
    QTRY_VERIFY(control->hasFocus());
    QVERIFY(paintsItsFocus(control));
}

void KeyboardTest::activitiesListShowsItsFocus()
{
    X11DESKTOP_REQUIRE(desktop);
    SettingsFixture fixture;
    SettingsWindowController controller(fixture.dependencies());
    controller.show();
    QVERIFY(activate(controller.window()));
    type(QStringLiteral("ctrl+2"));
    QTRY_COMPARE(controller.selectedTab(), SettingsWindowController::Tab::activities);
    auto *page = static_cast<ActivitiesSettingsView *>(
        controller.page(SettingsWindowController::Tab::activities));
    QListWidget *list = page->editor()->list();
    for (int i = 0; i < 12 && !list->hasFocus(); ++i) {
        type(QStringLiteral("Tab"));
        QTest::qWait(50);
    }
    QTRY_VERIFY(list->hasFocus());
    QVERIFY(paintsItsFocus(list));
    // A selected row shows it too, on the selection's colour.
    list->setFocus(Qt::TabFocusReason);
    list->setCurrentRow(0);
    QVERIFY(list->item(0)->isSelected());
    QVERIFY(paintsItsFocus(list));
}

int main(int argc, char *argv[])
{
    return runOnDesktop<KeyboardTest>(argc, argv, desktop);
}

#include "tst_ui_keyboard.moc"
