#include "OverlayCore.h"
#include "X11Desktop.h"
#include "app/OverlayController.h"
#include "app/OverlayDesktop.h"
#include "app/OverlayPanel.h"
#include "views/OverlayView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>

// The card's window on a real X server with a real window manager (Xvfb and openbox, started
// here), with windows of the test's own: where the card takes clicks, how it is dragged, and
// that it stays above a full-screen window and on every desktop.

using namespace x11desktop;

namespace {

Desktop *desktop = nullptr;

/// The application's side: the card on a real store and engine, with real timers.
struct Core : OverlayCore
{
    OverlayController controller{store, engine, feedback, reducedMotion, nullptr};
};

/// A plain window that counts the presses that reach it, where the card would be.
class Below : public QWidget
{
public:
    Below()
    {
        setWindowTitle(QStringLiteral("below"));
        setGeometry(600, 0, 680, 500);
    }
    QList<QPoint> presses;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        presses.append(event->globalPosition().toPoint());
    }
};

void click(QPoint at)
{
    Desktop::run("xdotool", {"mousemove", "--sync", QString::number(at.x()),
                             QString::number(at.y()), "click", "1"});
}

/// Counts the releases of a mouse button that reach a window.
struct ReleaseCounter : QObject
{
    explicit ReleaseCounter(QWidget *window) { window->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == QEvent::MouseButtonRelease ? 1 : 0;
        return false;
    }
    int count = 0;
};

/// Presses the button at `from`, moves to `to` with it held and releases it there.
void drag(QPoint from, QPoint to)
{
    Desktop::run("xdotool", {"mousemove", "--sync", QString::number(from.x()),
                             QString::number(from.y()), "mousedown", "1", "mousemove", "--sync",
                             QString::number(to.x()), QString::number(to.y()), "mouseup", "1"});
}

/// The window's child of the root window (a manager's frame around it, or itself), as the X
/// server has it; 0 when unknown.
quint64 topLevelOf(quint64 window)
{
    const auto idAfter = [](const QString &text, const QString &label) {
        const qsizetype at = text.indexOf(label);
        return at < 0 ? quint64(0)
                      : text.mid(at + label.size())
                            .section(QLatin1Char(' '), 0, 0)
                            .toULongLong(nullptr, 16);
    };
    for (int depth = 0; depth < 10 && window != 0; ++depth) {
        const QString tree = Desktop::run("xwininfo", {"-tree", "-id", QString::number(window)});
        const quint64 root = idAfter(tree, QStringLiteral("Root window id: "));
        const quint64 parent = idAfter(tree, QStringLiteral("Parent window id: "));
        if (parent == 0 || parent == root) {
            return parent == 0 ? 0 : window;
        }
        window = parent;
    }
    return 0;
}

/// The root window's children from the top of the stack down, as the X server has them.
QList<quint64> stackFromTheTop()
{
    QList<quint64> windows;
    const QString children = Desktop::run("xwininfo", {"-root", "-children"});
    for (const QString &line : children.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1String("0x"))) {
            windows.append(trimmed.section(QLatin1Char(' '), 0, 0).toULongLong(nullptr, 16));
        }
    }
    return windows;
}

/// Whether the X server stacks `upper` above `lower` (both with whatever frames they have).
bool stackedAbove(const QWidget *upper, const QWidget *lower)
{
    const QList<quint64> stack = stackFromTheTop();
    const qsizetype a = stack.indexOf(topLevelOf(upper->winId()));
    const qsizetype b = stack.indexOf(topLevelOf(lower->winId()));
    return a >= 0 && b >= 0 && a < b;
}

bool isViewable(const QWidget *window)
{
    return Desktop::run("xwininfo", {"-id", QString::number(window->winId())})
        .contains(QLatin1String("IsViewable"));
}

/// Asks the window manager to activate `window` (as a pager would) until it is the active one.
bool activate(const QWidget *window)
{
    return QTest::qWaitFor(
        [&] {
            if (activeWindow() == window->winId()) {
                return true;
            }
            Desktop::run("xdotool", {"windowactivate", QString::number(window->winId())});
            return false;
        },
        20000);
}

/// The visible card, in global coordinates.
QRect cardOnScreen(const OverlayController &controller)
{
    const QWidget *card = controller.view()->card();
    return QRect(card->mapToGlobal(QPoint(0, 0)), card->size());
}

} // namespace

class OverlayWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void clicksBesideTheCardReachTheWindowBelow_data();
    void clicksBesideTheCardReachTheWindowBelow();
    void aDragEndsWithItsReleaseAndLeavesTheCardOnScreen();
    void theCardStaysAboveAFullScreenWindowOnEveryDesktop();
};

void OverlayWindowTest::clicksBesideTheCardReachTheWindowBelow_data()
{
    QTest::addColumn<bool>("composited");
    QTest::newRow("with a compositor") << true;
    QTest::newRow("without") << false;
}

