/*
 * Builds widgets in memory, renders them to images and checks single pixels, next to the state the
 * components report about themselves. Expectations that vary come from data tables: a slot ending
 * in _data fills the rows, and QTestLib runs its namesake once per row. Tests of resting looks
 * render hidden widgets, while those that need running animations or focus show a window first and
 * let the event loop run with the QTRY macros. The tests share no fields, so they can run singly
 * or in another order.
 */
#include "views/components/AdaptiveGlassModifier.h"
#include "views/components/ContinuousCorners.h"
#include "views/components/GradientButtonStyle.h"
#include "views/components/ProgressRing.h"
#include "views/components/ReadablePalette.h"
#include "views/components/ReducedMotion.h"
#include "views/components/Spring.h"
#include "views/components/SymbolBounce.h"
#include "views/components/Theme.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QVBoxLayout>

// The painted building blocks: the spring's curve, the ring's clamping and completion, the
// pressed look of the primary button, the glass tint and the bounce.

namespace {

/// What the widget itself paints, on transparency (no window background).
QImage paintOnly(QWidget &widget)
{
    // The image takes the widget's current size, so callers resize first. Its pixel ratio is 1,
    // which makes image coordinates equal to widget coordinates.
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory; without the fill, leftovers would count as paint.
    image.fill(Qt::transparent);
    // Leaving out DrawWindowBackground is what lets alpha 0 mean "the widget drew nothing here".
    // Rendering works on a hidden widget too.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Readers with nothing set, so the test steers the preference through setOverride().
ReducedMotion::Readers noDesktop()
{
    return {};
}

} // namespace

class TestComponents : public QObject
{
    Q_OBJECT

private slots:
    void springCurve_data();
    void springCurve();
    void springCurveFollowsOscillator();
    void ringClamping_data();
    void ringClamping();
    void ringAnimatesWhileVisible();
    void ringDrawsArcFromTwelveClockwise();
    void ringStrokeIsCentredOnItsDiameter_data();
    void ringStrokeIsCentredOnItsDiameter();
    void gradientButtonPressedLook();
    void gradientButtonLayout();
    void gradientButtonTextReads();
    void gradientButtonFocusRing_data();
    void gradientButtonFocusRing();
    void glassTint();
    void bounceRespectsReducedMotion();
    void themeOnBothPalettes_data();
    void themeOnBothPalettes();
    void textsReadOnDesktopPalettes_data();
    void textsReadOnDesktopPalettes();
    void continuousCorners();
};

void TestComponents::springCurve_data()
{
    QTest::addColumn<double>("response");
    QTest::addColumn<double>("damping");
    QTest::addColumn<int>("minMs");
    QTest::addColumn<int>("maxMs");
    // Overshoot above the target as a share of the whole way. For an oscillator with damping ratio
    // d it is exp(-pi * d / sqrt(1 - d * d)): about 0.015 at 0.8 and 0.163 at 0.5, hence the
    // limits 0.02 and 0.25. At 1.0 there is none.
    QTest::addColumn<double>("maxOvershoot");
    QTest::newRow("theme spring") << 0.35 << 0.8 << 300 << 800 << 0.02;
    QTest::newRow("ring spring") << 0.6 << 0.8 << 600 << 1300 << 0.02;
    QTest::newRow("bouncy") << 0.5 << 0.5 << 500 << 2000 << 0.25;
    QTest::newRow("critical") << 0.4 << 1.0 << 300 << 1500 << 0.0;
}

void TestComponents::springCurve()
{
    QFETCH(double, response);
    QFETCH(double, damping);
    QFETCH(int, minMs);
    QFETCH(int, maxMs);
    QFETCH(double, maxOvershoot);
    const Spring spring(response, damping);
    const QEasingCurve curve = spring.easingCurve();
    // QCOMPARE on doubles is relative, so against 0.0 it leaves no tolerance: the curve has to
    // start exactly at its origin or an animated value would jump on the first frame.
    QCOMPARE(curve.valueForProgress(0), 0.0);
    // The end must be the target itself, since the animated value stays where the curve stops.
    QCOMPARE(curve.valueForProgress(1), 1.0);
    QVERIFY2(spring.durationMs() >= minMs && spring.durationMs() <= maxMs,
             qPrintable(QString::number(spring.durationMs())));
    double peak = 0;
    double previous = 0;
    bool risesFirst = true;
    // Samples at steps of 0.005, fine enough to catch the peak.
    for (int i = 1; i <= 200; ++i) {
        const double value = curve.valueForProgress(i / 200.0);
        peak = std::max(peak, value);
        // The first 20 samples are the first tenth of the duration. Later falls are allowed,
        // because a spring that overshoots has to come back.
        if (i <= 20 && value < previous) {
            risesFirst = false;
        }
        previous = value;
    }
    QVERIFY(risesFirst);
    // The 1e-6 absorbs rounding in the critical row, where the permitted overshoot is exactly 0.
    QVERIFY2(peak - 1 <= maxOvershoot + 1e-6, qPrintable(QString::number(peak)));
    // Damped below 1, the spring does pass its target a little.
    if (damping < 1) {
        QVERIFY(peak > 1.0);
    }
    // Settled: the last tenth of the animation moves by less than a hundredth.
    QVERIFY(std::abs(curve.valueForProgress(0.9) - 1) < 0.01);
}

void TestComponents::springCurveFollowsOscillator()
{
    const Spring &spring = Theme::spring();
    // The curve takes progress from 0 to 1 and value() takes seconds, so progress times the
    // duration puts both on the same moment: progress 0.5 is compared with the oscillator at half
    // the duration.
    const double seconds = spring.durationMs() / 1000.0;
    for (int i = 0; i <= 50; ++i) {
        const double progress = i / 50.0;
        QVERIFY2(std::abs(spring.easingCurve().valueForProgress(progress) -
                          spring.value(progress * seconds)) < 0.005,
                 qPrintable(QString::number(progress)));
    }
    // A fresh animation starts with Qt's defaults, 250 ms and a linear curve, so applyTo() has to
    // set both for the two comparisons to hold.
    QVariantAnimation animation;
    Theme::ringSpring().applyTo(animation);
    QCOMPARE(animation.duration(), Theme::ringSpring().durationMs());
    QCOMPARE(animation.easingCurve(), Theme::ringSpring().easingCurve());
}

void TestComponents::ringClamping_data()
{
    // The fraction passed in is kept as it is; only the shown one is limited to 0 to 1. Going over
    // the goal therefore reads back as 1.25 while the ring draws 1.0.
    QTest::addColumn<double>("fraction");
    QTest::addColumn<double>("shown");
    QTest::addColumn<bool>("complete");
    QTest::newRow("over the goal") << 1.25 << 1.0 << true;
    QTest::newRow("negative") << -0.2 << 0.0 << false;
    QTest::newRow("exactly done") << 1.0 << 1.0 << true;
    QTest::newRow("nothing") << 0.0 << 0.0 << false;
    QTest::newRow("part way") << 0.3 << 0.3 << false;
    // Completion begins at 1.0 itself: 0.999 would round to 100 %, yet it gets neither the green
    // nor the checkmark.
    QTest::newRow("just short") << 0.999 << 0.999 << false;
}

void TestComponents::ringClamping()
{
    QFETCH(double, fraction);
    QFETCH(double, shown);
    QFETCH(bool, complete);
    ProgressRing ring(40, 4, Theme::accent());
    // The ring is never shown here, so the value lands at once and the checks below need no
    // waiting.
    ring.setFraction(fraction);
    QCOMPARE(ring.fraction(), fraction);
    QCOMPARE(ring.isComplete(), complete);
    QCOMPARE(ring.shownFraction(), shown);
    QCOMPARE(ring.checkmarkPresence(), complete ? 1.0 : 0.0);
    QCOMPARE(ring.sizeHint(), QSize(44, 44));

    // Complete rings are green, with the checkmark in the middle; others keep their colour.
    ring.resize(ring.sizeHint());
    const QImage image = paintOnly(ring);
    // In the 44 pixel widget the centre is (22, 22) and the stroke covers the top 4 rows. This
    // pixel lies in the stroke, a little left of twelve o'clock, so in the 0.3 row it is coloured
    // by paint reaching back over the arc's start.
    const QColor top = image.pixelColor(20, 2);
    const QColor middle = image.pixelColor(20, 21);
    // At 0 there is no arc whose colour could be checked.
    if (shown > 0) {
        const QColor expected = complete ? Theme::success() : Theme::accent();
        // Comparing hue leaves room for antialiasing, and the high alpha tells the arc from the
        // fainter track.
        QVERIFY2(std::abs(top.hue() - expected.hue()) < 12 && top.alpha() > 200,
                 qPrintable(top.name(QColor::HexArgb)));
    }
    if (complete) {
        // One hit among three points near the middle is enough, which leaves the exact strokes of
        // the checkmark free to change.
        QVERIFY(image.pixelColor(20, 20).alpha() > 0 || middle.alpha() > 0 ||
                image.pixelColor(18, 22).alpha() > 0);
    } else {
        // A square of 13 by 13 pixels around the centre. Its corners are about 11 pixels away from
        // the centre and the stroke begins at 18, so any paint found here would belong to a
        // checkmark.
        for (int y = 14; y < 27; ++y) {
            for (int x = 14; x < 27; ++x) {
                QCOMPARE(image.pixelColor(x, y).alpha(), 0);
            }
        }
    }
}

void TestComponents::ringAnimatesWhileVisible()
{
    ProgressRing ring(40, 4, Theme::accent());
    ring.setFraction(0.2);
    QVERIFY(!ring.isAnimating()); // hidden: jumps, no timer
    ring.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ring));
    ring.setFraction(0.6);
    // Checked before the event loop runs again: the animation has to start inside setFraction()
    // itself.
    QVERIFY(ring.isAnimating());
    QVERIFY(ring.shownFraction() < 0.6);
    // The QTRY macro spins the event loop, without which the animation would never advance.
    QTRY_VERIFY_WITH_TIMEOUT(!ring.isAnimating(), 3000);
    // The spring swings past its target on the way, so this holds only once the final value has
    // been set.
    QCOMPARE(ring.shownFraction(), 0.6);
    // The animation heads for the limited value, so it ends at 1.0 and not at 1.5.
    ring.setFraction(1.5);
    QTRY_VERIFY_WITH_TIMEOUT(!ring.isAnimating(), 3000);
    QCOMPARE(ring.shownFraction(), 1.0);
    QCOMPARE(ring.checkmarkPresence(), 1.0);
    ring.setFraction(1.5); // no change, no animation
    QVERIFY(!ring.isAnimating());
    // Going back from complete has to take the checkmark away as well as the arc.
    ring.setFraction(0);
    QTRY_VERIFY_WITH_TIMEOUT(!ring.isAnimating(), 3000);
    QCOMPARE(ring.checkmarkPresence(), 0.0);
    QCOMPARE(ring.shownFraction(), 0.0);
}

