#include "SettingsFixture.h"
#include "app/OnboardingWindowController.h"
#include "app/StatisticsWindowController.h"
#include "views/ActivitiesEditor.h"
#include "views/ActivitiesSettingsView.h"
#include "views/HooksSettingsView.h"
#include "views/components/Theme.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

// The three window controllers: one window each, built lazily; the settings window kept when it
// closes, the statistics and onboarding windows destroyed and built again where they were; the
// tabs, title and size of the settings window; and the application mode they switch.

class WindowsTest : public QObject
{
    Q_OBJECT

private slots:
    void settingsWindowIsBuiltOnceAndKept();
    void tabSelectsPageTitleAndSize_data();
    void tabSelectsPageTitleAndSize();
    void tabButtonsAreNamedAndToggle();
    void textsReadOnEveryPage_data();
    void textsReadOnEveryPage();
    void pagesKeepTheirStateAcrossClosing();
    void unsavedActivitiesAreSettledBeforeClosing_data();
    void unsavedActivitiesAreSettledBeforeClosing();
    void closingAnyWindowReturnsToAccessory();
    void statisticsWindowIsResizableAtItsSize();
    void statisticsWindowTakesItsContent();
    void onboardingWindowClosesAsFinishLater();
    void onboardingFinishClosesThenCompletesLater();
    // Last: it asks the test application itself to quit.
    void quittingClosesTheOnboardingWindow();
};

void WindowsTest::settingsWindowIsBuiltOnceAndKept()
{
    SettingsFixture fixture;
    SettingsWindowController controller(fixture.dependencies());
    QVERIFY(!controller.window());
    QCOMPARE(fixture.mode.mode(), ApplicationMode::Mode::accessory);

    controller.show();
    QMainWindow *window = controller.window();
    QVERIFY(window && window->isVisible());
    QCOMPARE(fixture.mode.mode(), ApplicationMode::Mode::regular);
    QCOMPARE(window->windowTitle(), QStringLiteral("General"));
    // Titled and closable, neither resizable nor minimisable.
    QVERIFY(window->windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!(window->windowFlags() & Qt::WindowMinimizeButtonHint));
    QCOMPARE(window->minimumSize(), window->maximumSize());

    controller.selectTab(SettingsWindowController::Tab::hooks);
    window->close();
    QVERIFY(!window->isVisible());

    // The same window comes back, on the tab selected before.
    controller.show();
    QCOMPARE(controller.window(), window);
    QVERIFY(window->isVisible());
    QCOMPARE(controller.selectedTab(), SettingsWindowController::Tab::hooks);
    QCOMPARE(window->windowTitle(), QStringLiteral("Hooks"));
    controller.show();
    QCOMPARE(controller.window(), window);
}

void WindowsTest::tabSelectsPageTitleAndSize_data()
{
    QTest::addColumn<SettingsWindowController::Tab>("tab");
    QTest::addColumn<QString>("title");
    QTest::newRow("general") << SettingsWindowController::Tab::general << "General";
    QTest::newRow("activities") << SettingsWindowController::Tab::activities << "Activities";
    QTest::newRow("hooks") << SettingsWindowController::Tab::hooks << "Hooks";
}

void WindowsTest::tabSelectsPageTitleAndSize()
{
    QFETCH(SettingsWindowController::Tab, tab);
    QFETCH(QString, title);
    SettingsFixture fixture;
    SettingsWindowController controller(fixture.dependencies());
    controller.show();
    QMainWindow *window = controller.window();

    controller.selectTab(tab);
    QCOMPARE(window->windowTitle(), title);
    QWidget *page = controller.page(tab);
    QVERIFY(page->isVisible());
    // The page is as tall as its content, and the window as large as the page below the
    // toolbar, however large the other pages are.
    QCOMPARE(page->minimumSize(), page->maximumSize());
    QTRY_COMPARE(page->size(), page->minimumSize());
    QCOMPARE(window->width(), page->width());
    QCOMPARE(window->height(), controller.toolBar()->height() + page->height());
    QCOMPARE(window->minimumSize(), window->maximumSize());
    // On a screen with room for it the page scrolls not at all, and shows whole.
    QScrollArea *area = controller.pageArea(tab);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(area->verticalScrollBar()->maximum(), 0);
    QVERIFY(!area->verticalScrollBar()->isVisible());
    QCOMPARE(area->viewport()->size(), page->size());

    // A page that fixes a larger height for itself (its texts grow and wrap) takes the window
    // along, once it has fixed it.
    const int fixed = page->height();
    QFont larger = page->font();
    larger.setPointSizeF(larger.pointSizeF() * 1.5);
    page->setFont(larger);
    QTRY_VERIFY(page->height() > fixed);
    QTRY_COMPARE(window->height(), controller.toolBar()->height() + page->height());
    QCOMPARE(area->verticalScrollBar()->maximum(), 0);
    page->setFont(QFont());
    QTRY_COMPARE(page->height(), fixed);
    QTRY_COMPARE(window->height(), controller.toolBar()->height() + fixed);

    // A page that grows (the activity form appears with a selection) takes the window along.
    if (tab == SettingsWindowController::Tab::activities) {
        const int before = window->height();
        auto *view = static_cast<ActivitiesSettingsView *>(page);
        view->editor()->select(fixture.store.state().exercises.first().id);
        QTRY_VERIFY(window->height() > before);
        QTRY_COMPARE(window->height(), controller.toolBar()->height() + page->height());
        QCOMPARE(area->verticalScrollBar()->maximum(), 0);
        QCOMPARE(area->viewport()->size(), page->size());
    }
}

