/*
 * Feeds hand-built states to StatusIcon::choose and checks what comes back, then passes the chosen
 * icons to StatusIconRenderer and reads the resulting images pixel by pixel. pushUps() and
 * stateWith() build the input, so no store or running engine is involved. The choice is checked
 * through a table of rows, while the drawing checks compare renderings with one another or with
 * thresholds, not with stored pictures.
 */
#include "app/StatusIcon.h"
#include "app/StatusIconRenderer.h"

#include <QGuiApplication>
#include <QTest>
#include <cmath>

// The tray icon as a pure function of the phase, the pending activity and the state; the ring of
// today's progress around the activity and the tooltip that spells the count out.

using Phase = TriggerEngine::Phase;
using Kind = StatusIcon::Kind;

namespace {

// The fixed activity behind the expected texts: id "A", 10 per alert, a goal of 40. Changing the
// goal breaks the "/40" titles as well as the half and full rings drawn from 20 and 40.
Exercise pushUps()
{
    return Exercise{"A", "Push-ups", Exercise::Kind::reps, 10, 40, true, std::nullopt};
}

// Without a value for completed, the progress holds no entry at all for the activity, which is a
// different input from an entry of 0. Both have to read as nothing done.
AppState stateWith(bool enabled, std::optional<qint64> completed)
{
    AppState state;
    state.exercises = {pushUps()};
    state.settings.globalEnabled = enabled;
    if (completed) {
        // The key has to be the id given in pushUps(), otherwise the count belongs to no activity
        // and the titles would show 0.
        state.progress.completed.insert("A", *completed);
    }
    return state;
}

} // namespace

// QtTest runs the private slots in their declared order; a slot ending in _data is not a test
// itself but supplies the rows for its namesake. Q_OBJECT inside a .cpp is why the .moc is
// included at the end.
class StatusIconTest : public QObject
{
    Q_OBJECT

private slots:
    void choice_data();
    void choice();
    void pendingKeepsTheGoalCapturedWithTheNudge();
    void progressRingLeavesTheGlyphUncovered_data();
    void progressRingLeavesTheGlyphUncovered();
    void statesDifferAtSixteenPixelsOnLightAndDarkPanels();
    void pulseOpacityFadesTheWholeImage();
};

void StatusIconTest::choice_data()
{
    QTest::addColumn<Phase>("phase");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("hasPending");
    QTest::addColumn<std::optional<qint64>>("completed");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<bool>("pulsing");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("toolTip");

    // A typed empty optional, because QtTest checks the type of a streamed value against its
    // column and a bare std::nullopt would not match.
    const std::optional<qint64> none;
    QTest::newRow("idle") << Phase::idle << true << false << none << Kind::idle << "MenuBarIcon"
                          << false << ""
                          << "Brisklet";
    QTest::newRow("idle, switched off")
        << Phase::idle << false << false << none << Kind::disabled << "pause.circle" << false << ""
        << "Brisklet is disabled";
    QTest::newRow("pending 3 of 40")
        << Phase::pending << true << true << std::optional<qint64>(3) << Kind::pending
        << "figure.strengthtraining.traditional" << true << " 3/40"
        << "Push-ups 3/40";
    QTest::newRow("pending, nothing done yet")
        << Phase::pending << true << true << none << Kind::pending
        << "figure.strengthtraining.traditional" << true << " 0/40"
        << "Push-ups 0/40";
    // The count is not cut off at the goal: 50 of 40 is spelled out as it is, although the ring
    // stops at full.
    QTest::newRow("pending above the goal")
        << Phase::pending << true << true << std::optional<qint64>(50) << Kind::pending
        << "figure.strengthtraining.traditional" << true << " 50/40"
        << "Push-ups 50/40";
    QTest::newRow("pending without an activity")
        << Phase::pending << true << false << none << Kind::pending
        << "figure.strengthtraining.traditional" << true << ""
        << "Brisklet";
    // Snoozed wins over the switch being off. With the same switch, the idle row above gives the
    // disabled icon instead.
    QTest::newRow("snoozed, switched off")
        << Phase::snoozed << false << false << none << Kind::snoozed << "moon.zzz" << false << ""
        << "Brisklet \u2014 Snoozed";
    QTest::newRow("done for the day") << Phase::autoOff << true << false << none << Kind::done
                                      << "checkmark.circle.fill" << false << ""
                                      << "Brisklet \u2014 Daily goals reached";
}

