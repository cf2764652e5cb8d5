/*
 * Opens the onboarding, statistics and settings windows on a scaled X11 screen and measures them
 * against the area the desktop leaves free. main sets the scale and starts the tests through
 * runOnDesktop. A window test builds its fixture, shows the controller's window, waits until it is
 * exposed and then polls, because frames and layouts settle over several events. The onboarding
 * and settings tests also pass their visible buttons to reachable(), and the settings test finally
 * checks scrolling by keyboard focus.
 */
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
#include "views/components/ReducedMotion.h"

#include <QAbstractButton>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

// The windows on a small screen: a 1920 x 1080 display at twice the scale is 960 x 540 to lay
// out in, less the window manager's title bar. Every window fits it, and every button of it can
// be reached: on screen, or by scrolling to it.

using namespace x11desktop;

namespace {

// Handed to runOnDesktop in main; the tests check it with X11DESKTOP_REQUIRE before they use the
// screen.
Desktop *desktop = nullptr;

/// Whether `button` lies whole inside `window`, or inside the content of a scroll area that lies
/// inside the window and can be scrolled to it. `window` must be an ancestor of `button`.
bool reachable(const QAbstractButton *button, const QWidget *window)
{
    // The widget the button is finally measured against: the window, or the content of the nearest
    // scroll area if there is one.
    const QWidget *outer = window;
    for (const QWidget *w = button->parentWidget(); w && w != window; w = w->parentWidget()) {
        if (auto *scroll = qobject_cast<const QScrollArea *>(w)) {
            const QRect area(scroll->mapTo(window, QPoint(0, 0)), scroll->size());
            // Scrolling moves only the content, so the area itself has to be in view. In a window
            // 500 high, an area at y 400 with height 150 ends at 550 and fails.
            if (!window->rect().contains(area)) {
                return false;
            }
            // Measuring against the content instead of the viewport lets a button pass that is
            // merely scrolled out of view.
            outer = scroll->widget();
            break;
        }
    }
    // Every widget between the button and the outer one holds it whole: nothing clips it.
    for (const QWidget *w = button; w != outer; w = w->parentWidget()) {
        // geometry() is in the parent's coordinates, so it compares directly with the parent's
        // rect(): a button at y 90 with height 30 fails in a parent 100 high.
        const QWidget *parent = w->parentWidget();
        if (!parent || !parent->rect().contains(w->geometry())) {
            return false;
        }
    }
    return true;
}

} // namespace

class ScreenFitTest : public QObject
{
    Q_OBJECT

private slots:
    void theScreenIsSmall();
    void onboardingFitsWithTheFormOpen_data();
    void onboardingFitsWithTheFormOpen();
    void statisticsWindowFits();
    void settingsFitsOnEveryTab_data();
    void settingsFitsOnEveryTab();
};

void ScreenFitTest::theScreenIsSmall()
{
    X11DESKTOP_REQUIRE(desktop);
    // Counted in device-independent pixels: 1920 / 2 by 1080 / 2. Without the scale factor the
    // other tests would run on a screen with four times the room.
    QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(960, 540));
}

void ScreenFitTest::onboardingFitsWithTheFormOpen_data()
{
    QTest::addColumn<int>("points");
    // Larger text makes the form taller, so the fit is tried at several font sizes.
    for (const int points : {9, 10, 11, 12}) {
        QTest::newRow(qPrintable(QStringLiteral("%1 pt").arg(points))) << points;
    }
}

void ScreenFitTest::onboardingFitsWithTheFormOpen()
{
    X11DESKTOP_REQUIRE(desktop);
    QFETCH(int, points);
    // The font belongs to the whole application, so it is saved here and put back at the end for
    // the tests that follow.
    const QFont before = QApplication::font();
    QFont font = before;
    font.setPointSize(points);
    QApplication::setFont(font);

    SettingsFixture fixture;
    SilentOutput output;
    SoundPlayer player{output};
    FeedbackCenter feedback{fixture.store, fixture.engine, player};
    ReducedMotion motion{ReducedMotion::Readers{}};
    OnboardingWindowController controller(fixture.mode, [] {});
    // Set by the factory below, so it may be used only once the controller has built its content.
    OnboardingView *view = nullptr;
    controller.setContentFactory([&](QWidget *window, const std::function<void()> &finish) {
        view = new OnboardingView(fixture.store, fixture.installer, feedback, motion,
                                  {finish, [] {}}, window);
        return view;
    });
    controller.show();
    QWidget *window = controller.window();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QRect room = window->screen()->availableGeometry();
    // frameGeometry() includes the title bar, which the window manager may add only after the
    // window is mapped, hence the retry.
    QTRY_VERIFY2(room.contains(window->frameGeometry()),
                 qPrintable(QStringLiteral("%1 on %2")
                                .arg(QString::number(window->frameGeometry().height()),
                                     QString::number(room.height()))));

    view->goTo(OnboardingView::Step::activities);
    ActivitiesEditor *editor = view->activitiesEditor();
    editor->select(editor->exercises().first().id);
    QTRY_VERIFY(editor->detailForm()->isVisible());
    // The step has slid in and taken the room its open form needs.
    QWidget *step = view->findChild<QWidget *>(QStringLiteral("activitiesStep"));
    // Buttons measured in the middle of the slide would be at passing positions, so the step has
    // to come to rest first.
    QTRY_COMPARE(step->pos(), QPoint(0, 0));
    QTRY_VERIFY(step->height() >= step->minimumSizeHint().height());
    // Every button of the step, "Continue" last of all.
    for (QAbstractButton *button : step->findChildren<QAbstractButton *>()) {
        // isVisibleTo() leaves out hidden buttons but keeps those scrolled out of view, which are
        // the ones worth checking.
        if (button->isVisibleTo(window)) {
            QVERIFY2(reachable(button, window), qPrintable(button->text()));
        }
    }
    QApplication::setFont(before);
}