void OverlayWindowTest::clicksBesideTheCardReachTheWindowBelow()
{
    X11DESKTOP_REQUIRE(desktop);
    QFETCH(bool, composited);
    QProcess compositor;
    if (composited) {
        if (QStandardPaths::findExecutable(QStringLiteral("xcompmgr")).isEmpty()) {
            QSKIP("xcompmgr is not available");
        }
        endsWithTheTest(compositor);
        compositor.start(QStringLiteral("xcompmgr"), {});
        QVERIFY(compositor.waitForStarted());
        QTRY_VERIFY(OverlayDesktop::hasCompositor());
    }
    Below below;
    below.show();
    QVERIFY(QTest::qWaitForWindowExposed(&below));

    Core core;
    core.engine.handleAgentStart();
    QTRY_VERIFY(core.controller.panel()->isVisible());
    QCOMPARE(core.controller.view()->isComposited(), composited);
    QVERIFY(waitUntilClickable(core.controller.view()->doneButton()));

    // 10 px outside the visible card on each side, inside the window's margin for the shadow
    // and the entrance; and the corner the rounded card leaves out.
    const QRect card = cardOnScreen(core.controller);
    const QRect panel = core.controller.panel()->geometry();
    const QList<QPoint> beside{{card.left() - 10, card.center().y()},
                               {card.right() + 10, card.center().y()},
                               {card.center().x(), card.top() - 10},
                               {card.center().x(), card.bottom() + 10},
                               {card.left() + 3, card.top() + 3}};
    for (const QPoint &point : beside) {
        QVERIFY(panel.contains(point));
        const qsizetype before = below.presses.size();
        click(point);
        QTRY_COMPARE(below.presses.size(), before + 1);
        QCOMPARE(below.presses.last(), point);
    }

    // The card itself still takes its clicks.
    QWidget *done = core.controller.view()->doneButton();
    const qsizetype before = below.presses.size();
    click(done->mapToGlobal(done->rect().center()));
    QTRY_COMPARE(core.engine.phase(), TriggerEngine::Phase::idle);
    QCOMPARE(below.presses.size(), before);

    if (composited) {
        compositor.terminate();
        compositor.waitForFinished(5000);
    }
}

void OverlayWindowTest::aDragEndsWithItsReleaseAndLeavesTheCardOnScreen()
{
    X11DESKTOP_REQUIRE(desktop);
    Core core;
    core.engine.handleAgentStart();
    QTRY_VERIFY(core.controller.panel()->isVisible());
    QVERIFY(waitUntilClickable(core.controller.view()->doneButton()));
    OverlayPanel *panel = core.controller.panel();
    const auto edge = [&] {
        const QRect card = cardOnScreen(core.controller);
        return QPoint(card.left() + 6, card.center().y());
    };

    // A short click on the card's edge, then the pointer moves on with no button held: the
    // card stays where it is.
    const QPoint corner = panel->pos();
    ReleaseCounter releases(panel);
    for (int i = 0; i < 5; ++i) {
        click(edge());
        QTRY_COMPARE(releases.count, i + 1);
        QVERIFY(!panel->isDragging());
        Desktop::run("xdotool", {"mousemove_relative", "--sync", "--", "-250", "180"});
        QTest::qWait(200);
        QCOMPARE(panel->pos(), corner);
        QCOMPARE(serverPosition(panel), corner);
    }

    // A drag moves it by as much as the pointer moved, and ends with the release.
    const QPoint from = edge();
    drag(from, from + QPoint(-300, 200));
    QTRY_COMPARE(serverPosition(panel), corner + QPoint(-300, 200));
    QVERIFY(!panel->isDragging());
    Desktop::run("xdotool", {"mousemove_relative", "--sync", "--", "100", "100"});
    QTest::qWait(100);
    QCOMPARE(serverPosition(panel), corner + QPoint(-300, 200));

    // Dragged past the screen's corner, it comes back inside the available area when released.
    drag(edge(), QPoint(1279, 799));
    const QRect available = panel->screen()->availableGeometry();
    QTRY_COMPARE(cardOnScreen(core.controller).bottomRight(), available.bottomRight());
    QVERIFY(!panel->isDragging());
    QTRY_COMPARE(serverPosition(panel), panel->pos());

    // The next nudge puts it back in its corner.
    core.engine.snooze(SnoozeOption::thirtyMinutes);
    QTRY_VERIFY(!panel->isVisible());
    core.engine.wakeUp();
    core.engine.handleAgentStart();
    QTRY_VERIFY(panel->isVisible());
    QCOMPARE(panel->pos(), corner);
}

void OverlayWindowTest::theCardStaysAboveAFullScreenWindowOnEveryDesktop()
{
    X11DESKTOP_REQUIRE(desktop);
    // A full-screen window of the test's own, the active one.
    QWidget full;
    full.setWindowTitle(QStringLiteral("full screen"));
    full.showFullScreen();
    QVERIFY(QTest::qWaitForWindowExposed(&full));
    QVERIFY(activate(&full));
    QTRY_VERIFY(Desktop::run("xprop", {"-id", QString::number(full.winId()), "_NET_WM_STATE"})
                    .contains(QLatin1String("_NET_WM_STATE_FULLSCREEN")));

    Core core;
    OverlayPanel *panel = core.controller.panel();
    core.engine.handleAgentStart();
    QTRY_VERIFY(panel->isVisible());
    QVERIFY(waitUntilClickable(core.controller.view()->doneButton()));
    QTRY_VERIFY(stackedAbove(panel, &full));
    QCOMPARE(activeWindow(), full.winId());

    // Clicked, the full-screen window is raised and stays active; the card stays above it.
    click(QPoint(200, 600));
    QTest::qWait(300);
    QCOMPARE(activeWindow(), full.winId());
    QVERIFY(stackedAbove(panel, &full));

    // On another desktop the full-screen window is gone and the card is still there.
    Desktop::run("xdotool", {"set_desktop", "1"});
    QTRY_VERIFY(
        Desktop::run("xprop", {"-root", "_NET_CURRENT_DESKTOP"}).contains(QLatin1String("= 1")));
    QTRY_VERIFY(!isViewable(&full));
    QVERIFY(isViewable(panel));
    Desktop::run("xdotool", {"set_desktop", "0"});
    QTRY_VERIFY(isViewable(&full));
    QVERIFY(isViewable(panel));
    QVERIFY(stackedAbove(panel, &full));
}

int main(int argc, char *argv[])
{
    return runOnDesktop<OverlayWindowTest>(argc, argv, desktop);
}

#include "tst_ui_overlaywindow.moc"