void StatusIconTest::choice()
{
    QFETCH(Phase, phase);
    QFETCH(bool, enabled);
    QFETCH(bool, hasPending);
    QFETCH(std::optional<qint64>, completed);

    const StatusIcon icon =
        StatusIcon::choose(phase, hasPending ? std::optional<Exercise>(pushUps()) : std::nullopt,
                           stateWith(enabled, completed));
    // QTEST compares with the named column of the current row, so these expectations need no
    // QFETCH.
    QTEST(icon.kind, "kind");
    QTEST(icon.symbolName, "symbol");
    QTEST(icon.pulsing, "pulsing");
    QTEST(icon.title(), "title");
    QTEST(icon.toolTip(), "toolTip");
}

void StatusIconTest::pendingKeepsTheGoalCapturedWithTheNudge()
{
    // The user raised the goal after the nudge went out: the icon shows the nudge's goal.
    AppState state = stateWith(true, 3);
    // Only the state's copy changes. The exercise passed to choose() comes fresh from pushUps()
    // and still has 40, so a title of " 3/100" would mean the goal was read from the state.
    state.exercises[0].dailyGoal = 100;
    const StatusIcon icon = StatusIcon::choose(Phase::pending, pushUps(), state);
    QCOMPARE(icon.title(), QStringLiteral(" 3/40"));
}

void StatusIconTest::progressRingLeavesTheGlyphUncovered_data()
{
    QTest::addColumn<int>("size");
    for (int size : {16, 22, 24, 32}) {
        QTest::addRow("%d px", size) << size;
    }
}

void StatusIconTest::progressRingLeavesTheGlyphUncovered()
{
    QFETCH(int, size);
    const auto render = [size](qint64 completed) {
        return StatusIconRenderer::render(
            StatusIcon::choose(Phase::pending, pushUps(), stateWith(true, completed)), size,
            Qt::black);
    };
    const QImage none = render(0);
    const QImage half = render(20);
    const QImage full = render(40);
    const QRect glyph = StatusIconRenderer::glyphRect(
                            StatusIcon::choose(Phase::pending, pushUps(), stateWith(true, 0)), size)
                            .toAlignedRect();
    // Keeps the glyph from making room for the ring by shrinking away: at 16 px it must be at
    // least 8 px wide.
    QVERIFY(glyph.width() >= size / 2);

    // The count never lands on the glyph: inside the ring the three are the same picture, and
    // that picture is the activity's symbol, not an empty one.
    const qreal inner = size / 2.0 - StatusIconRenderer::ringWidth(size) - 1.0;
    int drawn = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Distances are taken from pixel centres, hence the 0.5. At 16 px the centre is (8,
            // 8), and pixel (0, 0) lies about 10.6 away, so it is skipped.
            if (std::hypot(x + 0.5 - size / 2.0, y + 0.5 - size / 2.0) > inner) {
                continue;
            }
            QCOMPARE(half.pixel(x, y), none.pixel(x, y));
            QCOMPARE(full.pixel(x, y), none.pixel(x, y));
            drawn += qAlpha(none.pixel(x, y)) > 128 ? 1 : 0;
        }
    }
    // Three blank images would pass the comparison above, so a share of the glyph must be solid:
    // for an 8 by 8 glyph, more than 8 pixels.
    QVERIFY(drawn > glyph.width() * glyph.height() / 8);

    // Around it, the ring fills clockwise from the top with today's share of the goal.
    const auto accented = [](const QImage &image, QPointF at) {
        const QColor pixel = image.pixelColor(at.toPoint());
        // Strong red with limited green tells the accent from the black foreground, which fails on
        // red, and from a faint track, which fails on alpha.
        return pixel.alpha() > 128 && pixel.red() > 200 && pixel.green() < 150;
    };
    // On the ring's middle line, at three and at nine o'clock.
    const qreal middle = StatusIconRenderer::ringWidth(size) / 2;
    // Rounding down keeps the point inside the image. With a ring 2 px wide at 16 px, middle is 1
    // and the two points are x = 15 and x = 1.
    const QPointF right(std::floor(size - middle), size / 2);
    const QPointF left(std::floor(middle), size / 2);
    QVERIFY(!accented(none, right));
    QVERIFY(!accented(none, left));
    // 20 of 40 covers the way from twelve to six o'clock, passing three but not nine. A ring
    // running the other way would fail both checks.
    QVERIFY(accented(half, right));
    QVERIFY(!accented(half, left));
    QVERIFY(accented(full, right));
    QVERIFY(accented(full, left));
    // Above the goal the ring is simply full.
    QCOMPARE(render(50), full);
}

