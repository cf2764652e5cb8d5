#include "views/components/ConfettiHostView.h"
#include "views/components/ConfettiView.h"
#include "views/components/ReducedMotion.h"

#include <QPushButton>
#include <QTest>

// The confetti layer: one burst per change of the trigger, never on creation, none with reduced
// motion or without width, bursts overlapping and each gone 2.6 s after it started, and no
// frame timer while nothing flies. Time is a number the test moves.

namespace {

struct Fixture
{
    qint64 nowMs = 1000;
    ReducedMotion reducedMotion{ReducedMotion::Readers{}};
    QWidget parent;
    ConfettiView *view;

    explicit Fixture(qint64 initialTrigger = 7)
    {
        parent.resize(320, 400);
        view = new ConfettiView(initialTrigger, reducedMotion, &parent);
        view->host()->setTimeSource([this] { return nowMs; });
        view->host()->setSeed(42);
        parent.show();
    }

    /// Moves the clock and lets the frame timer see it.
    void advance(qint64 ms)
    {
        nowMs += ms;
        view->host()->advance();
    }

    /// Pixels of the layer that are not transparent.
    int paintedPixels()
    {
        QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        view->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                count += qAlpha(image.pixel(x, y)) > 0;
            }
        }
        return count;
    }
};

} // namespace

class TestConfetti : public QObject
{
    Q_OBJECT

private slots:
    void createdAtTriggerDoesNotFire();
    void everyChangeFiresOnce_data();
    void everyChangeFiresOnce();
    void reducedMotionConsumesTheTrigger();
    void burstsOverlapAndEnd();
    void zeroWidthFiresNothing();
    void piecesFlyUpAndFade();
    void emitterTable();
    void coversParentAndLetsClicksThrough();
    void hiddenLayerFiresNothing();
};

void TestConfetti::createdAtTriggerDoesNotFire()
{
    Fixture f(7);
    f.view->setTrigger(7, ConfettiIntensity::burst);
    QCOMPARE(f.view->activeBurstCount(), 0);
    QVERIFY(!f.view->host()->isAnimating());
    f.view->setTrigger(8, ConfettiIntensity::burst);
    QCOMPARE(f.view->activeBurstCount(), 1);
    QCOMPARE(f.view->lastTrigger(), 8);
}

void TestConfetti::everyChangeFiresOnce_data()
{
    QTest::addColumn<QList<qint64>>("triggers");
    QTest::addColumn<int>("bursts");
    QTest::newRow("up") << QList<qint64>{8} << 1;
    QTest::newRow("down") << QList<qint64>{6} << 1;
    QTest::newRow("repeated value") << QList<qint64>{8, 8, 8} << 1;
    QTest::newRow("back to the start") << QList<qint64>{8, 7} << 2;
    QTest::newRow("three changes") << QList<qint64>{8, 9, 10} << 3;
}

void TestConfetti::everyChangeFiresOnce()
{
    QFETCH(QList<qint64>, triggers);
    QFETCH(int, bursts);
    Fixture f(7);
    for (qint64 trigger : triggers) {
        f.view->setTrigger(trigger, ConfettiIntensity::burst);
    }
    QCOMPARE(f.view->activeBurstCount(), bursts);
}

void TestConfetti::reducedMotionConsumesTheTrigger()
{
    Fixture f(7);
    f.reducedMotion.setOverride(true);
    f.view->setTrigger(8, ConfettiIntensity::celebration);
    QCOMPARE(f.view->activeBurstCount(), 0);
    QCOMPARE(f.view->lastTrigger(), 8);
    QVERIFY(!f.view->host()->isAnimating());
    QCOMPARE(f.paintedPixels(), 0);

    // Turning it off does not replay the consumed change; the next change fires exactly once.
    f.reducedMotion.setOverride(false);
    f.view->setTrigger(8, ConfettiIntensity::burst);
    QCOMPARE(f.view->activeBurstCount(), 0);
    f.view->setTrigger(9, ConfettiIntensity::burst);
    QCOMPARE(f.view->activeBurstCount(), 1);

    // Asking for less motion mid-burst clears what flies.
    f.reducedMotion.setOverride(true);
    QCOMPARE(f.view->activeBurstCount(), 0);
    QVERIFY(!f.view->host()->isAnimating());
}

void TestConfetti::burstsOverlapAndEnd()
{
    Fixture f(0);
    f.view->setTrigger(1, ConfettiIntensity::burst);
    f.advance(500);
    f.view->setTrigger(2, ConfettiIntensity::burst);
    QCOMPARE(f.view->activeBurstCount(), 2);
    QVERIFY(f.view->host()->isAnimating());

    f.advance(2099); // the first is 2.599 s old
    QCOMPARE(f.view->activeBurstCount(), 2);
    f.advance(1); // 2.6 s
    QCOMPARE(f.view->activeBurstCount(), 1);
    QVERIFY(f.view->host()->isAnimating());
    f.advance(500);
    QCOMPARE(f.view->activeBurstCount(), 0);
    QVERIFY(!f.view->host()->isAnimating());
    QCOMPARE(f.paintedPixels(), 0);
}