void TestComponents::ringDrawsArcFromTwelveClockwise()
{
    // A quarter: the arc covers 12 to 3 o'clock, so the right of the circle is coloured and
    // the left is bare track.
    ProgressRing ring(40, 4, QColor(0, 0, 255));
    ring.resize(40, 40);
    ring.setFraction(0.25);
    const QImage image = paintOnly(ring);
    // Both points lie about 18 pixels from the centre (20, 20), some 45 degrees either side of
    // twelve. A quarter ends at 90 degrees and so covers the right one; the left one would need a
    // fraction near 0.875.
    const QColor upperRight = image.pixelColor(20 + 13, 20 - 13);
    const QColor upperLeft = image.pixelColor(20 - 13, 20 - 13);
    QVERIFY2(upperRight.blue() > 200 && upperRight.alpha() > 200,
             qPrintable(upperRight.name(QColor::HexArgb)));
    QVERIFY2(upperLeft.alpha() < 80, qPrintable(upperLeft.name(QColor::HexArgb)));
}

void TestComponents::ringStrokeIsCentredOnItsDiameter_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("lineWidth");
    // The popover's grid and the card.
    QTest::newRow("40, 4") << 40 << 4;
    QTest::newRow("46, 5") << 46 << 5;
}

void TestComponents::ringStrokeIsCentredOnItsDiameter()
{
    QFETCH(int, size);
    QFETCH(int, lineWidth);
    ProgressRing ring(size, lineWidth, QColor(0, 0, 255));
    // Room for the half of the stroke that lies outside the circle.
    QCOMPARE(ring.sizeHint(), QSize(size + lineWidth, size + lineWidth));
    ring.resize(ring.sizeHint());
    // Nearly the full circle, so the arc passes nine o'clock, but short of complete: the ring
    // keeps its blue and the inside stays empty.
    ring.setFraction(0.999);
    const QImage image = paintOnly(ring);
    // Converted to QRectF first, because QRect::center() works in whole pixels: for a width of 44
    // it gives 21, not 22.
    const QPointF centre = QRectF(ring.rect()).center();
    // Along the horizontal through the centre, on the left (the arc passes 9 o'clock): the
    // stroke spans from size/2 - lineWidth/2 to size/2 + lineWidth/2 away from the centre.
    const auto alphaAt = [&](qreal distance) {
        // With size 40 and width 4 the centre is at 22 and the stroke fills columns 0 to 3. The
        // three distances 21, 19 and 16 below read columns 1, 3 and 6: outer half, inner half and
        // clear inside.
        return image.pixelColor(int(std::floor(centre.x() - distance)), int(centre.y())).alpha();
    };
    const qreal radius = size / 2.0;
    QVERIFY2(alphaAt(radius + lineWidth / 2.0 - 1) > 200, "outer half of the stroke");
    QVERIFY2(alphaAt(radius - lineWidth / 2.0 + 1) > 200, "inner half of the stroke");
    QVERIFY2(alphaAt(radius - lineWidth / 2.0 - 2) < 80, "inside the ring");
}