void ScreenFitTest::statisticsWindowFits()
{
    X11DESKTOP_REQUIRE(desktop);
    SettingsFixture fixture;
    StatisticsWindowController controller(fixture.mode);
    controller.show();
    QWidget *window = controller.window();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTRY_VERIFY(window->screen()->availableGeometry().contains(window->frameGeometry()));
}

void ScreenFitTest::settingsFitsOnEveryTab_data()
{
    using Tab = SettingsWindowController::Tab;
    QTest::addColumn<Tab>("tab");
    QTest::addColumn<bool>("formOpen");
    QTest::newRow("General") << Tab::general << false;
    QTest::newRow("Activities") << Tab::activities << false;
    QTest::newRow("Activities, form open") << Tab::activities << true;
    QTest::newRow("Hooks, six agents") << Tab::hooks << false;
}

void ScreenFitTest::settingsFitsOnEveryTab()
{
    X11DESKTOP_REQUIRE(desktop);
    using Tab = SettingsWindowController::Tab;
    QFETCH(Tab, tab);
    QFETCH(bool, formOpen);
    SettingsFixture fixture;
    for (const char *folder :
         {".claude", ".codex", ".gemini", ".copilot", ".config/opencode", ".qwen"}) {
        // The folders are made before the controller, so they already exist when it builds its
        // pages.
        fixture.addAgentFolder(QString::fromLatin1(folder));
    }
    SettingsWindowController controller(fixture.dependencies());
    controller.show();
    QMainWindow *window = controller.window();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    controller.selectTab(tab);
    QWidget *page = controller.page(tab);
    if (formOpen) {
        // The cast holds because formOpen is true only in a row whose tab is Tab::activities.
        auto *activities = static_cast<ActivitiesSettingsView *>(page);
        activities->editor()->select(fixture.store.state().exercises.first().id);
        QTRY_VERIFY(activities->editor()->detailForm()->isVisible());
    }
    QTRY_COMPARE(page->size(), page->minimumSize());
    const QRect room = window->screen()->availableGeometry();
    QTRY_VERIFY2(room.contains(window->frameGeometry()),
                 qPrintable(QStringLiteral("%1 on %2")
                                .arg(QString::number(window->frameGeometry().height()),
                                     QString::number(room.height()))));
    // Every button of the page, on screen or scrolled to; none under the scroll bar.
    QScrollArea *area = controller.pageArea(tab);
    // The viewport's width excludes the vertical scroll bar. reachable() accepts anything inside
    // the content, so a page wider than the viewport has to be caught here.
    QVERIFY(area->viewport()->width() >= page->width());
    QList<QAbstractButton *> buttons;
    for (QAbstractButton *button : page->findChildren<QAbstractButton *>()) {
        if (button->isVisibleTo(window)) {
            QVERIFY2(reachable(button, window), qPrintable(button->text()));
            buttons << button;
        }
    }
    // Without this, a page with no visible buttons would pass the loop above unchecked.
    QVERIFY(!buttons.isEmpty());
    // The keyboard scrolls to the control it reaches.
    QAbstractButton *last = buttons.last();
    for (QAbstractButton *button : std::as_const(buttons)) {
        // findChildren() follows the object tree, not the screen, so the lowest button is found by
        // its y within the page: of 40 and 620, the one at 620.
        if (button->mapTo(page, QPoint(0, 0)).y() > last->mapTo(page, QPoint(0, 0)).y()) {
            last = button;
        }
    }
    last->setFocus(Qt::TabFocusReason);
    // Taken in viewport coordinates after the focus change: a button still below the fold would
    // lie past the bottom edge, one above it would have a negative y.
    const QRect shown(last->mapTo(area->viewport(), QPoint(0, 0)), last->size());
    QVERIFY2(area->viewport()->rect().contains(shown), qPrintable(last->text()));
}

int main(int argc, char *argv[])
{
    // Qt reads this variable when the application object is created, so it has to be set before
    // runOnDesktop.
    qputenv("QT_SCALE_FACTOR", "2");
    return runOnDesktop<ScreenFitTest>(argc, argv, desktop, QStringLiteral("1920x1080x24"));
}

#include "tst_ui_screenfit.moc"