void StatusIconTest::statesDifferAtSixteenPixelsOnLightAndDarkPanels()
{
    const QList<StatusIcon> icons{
        StatusIcon::choose(Phase::idle, std::nullopt, stateWith(true, 0)),
        StatusIcon::choose(Phase::idle, std::nullopt, stateWith(false, 0)),
        StatusIcon::choose(Phase::pending, pushUps(), stateWith(true, 3)),
        StatusIcon::choose(Phase::snoozed, std::nullopt, stateWith(true, 0)),
        StatusIcon::choose(Phase::autoOff, std::nullopt, stateWith(true, 0))};
    for (const QColor foreground : {QColor(Qt::black), QColor(Qt::white)}) {
        // Started afresh for each foreground, so states are compared within one colour. A
        // difference between black and white renderings would prove nothing here.
        QList<QImage> images;
        for (const StatusIcon &icon : icons) {
            const QImage image = StatusIconRenderer::render(icon, 16, foreground);
            QCOMPARE(image.size(), QSize(16, 16));
            // Something is drawn, and not a filled square.
            int opaque = 0;
            for (int y = 0; y < 16; ++y) {
                for (int x = 0; x < 16; ++x) {
                    opaque += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
                }
            }
            QVERIFY2(opaque > 12 && opaque < 16 * 16, qPrintable(icon.symbolName));
            // Comparing with all earlier images covers each pair once, ten pairs for the five
            // states.
            for (const QImage &earlier : std::as_const(images)) {
                QVERIFY2(earlier != image, qPrintable(icon.symbolName));
            }
            images << image;
        }
    }
}

void StatusIconTest::pulseOpacityFadesTheWholeImage()
{
    const StatusIcon icon = StatusIcon::choose(Phase::pending, pushUps(), stateWith(true, 3));
    const QImage full = StatusIconRenderer::render(icon, 22, Qt::black, 1.0);
    const QImage faded = StatusIconRenderer::render(icon, 22, Qt::black, 0.35);
    // The strongest alpha is compared, since a part left out of the fading would keep its high
    // value and show up here.
    int maxFull = 0;
    int maxFaded = 0;
    for (int y = 0; y < 22; ++y) {
        for (int x = 0; x < 22; ++x) {
            maxFull = std::max(maxFull, qAlpha(full.pixel(x, y)));
            maxFaded = std::max(maxFaded, qAlpha(faded.pixel(x, y)));
        }
    }
    QCOMPARE(maxFull, 255);
    // 0.35 of 255 is 89.25; the tolerance of 2 leaves room for rounding while drawing.
    QVERIFY(qAbs(maxFaded - 89) <= 2);
}

QTEST_MAIN(StatusIconTest)
#include "tst_ui_statusicon.moc"