void TestComponents::gradientButtonPressedLook()
{
    QPushButton button(QStringLiteral("done"));
    GradientButtonStyle::apply(&button);
    button.resize(200, 40);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QCOMPARE(GradientButtonStyle::look(&button).opacity, 1.0);
    QCOMPARE(GradientButtonStyle::look(&button).scale, 1.0);

    // Presses without releasing, so the button stays down until mouseRelease() below.
    QTest::mousePress(&button, Qt::LeftButton);
    // Eases out over 0.12 s: under way at once, there well within a few frames more.
    QTRY_COMPARE_WITH_TIMEOUT(GradientButtonStyle::look(&button).opacity,
                              GradientButtonStyle::pressedOpacity, 1000);
    // No waiting here: opacity and scale must arrive together.
    QCOMPARE(GradientButtonStyle::look(&button).scale, GradientButtonStyle::pressedScale);
    // The comparisons above use the constants by name and would follow a change to them; these
    // three pin the numbers.
    QCOMPARE(GradientButtonStyle::pressedOpacity, 0.85);
    QCOMPARE(GradientButtonStyle::pressedScale, 0.98);
    QCOMPARE(GradientButtonStyle::pressDurationMs, 120);

    QTest::mouseRelease(&button, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(GradientButtonStyle::look(&button).opacity, 1.0, 1000);
    QCOMPARE(GradientButtonStyle::look(&button).scale, 1.0);

    // A plain button has the resting look.
    QPushButton plain;
    QCOMPARE(GradientButtonStyle::look(&plain).opacity, 1.0);
}

void TestComponents::gradientButtonTextReads()
{
    // Its white text against what is painted under it, from one end of the gradient to the other.
    QPushButton button;
    // The button has no text, so the sampled pixels show background only and a white glyph cannot
    // spoil the contrast.
    GradientButtonStyle::apply(&button);
    button.resize(240, 40);
    const QImage image = button.grab().toImage();
    // Ten columns, 12 to 228, by three rows. The gradient runs diagonally, so its colour changes
    // with height too.
    for (int x = 12; x <= 228; x += 24) {
        for (const int y : {10, 20, 30}) {
            const QColor under = image.pixelColor(x, y);
            // 4.5 to 1 is the WCAG AA minimum for text of normal size.
            QVERIFY2(Theme::contrast(Qt::white, under) >= 4.5,
                     qPrintable(QStringLiteral("%1 at %2,%3").arg(under.name()).arg(x).arg(y)));
        }
    }
}

void TestComponents::gradientButtonLayout()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *button = new QPushButton(QStringLiteral("done  +10"));
    // The layout makes the window the button's parent, so the button is deleted with the window on
    // the stack.
    layout->addWidget(button);
    GradientButtonStyle::apply(button);
    GradientButtonStyle::apply(button); // a second time changes nothing
    window.resize(300, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(button->width(),
             window.width() - layout->contentsMargins().left() - layout->contentsMargins().right());
    // The padding adds at least 20 pixels to one line of text, whatever font the platform
    // supplies.
    QVERIFY(button->height() >= button->fontMetrics().height() + 20);
    QCOMPARE(button->font().weight(), Theme::font(Theme::TextStyle::headline).weight());
    // The gradient fills the middle; white text goes over it.
    const QImage image = button->grab().toImage();
    // Near the left end, where the limits below fit the gradient's start colour checked in
    // themeOnBothPalettes(), about (255, 115, 51).
    const QColor left = image.pixelColor(6, button->height() / 2);
    QVERIFY2(left.red() > 180 && left.green() < 120, qPrintable(left.name()));
    bool white = false;
    // Scans the whole middle row, since where the glyphs fall depends on the font. The start
    // colour has a lightness of about 153, so 240 is reached by the text and not by the gradient.
    for (int x = 0; x < image.width() && !white; ++x) {
        white = image.pixelColor(x, button->height() / 2).lightness() > 240;
    }
    QVERIFY(white);
}

void TestComponents::gradientButtonFocusRing_data()
{
    // How the focus arrived decides about the ring: keyboard travel and a window's or popup's
    // first focus show it, a click or a plain setFocus() from code does not.
    QTest::addColumn<Qt::FocusReason>("reason");
    QTest::addColumn<bool>("ring");
    QTest::newRow("Tab") << Qt::TabFocusReason << true;
    QTest::newRow("Shift+Tab") << Qt::BacktabFocusReason << true;
    QTest::newRow("the window's first focus") << Qt::ActiveWindowFocusReason << true;
    QTest::newRow("the popover's first focus") << Qt::PopupFocusReason << true;
    QTest::newRow("a click") << Qt::MouseFocusReason << false;
    QTest::newRow("the program, no key pressed yet") << Qt::OtherFocusReason << false;
}

void TestComponents::gradientButtonFocusRing()
{
    QFETCH(Qt::FocusReason, reason);
    QFETCH(bool, ring);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *other = new QPushButton(QStringLiteral("other"));
    auto *button = new QPushButton(QStringLiteral("done  +10"));
    layout->addWidget(other);
    layout->addWidget(button);
    GradientButtonStyle::apply(button);
    // A highlight no gradient pixel has.
    QPalette palette = button->palette();
    // The theme's gradient keeps red above 240 and blue at about 107 or less, so the limits in
    // ringShown() can be met by this highlight alone.
    palette.setColor(QPalette::Highlight, QColor(0, 0, 255));
    button->setPalette(palette);
    window.resize(300, 120);
    window.show();
    // hasFocus() is true only in the active window, so activation has to come before the focus
    // checks.
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Parks the focus elsewhere first. Setting it on a widget that already has it sends no focus
    // event, and the reason under test would be lost.
    other->setFocus(Qt::OtherFocusReason);

    // Grabs the button anew on each call, so it sees the current state.
    const auto ringShown = [button] {
        // The ring runs along the button's edge, over the gradient's rim.
        const QColor edge = button->grab().toImage().pixelColor(1, button->height() / 2);
        return edge.blue() > 150 && edge.red() < 120;
    };
    QVERIFY(!ringShown());
    button->setFocus(reason);
    QVERIFY(button->hasFocus());
    QCOMPARE(ringShown(), ring);
    // What is reported has to agree with what is painted.
    QCOMPARE(GradientButtonStyle::showsFocusRing(button), ring);

    // A click on the button takes the ring away; leaving it too.
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(button->hasFocus());
    QVERIFY(!ringShown());
    // Back by the same way: the ring as before, and gone when the focus moves on.
    other->setFocus(Qt::TabFocusReason);
    // The earlier click must leave no lasting mark: the next arrival is judged by its own reason.
    button->setFocus(reason);
    QCOMPARE(ringShown(), ring);
    other->setFocus(Qt::TabFocusReason);
    QVERIFY(!ringShown());
}

void TestComponents::glassTint()
{
    // On a known window colour, the tinted card differs from the plain one by the tint at 14 %.
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Window, QColor(200, 200, 200));
    palette.setColor(QPalette::WindowText, Qt::black);
    QWidget backdrop;
    backdrop.setPalette(palette);
    // Without this the backdrop would not paint the known grey that shows in the corner check
    // below.
    backdrop.setAutoFillBackground(true);
    backdrop.resize(220, 60);
    auto *plain =
        new AdaptiveGlassModifier(14, GlassContext::inWindow, false, std::nullopt, &backdrop);
    auto *tinted =
        new AdaptiveGlassModifier(14, GlassContext::inWindow, false, QColor(0, 0, 255), &backdrop);
    for (AdaptiveGlassModifier *glass : {plain, tinted}) {
        glass->resize(100, 60);
    }
    // The cards cover columns 0 to 99 and 110 to 209, so columns 50 and 160 are the same spot on
    // each.
    tinted->move(110, 0);
    const QImage image = backdrop.grab().toImage();
    const QColor base = image.pixelColor(50, 30);
    const QColor washed = image.pixelColor(160, 30);
    // Blending at 14 % keeps 86 % of the base. If the plain card came out at 200, blue would be
    // about 208 and red 172; the 2 allows for rounding in the separate painting steps.
    QVERIFY(std::abs(washed.blue() - (base.blue() + (255 - base.blue()) * 0.14)) <= 2);
    QVERIFY(std::abs(washed.red() - base.red() * 0.86) <= 2);
    QCOMPARE(AdaptiveGlassModifier::tintOpacity, 0.14);
    // The corner stays outside the rounded shape.
    QCOMPARE(image.pixelColor(0, 0), QColor(200, 200, 200));

    AdaptiveGlassModifier floating(20, GlassContext::behindWindow, true, std::nullopt);
    floating.setPalette(palette);
    floating.resize(100, 60);
    // Its own backdrop is nearly opaque even with nothing behind it.
    const QImage alone = paintOnly(floating);
    // Above 230 of 255 is roughly 90 % opaque.
    QVERIFY(alone.pixelColor(50, 30).alpha() > 230);
    QCOMPARE(alone.pixelColor(0, 0).alpha(), 0);
}