void WindowsTest::tabButtonsAreNamedAndToggle()
{
    SettingsFixture fixture;
    SettingsWindowController controller(fixture.dependencies());
    controller.show();
    const QList<QToolButton *> buttons = controller.toolBar()->findChildren<QToolButton *>();
    QStringList names;
    for (QToolButton *button : buttons) {
        if (button->defaultAction() && button->defaultAction()->isCheckable()) {
            names << button->text();
        }
    }
    QCOMPARE(names, (QStringList{"General", "Activities", "Hooks"}));

    // A screen reader toggles a checkable toolbar button: that selects the tab as a click does.
    QAction *activities = controller.tabAction(SettingsWindowController::Tab::activities);
    activities->toggle();
    QCOMPARE(controller.selectedTab(), SettingsWindowController::Tab::activities);
    QCOMPARE(controller.window()->windowTitle(), QStringLiteral("Activities"));
    QVERIFY(!controller.tabAction(SettingsWindowController::Tab::general)->isChecked());

    // The keyboard reaches them too.
    QVERIFY(QTest::qWaitForWindowActive(controller.window()));
    QTest::keyClick(controller.window(), Qt::Key_3, Qt::ControlModifier);
    QCOMPARE(controller.selectedTab(), SettingsWindowController::Tab::hooks);
    QTest::keyClick(controller.window(), Qt::Key_1, Qt::ControlModifier);
    QCOMPARE(controller.selectedTab(), SettingsWindowController::Tab::general);
}

void WindowsTest::textsReadOnEveryPage_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void WindowsTest::textsReadOnEveryPage()
{
    QFETCH(bool, dark);
    const QPalette before = QApplication::palette();
    if (dark) {
        QPalette palette = before;
        palette.setColor(QPalette::Window, QColor(49, 54, 59));
        palette.setColor(QPalette::Base, QColor(35, 38, 41));
        palette.setColor(QPalette::WindowText, QColor(252, 252, 252));
        palette.setColor(QPalette::Text, QColor(252, 252, 252));
        palette.setColor(QPalette::Button, QColor(49, 54, 59));
        palette.setColor(QPalette::ButtonText, QColor(252, 252, 252));
        QApplication::setPalette(palette);
    }
    SettingsFixture fixture;
    fixture.addAgentFolder(QStringLiteral(".claude"));
    // Warnings on every page: an agent found but not connected, the server not listening, an
    // activity without a name, and then none at all.
    fixture.serverProblem = QStringLiteral("The bound address is already in use");
    SettingsWindowController controller(fixture.dependencies());
    controller.show();
    for (const auto tab :
         {SettingsWindowController::Tab::general, SettingsWindowController::Tab::activities,
          SettingsWindowController::Tab::hooks}) {
        controller.selectTab(tab);
        QCoreApplication::processEvents();
    }
    auto *activities = static_cast<ActivitiesSettingsView *>(
        controller.page(SettingsWindowController::Tab::activities));
    activities->editor()->select(fixture.store.state().exercises.first().id);
    activities->editor()->nameField()->clear();
    QTest::keyClicks(activities->editor()->nameField(), QStringLiteral(" "));
    QCoreApplication::processEvents();
    int checked = 0;
    for (QLabel *label : controller.window()->findChildren<QLabel *>()) {
        if (label->text().isEmpty() || !label->pixmap().isNull()) {
            continue;
        }
        const QColor text = label->palette().color(QPalette::WindowText);
        const QColor window = label->palette().color(QPalette::Window);
        QVERIFY2(
            Theme::contrast(text, window) >= Theme::minimumTextContrast,
            qPrintable(
                QStringLiteral("%1: %2 on %3").arg(label->text(), text.name(), window.name())));
        ++checked;
    }
    QVERIFY(checked > 10);
    QApplication::setPalette(before);
}