void TestConfetti::zeroWidthFiresNothing()
{
    Fixture f(0);
    f.parent.resize(0, 300);
    f.view->setTrigger(1, ConfettiIntensity::celebration);
    QCOMPARE(f.view->activeBurstCount(), 0);
    QCOMPARE(f.view->lastTrigger(), 1);
    QVERIFY(!f.view->host()->isAnimating());
}

void TestConfetti::piecesFlyUpAndFade()
{
    Fixture f(0);
    f.view->setTrigger(1, ConfettiIntensity::celebration);
    QCOMPARE(f.paintedPixels(), 0); // nothing born yet at the very start
    f.advance(400);
    const int midFlight = f.paintedPixels();
    QVERIFY2(midFlight > 100, qPrintable(QString::number(midFlight)));

    // Thrown upwards: at 0.4 s the pieces are well above the emitter line, which is 8 above
    // the bottom edge.
    QImage image(f.view->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    f.view->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    int lowest = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0) {
                lowest = y;
            }
        }
    }
    QVERIFY2(lowest < image.height() - 60, qPrintable(QString::number(lowest)));

    // Living 2.2 s after a birth in the first 0.12 s: nothing is left to see at 2.35 s, before
    // the burst itself is removed.
    f.advance(1950);
    QCOMPARE(f.view->activeBurstCount(), 1);
    QCOMPARE(f.paintedPixels(), 0);
}

void TestConfetti::emitterTable()
{
    const ConfettiHostView::Cell burst = ConfettiHostView::cell(ConfettiIntensity::burst);
    const ConfettiHostView::Cell celebration =
        ConfettiHostView::cell(ConfettiIntensity::celebration);
    QCOMPARE(burst.birthRate, 18.0);
    QCOMPARE(celebration.birthRate, 45.0);
    QCOMPARE(burst.velocity, 320.0);
    QCOMPARE(celebration.velocity, 420.0);
    QCOMPARE(burst.velocityRange, 112.0);
    QCOMPARE(celebration.velocityRange, 147.0);
    QCOMPARE(ConfettiHostView::colors().size(), 6);

    // Births for 0.12 s at the per-colour rate: on average 13 and 32 pieces over six colours.
    for (auto [intensity, low, high] : {std::tuple{ConfettiIntensity::burst, 12, 18},
                                        std::tuple{ConfettiIntensity::celebration, 30, 36}}) {
        Fixture f(0);
        long total = 0;
        for (int i = 0; i < 50; ++i) {
            f.view->host()->clear();
            QVERIFY(f.view->host()->fire(intensity));
            const int pieces = f.view->host()->pieceCount(0);
            QVERIFY2(pieces >= low && pieces <= high, qPrintable(QString::number(pieces)));
            total += pieces;
        }
        const double mean = total / 50.0;
        const double expected = ConfettiHostView::cell(intensity).birthRate * 0.12 * 6;
        QVERIFY2(std::abs(mean - expected) < 1.5, qPrintable(QString::number(mean)));
    }
}

void TestConfetti::coversParentAndLetsClicksThrough()
{
    ReducedMotion reducedMotion{ReducedMotion::Readers{}};
    QWidget parent;
    parent.resize(200, 120);
    auto *button = new QPushButton(QStringLiteral("under"), &parent);
    button->setGeometry(20, 20, 100, 40);
    auto *view = new ConfettiView(0, reducedMotion, &parent);
    auto *later = new QPushButton(QStringLiteral("added later"), &parent);
    later->setGeometry(20, 70, 100, 30);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QCOMPARE(view->geometry(), parent.rect());
    parent.resize(260, 180);
    QTRY_COMPARE(view->geometry(), parent.rect());
    QCOMPARE(view->host()->geometry(), view->rect());
    // On top of every sibling, even one added after it.
    QTRY_COMPARE(parent.children().constLast(), view);

    int clicks = 0;
    connect(button, &QPushButton::clicked, this, [&clicks] { ++clicks; });
    QCOMPARE(parent.childAt(QPoint(50, 40)), button);
    QTest::mouseClick(parent.childAt(QPoint(50, 40)), Qt::LeftButton);
    QCOMPARE(clicks, 1);
}

void TestConfetti::hiddenLayerFiresNothing()
{
    Fixture f(0);
    f.parent.hide();
    f.view->setTrigger(1, ConfettiIntensity::burst);
    QCOMPARE(f.view->lastTrigger(), 1);
    QCOMPARE(f.view->activeBurstCount(), 0);
    QVERIFY(!f.view->host()->isAnimating());
    f.parent.show();
    QCOMPARE(f.view->activeBurstCount(), 0); // not replayed on showing
    f.view->setTrigger(2, ConfettiIntensity::burst);
    QCOMPARE(f.view->activeBurstCount(), 1);
}

QTEST_MAIN(TestConfetti)
#include "tst_ui_confetti.moc"