void TestComponents::bounceRespectsReducedMotion()
{
    ReducedMotion reducedMotion(noDesktop());
    QLabel icon(QStringLiteral("*"));
    SymbolBounce::play(&icon, reducedMotion); // hidden: nothing to see, nothing runs
    QVERIFY(!SymbolBounce::isPlaying(&icon));
    icon.show();
    QVERIFY(QTest::qWaitForWindowExposed(&icon));

    reducedMotion.setOverride(true);
    SymbolBounce::play(&icon, reducedMotion);
    QVERIFY(!SymbolBounce::isPlaying(&icon));
    // The bounce works through a graphics effect, so with reduced motion none may be installed,
    // not even an idle one.
    QVERIFY(!icon.graphicsEffect());

    reducedMotion.setOverride(false);
    SymbolBounce::play(&icon, reducedMotion);
    QVERIFY(SymbolBounce::isPlaying(&icon));
    SymbolBounce::play(&icon, reducedMotion); // restarts the same bounce
    // The effect has to be removed at the end, otherwise the widget would go on being drawn
    // through it.
    QTRY_VERIFY_WITH_TIMEOUT(!icon.graphicsEffect(), 3000);

    // Another effect on the widget is left in place.
    auto *other = new QGraphicsOpacityEffect(&icon);
    // The widget owns its effect, and Qt deletes the old one when another is set. Had play()
    // installed its own over this one, the pointer compared below would dangle.
    icon.setGraphicsEffect(other);
    SymbolBounce::play(&icon, reducedMotion);
    QVERIFY(!SymbolBounce::isPlaying(&icon));
    QCOMPARE(icon.graphicsEffect(), other);
}