void WindowsTest::pagesKeepTheirStateAcrossClosing()
{
    SettingsFixture fixture;
    SettingsWindowController controller(fixture.dependencies());
    controller.show();
    controller.selectTab(SettingsWindowController::Tab::hooks);
    auto *hooks =
        static_cast<HooksSettingsView *>(controller.page(SettingsWindowController::Tab::hooks));
    QTest::mouseClick(hooks->uninstallButton(), Qt::LeftButton);

    controller.window()->close();
    controller.show();
    QCOMPARE(hooks->status(), std::optional<QString>("Brisklet hooks removed."));
    // Nothing unsaved: closing asked nothing.
    QCOMPARE(fixture.dialogs.confirmationCount(), 0);
}

void WindowsTest::unsavedActivitiesAreSettledBeforeClosing_data()
{
    QTest::addColumn<bool>("valid");
    QTest::addColumn<Dialogs::Answer>("answer");
    QTest::addColumn<bool>("byQuitting");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("saved");
    using A = Dialogs::Answer;
    QTest::newRow("Save") << true << A::confirmed << false << true << true;
    QTest::newRow("Discard") << true << A::discarded << false << true << false;
    QTest::newRow("Cancel") << true << A::cancelled << false << false << false;
    QTest::newRow("invalid, Discard") << false << A::discarded << false << true << false;
    QTest::newRow("invalid, Cancel") << false << A::cancelled << false << false << false;
    QTest::newRow("quitting, Save") << true << A::confirmed << true << true << true;
    QTest::newRow("quitting, Cancel") << true << A::cancelled << true << false << false;
}

void WindowsTest::unsavedActivitiesAreSettledBeforeClosing()
{
    QFETCH(bool, valid);
    QFETCH(Dialogs::Answer, answer);
    QFETCH(bool, byQuitting);
    QFETCH(bool, closes);
    QFETCH(bool, saved);
    SettingsFixture fixture;
    const QList<Exercise> stored = fixture.store.state().exercises;
    SettingsWindowController controller(fixture.dependencies());
    controller.show();
    controller.selectTab(SettingsWindowController::Tab::activities);
    auto *activities = static_cast<ActivitiesSettingsView *>(
        controller.page(SettingsWindowController::Tab::activities));
    ActivitiesEditor *editor = activities->editor();
    QTest::mouseClick(editor->addButton(), Qt::LeftButton);
    if (!valid) {
        editor->nameField()->selectAll();
        QTest::keyClicks(editor->nameField(), QStringLiteral("  "));
    }
    QCOMPARE(activities->isAllValid(), valid);
    const QList<Exercise> edited = activities->working();
    controller.selectTab(SettingsWindowController::Tab::general);

    fixture.dialogs.setNextAnswer(answer);
    if (byQuitting) {
        // What "Quit Brisklet" sends: the application closes every window first, and stays
        // when one refuses.
        QEvent quit(QEvent::Quit);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
        QCOMPARE(quit.isAccepted(), closes);
    } else {
        QCOMPARE(controller.window()->close(), closes);
    }
    QCOMPARE(fixture.dialogs.confirmationCount(), 1);
    QCOMPARE(fixture.dialogs.lastSaveQuestion()->title,
             QStringLiteral("Save changes to your activities?"));
    QCOMPARE(fixture.dialogs.lastSaveQuestion()->canSave, valid);
    QCOMPARE(controller.window()->isVisible(), !closes);
    QCOMPARE(fixture.store.state().exercises, saved ? edited : stored);
    if (closes) {
        // Saved or dropped: the window opens again on the stored list.
        QVERIFY(!activities->isDirty());
        QCOMPARE(fixture.mode.mode(), ApplicationMode::Mode::accessory);
    } else {
        // Kept, on the tab that holds them.
        QCOMPARE(activities->working(), edited);
        QCOMPARE(controller.selectedTab(), SettingsWindowController::Tab::activities);
    }
}

void WindowsTest::closingAnyWindowReturnsToAccessory()
{
    SettingsFixture fixture;
    SettingsWindowController settings(fixture.dependencies());
    StatisticsWindowController statistics(fixture.mode);
    settings.show();
    statistics.show();
    QCOMPARE(fixture.mode.mode(), ApplicationMode::Mode::regular);

    // The statistics window stays on screen, and the application goes back to the tray all the
    // same.
    settings.window()->close();
    QCOMPARE(fixture.mode.mode(), ApplicationMode::Mode::accessory);
    QVERIFY(statistics.window()->isVisible());

    statistics.show();
    QCOMPARE(fixture.mode.mode(), ApplicationMode::Mode::regular);
    statistics.window()->close();
    QCOMPARE(fixture.mode.mode(), ApplicationMode::Mode::accessory);
}

