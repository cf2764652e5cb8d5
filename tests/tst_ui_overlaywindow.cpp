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
#include <QStandardPaths>
#include <QTest>
#include <QWidget>

// The card's window on a real X server with a real window manager (Xvfb and openbox, started
// here), with a window of the test's own below it: where the card takes clicks.

using namespace x11desktop;

namespace {

Desktop *desktop = nullptr;

/// The application's side: the card on a real store and engine, with real timers.
struct Core : OverlayCore
{
    OverlayController controller{store, engine, feedback, reducedMotion, [] { return false; }};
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

int main(int argc, char *argv[])
{
    return runOnDesktop<OverlayWindowTest>(argc, argv, desktop);
}

#include "tst_ui_overlaywindow.moc"