void TestComponents::themeOnBothPalettes_data()
{
    QTest::addColumn<QColor>("window");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << QColor(239, 239, 239) << QColor(Qt::black) << false;
    QTest::newRow("dark") << QColor(43, 43, 46) << QColor(238, 238, 240) << true;
}

void TestComponents::themeOnBothPalettes()
{
    QFETCH(QColor, window);
    QFETCH(QColor, text);
    QFETCH(bool, dark);
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    QCOMPARE(Theme::isDark(palette), dark);
    // Secondary text lies between the text and the window, clearly apart from both.
    const QColor secondary = Theme::secondary(palette);
    // Opaque, so its lightness does not depend on what it is painted over.
    QCOMPARE(secondary.alpha(), 255);
    // Ordering the two lets one check serve both palettes. In the light row the bounds are 0 and
    // 239, so secondary text must lie above 40 and below 199.
    const int low = std::min(window.lightness(), text.lightness());
    const int high = std::max(window.lightness(), text.lightness());
    QVERIFY(secondary.lightness() > low + 40 && secondary.lightness() < high - 40);

    QCOMPARE(Theme::accent(), QColor::fromRgbF(0.98f, 0.36f, 0.31f));
    // Runs from the top left corner to the bottom right, so the end points follow the rectangle
    // passed in.
    const QLinearGradient gradient = Theme::accentGradient(QRectF(0, 0, 100, 40));
    QCOMPARE(gradient.start(), QPointF(0, 0));
    QCOMPARE(gradient.finalStop(), QPointF(100, 40));
    QCOMPARE(gradient.stops().constFirst().second, QColor::fromRgbF(1.0f, 0.45f, 0.2f));
    QCOMPARE(gradient.stops().constLast().second, QColor::fromRgbF(0.95f, 0.26f, 0.42f));

    // Text styles keep their order of size around the body text.
    auto size = [](Theme::TextStyle style) { return Theme::font(style).pointSizeF(); };
    QVERIFY(size(Theme::TextStyle::title2) > size(Theme::TextStyle::title3));
    QVERIFY(size(Theme::TextStyle::title3) > size(Theme::TextStyle::body));
    // Headline stands out by weight alone, at the size of body text.
    QCOMPARE(size(Theme::TextStyle::headline), size(Theme::TextStyle::body));
    QVERIFY(Theme::font(Theme::TextStyle::headline).bold());
    QVERIFY(size(Theme::TextStyle::body) > size(Theme::TextStyle::callout));
    QVERIFY(size(Theme::TextStyle::callout) > size(Theme::TextStyle::caption));
    // Equality is allowed for this last pair only; the steps above it are strict.
    QVERIFY(size(Theme::TextStyle::caption) >= size(Theme::TextStyle::caption2));
}