void WindowsTest::statisticsWindowIsResizableAtItsSize()
{
    SettingsFixture fixture;
    StatisticsWindowController controller(fixture.mode);
    controller.show();
    QWidget *window = controller.window();
    QCOMPARE(window->windowTitle(), QStringLiteral("Brisklet Statistics"));
    QCOMPARE(window->size(), QSize(480, 600));
    QVERIFY(window->minimumSize() != window->maximumSize());
    window->setGeometry(QRect(QPoint(40, 50), QSize(600, 700)));
    QCOMPARE(window->size(), QSize(600, 700));

    // Closed, it is gone once the event loop has run; built again, it takes the place and the
    // size it had.
    window->close();
    QTRY_VERIFY(!controller.window());
    controller.show();
    QVERIFY(controller.window()->isVisible());
    QCOMPARE(controller.window()->geometry(), QRect(QPoint(40, 50), QSize(600, 700)));
}

void WindowsTest::statisticsWindowTakesItsContent()
{
    SettingsFixture fixture;
    StatisticsWindowController controller(fixture.mode);
    int built = 0;
    controller.setContentFactory([&](QWidget *window) {
        ++built;
        return new QLabel(QStringLiteral("content"), window);
    });
    controller.show();
    controller.show();
    QCOMPARE(built, 1);
    auto *label = qobject_cast<QLabel *>(controller.content());
    QVERIFY(label && label->isVisible());
    QCOMPARE(label->window(), controller.window());

    // Shown again before the event loop came round, the window stays as it is.
    QPointer<QWidget> window = controller.window();
    window->close();
    controller.show();
    QCoreApplication::processEvents();
    QVERIFY(window && window->isVisible());
    QCOMPARE(built, 1);

    // Closed for good, the window and its content go, and the next show() builds both.
    window->close();
    QTRY_VERIFY(!window);
    QVERIFY(!controller.content());
    controller.show();
    QCOMPARE(built, 2);
    QVERIFY(controller.content() && controller.content()->isVisible());
}

void WindowsTest::onboardingWindowClosesAsFinishLater()
{
    SettingsFixture fixture;
    int completed = 0;
    OnboardingWindowController controller(fixture.mode, [&] { ++completed; });
    controller.show();
    QWidget *window = controller.window();
    QCOMPARE(window->windowTitle(), QStringLiteral("Welcome to Brisklet"));
    QCOMPARE(window->size(), QSize(520, 600));
    QCOMPARE(window->minimumSize(), window->maximumSize());
    QVERIFY(window->windowFlags() & Qt::WindowCloseButtonHint);

    // The window manager's close: the window goes, the application returns to the tray, and
    // the flow is not completed.
    QVERIFY(window->close());
    QVERIFY(!window->isVisible());
    QCOMPARE(fixture.mode.mode(), ApplicationMode::Mode::accessory);
    QCoreApplication::processEvents();
    QCOMPARE(completed, 0);
    QVERIFY(!controller.window());

    // Shown again, it is built anew.
    controller.show();
    QVERIFY(controller.window() && controller.window()->isVisible());
    QCOMPARE(controller.window()->windowTitle(), QStringLiteral("Welcome to Brisklet"));
}

void WindowsTest::onboardingFinishClosesThenCompletesLater()
{
    SettingsFixture fixture;
    std::unique_ptr<OnboardingWindowController> controller;
    controller = std::make_unique<OnboardingWindowController>(
        fixture.mode, [&controller] { controller.reset(); });
    std::function<void()> finish;
    controller->setContentFactory([&](QWidget *window, const std::function<void()> &done) {
        finish = done;
        return new QLabel(QStringLiteral("flow"), window);
    });
    controller->show();
    QPointer<QWidget> window = controller->window();
    QVERIFY(finish);

    finish();
    // Closed at once; the creator hears of it from the event loop and may release everything.
    QVERIFY(controller);
    QVERIFY(!window->isVisible());
    QCOMPARE(fixture.mode.mode(), ApplicationMode::Mode::accessory);
    QTRY_VERIFY(!controller);
    QVERIFY(!window);
    // A finish callback kept beyond the controller does nothing.
    finish();
}

void WindowsTest::quittingClosesTheOnboardingWindow()
{
    SettingsFixture fixture;
    int completed = 0;
    OnboardingWindowController controller(fixture.mode, [&] { ++completed; });
    controller.show();
    QWidget *window = controller.window();

    // Quitting asks every window to close and gives up if one refuses: this one must not.
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
    QVERIFY(!window->isVisible());
    // Quitting is no completion: the flow opens again at the next launch.
    QCoreApplication::processEvents();
    QCOMPARE(completed, 0);
}

QTEST_MAIN(WindowsTest)
#include "tst_ui_windows.moc"
