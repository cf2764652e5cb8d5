/*
 * Runs the application delegate through a launch on a temporary folder, walks the onboarding
 * window to its end or leaves it midway, then launches a second delegate to see whether the window
 * opens again. Two launches have nothing in common but the paths they are given, so the second one
 * shows what the first left on disk. The first launch sits in a block of its own, to be destroyed
 * before the second starts.
 */
#include "FakeClock.h"
#include "SilentOutput.h"
#include "app/AppDelegate.h"
#include "app/OnboardingWindowController.h"
#include "app/StatusItemController.h"
#include "model/OnboardingMarker.h"
#include "views/OnboardingView.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// When the onboarding window opens: at launch, after the tray icon, until the flow's final
// button has been pressed once; quitting from inside the flow leaves it for the next launch.

namespace {

struct Launch
{
    Launch(const QString &dataFolder, const QString &home)
        : delegate({dataFolder, home, clock, QTimeZone(QByteArrayLiteral("UTC")), sound})
    {
        delegate.applicationDidFinishLaunching();
    }
    // The clock and the sound stand before the delegate because members are built in declaration
    // order and the delegate is handed both; they are also destroyed after it.
    FakeClock clock{QDateTime(QDate(2025, 3, 4), QTime(12, 0), Qt::UTC)};
    SilentOutput sound;
    AppDelegate delegate;

    // Null once the controller is gone, or if its content is some other widget.
    OnboardingView *view() const
    {
        OnboardingWindowController *controller = delegate.onboardingWindowController();
        return controller ? qobject_cast<OnboardingView *>(controller->content()) : nullptr;
    }
};

// Jumps straight to the last step instead of pressing through the others; the button is found by
// its object name.
void finishFlow(OnboardingView &view)
{
    view.goTo(OnboardingView::Step::done);
    view.findChild<QPushButton *>(QStringLiteral("startButton"))->click();
}

} // namespace

class OnboardingWiringTest : public QObject
{
    Q_OBJECT

private slots:
    void opensAtLaunchUntilFinishedOnce();
    void quittingMidFlowLeavesItUnfinished();
    void withoutADataFolderItShowsEveryRun();
};

void OnboardingWiringTest::opensAtLaunchUntilFinishedOnce()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Brisklet"));
    {
        Launch first(folder, dir.filePath(QStringLiteral("home")));
        QVERIFY(first.delegate.statusItemController());
        OnboardingView *view = first.view();
        QVERIFY(view);
        QVERIFY(view->window()->isVisible());
        QVERIFY(!first.delegate.onboardingMarker()->isFinished());

        finishFlow(*view);
        // The click hides the window at once, while the controller is still there to be asked.
        QVERIFY(!first.delegate.onboardingWindowController()->window()->isVisible());
        // The controller goes once its window has closed, and the fact is on disk.
        QTRY_VERIFY(!first.delegate.onboardingWindowController());
        QVERIFY(first.delegate.onboardingMarker()->isFinished());
        QVERIFY(QFile::exists(folder + QStringLiteral("/onboarding-finished")));
        first.delegate.applicationWillTerminate();
    }
    Launch second(folder, dir.filePath(QStringLiteral("home")));
    QVERIFY(!second.delegate.onboardingWindowController());
}

void OnboardingWiringTest::quittingMidFlowLeavesItUnfinished()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Brisklet"));
    {
        Launch first(folder, dir.filePath(QStringLiteral("home")));
        first.view()->goTo(OnboardingView::Step::activities);
        first.delegate.applicationWillTerminate();
    }
    QVERIFY(!QFile::exists(folder + QStringLiteral("/onboarding-finished")));
    Launch second(folder, dir.filePath(QStringLiteral("home")));
    QVERIFY(second.view());
    // The flow starts over: the step reached before quitting is not restored.
    QCOMPARE(second.view()->step(), OnboardingView::Step::welcome);
}

void OnboardingWiringTest::withoutADataFolderItShowsEveryRun()
{
    QTemporaryDir dir;
    {
        // A null folder stands for having nowhere to keep the marker.
        Launch first(QString(), dir.filePath(QStringLiteral("home")));
        QVERIFY(first.view());
        finishFlow(*first.view());
        QTRY_VERIFY(!first.delegate.onboardingWindowController());
        // Finished for this run: asking again at launch would not show it.
        QVERIFY(first.delegate.onboardingMarker()->isFinished());
    }
    Launch second(QString(), dir.filePath(QStringLiteral("home")));
    QVERIFY(second.view());
}

QTEST_MAIN(OnboardingWiringTest)
#include "tst_ui_onboardingwiring.moc"