void TestComponents::textsReadOnDesktopPalettes_data()
{
    QTest::addColumn<QPalette>("palette");
    // True where the placeholder is readable already, so the correction has to hand it back
    // unchanged.
    QTest::addColumn<bool>("placeholderKept");
    const auto palette = [](QColor window, QColor text, QColor base, QColor placeholder) {
        QPalette p;
        // Sets the two groups that textsReadOnDesktopPalettes() reads. The disabled colours stay
        // at their defaults.
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            p.setColor(group, QPalette::Window, window);
            p.setColor(group, QPalette::WindowText, text);
            p.setColor(group, QPalette::Base, base);
            p.setColor(group, QPalette::Text, text);
            p.setColor(group, QPalette::PlaceholderText, placeholder);
        }
        return p;
    };
    QTest::newRow("Qt's light") << QApplication::style()->standardPalette() << false;
    // The colours Qt reads from a KDE Breeze Dark kdeglobals: a half-transparent black
    // placeholder on a near-black field.
    QTest::newRow("KDE Breeze Dark") << palette(QColor(0x2a, 0x2e, 0x32), QColor(0xfc, 0xfc, 0xfc),
                                                QColor(0x1b, 0x1e, 0x20), QColor(0, 0, 0, 128))
                                     << false;
    // Half-transparent black over this light field gives a grey near 126, about 4 to 1 by the WCAG
    // formula. That just misses 4.5, so the placeholder must change here too.
    QTest::newRow("KDE Breeze") << palette(QColor(0xef, 0xf0, 0xf1), QColor(0x23, 0x26, 0x29),
                                           QColor(0xfc, 0xfc, 0xfc), QColor(0, 0, 0, 128))
                                << false;
    // About 6.4 to 1 on its field, comfortably above the limit.
    QTest::newRow("readable placeholder of its own")
        << palette(QColor(0x2b, 0x2b, 0x2e), QColor(0xee, 0xee, 0xf0), QColor(0x1e, 0x1e, 0x20),
                   QColor(0xa0, 0xa0, 0xa6))
        << true;
}

void TestComponents::textsReadOnDesktopPalettes()
{
    QFETCH(QPalette, palette);
    QFETCH(bool, placeholderKept);
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    const QColor base = palette.color(QPalette::Active, QPalette::Base);
    QVERIFY2(Theme::contrast(Theme::secondary(palette), window) >= 4.5,
             qPrintable(QString::number(Theme::contrast(Theme::secondary(palette), window))));
    // The green and orange of status texts, on the window and on a group's base.
    for (const QColor &mark : {Theme::success(), Theme::warning()}) {
        // One colour has to pass on both backgrounds, since the same status text may stand on
        // either.
        const QColor text = Theme::readableOn(mark, palette);
        QVERIFY2(Theme::contrast(text, window) >= 4.5 && Theme::contrast(text, base) >= 4.5,
                 qPrintable(text.name()));
        // Still the mark's hue, not the plain text colour.
        QVERIFY(text != palette.color(QPalette::WindowText));
    }

    const QPalette corrected = ReadablePalette::corrected(palette);
    // Both groups are checked, so a placeholder corrected for the active window alone would fail.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        const QColor placeholder = corrected.color(group, QPalette::PlaceholderText);
        QVERIFY2(Theme::contrast(placeholder, base) >= 4.5,
                 qPrintable(placeholder.name(QColor::HexArgb)));
        // Still dimmer than what the user typed.
        QVERIFY(Theme::contrast(placeholder, base) <
                Theme::contrast(palette.color(QPalette::Text), base));
    }
    // Works in both directions: a readable placeholder must stay as it was, and an unreadable one
    // must really differ.
    QCOMPARE(corrected.color(QPalette::PlaceholderText) == palette.color(QPalette::PlaceholderText),
             placeholderKept);
    // Nothing else changes.
    QCOMPARE(corrected.color(QPalette::Base), base);
    QCOMPARE(corrected.color(QPalette::Text), palette.color(QPalette::Text));
}

void TestComponents::continuousCorners()
{
    const QRectF rect(0, 0, 200, 60);
    const QPainterPath shape = ContinuousCorners::path(rect, 14);
    // Rounding takes away the corners only; the shape still touches all four sides.
    QCOMPARE(shape.boundingRect(), rect);
    // Along the diagonal, a circular corner of radius 14 would begin at 14 * (1 - 1 / sqrt(2)),
    // about 4.1. The points at 3 and 6 below stand on either side of that, leaving the exact curve
    // some freedom.
    QVERIFY(!shape.contains(QPointF(1, 1)));  // the corner is cut
    QVERIFY(shape.contains(QPointF(100, 1))); // the edges are straight
    QVERIFY(shape.contains(QPointF(1, 30)));
    QVERIFY(!shape.contains(QPointF(3, 3)));
    QVERIFY(shape.contains(QPointF(6, 6)));
    // A radius too large for the rectangle is reduced to fit: a capsule, not a broken shape.
    const QPainterPath capsule = ContinuousCorners::path(QRectF(0, 0, 100, 20), 50);
    // Half the height is 10, far less than the radius of 50 asked for, yet the outline must keep
    // its full extent.
    QCOMPARE(capsule.boundingRect(), QRectF(0, 0, 100, 20));
    QVERIFY(capsule.contains(QPointF(50, 10)));
    // A null rectangle gives an empty path, so there is nothing to fill or clip.
    QVERIFY(ContinuousCorners::path(QRectF(), 10).isEmpty());
}

// Creates the QApplication that widgets need before the first test runs. The moc output is
// included below because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestComponents)
#include "tst_ui_components.moc"
