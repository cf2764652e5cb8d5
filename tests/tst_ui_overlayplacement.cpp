/*
 * Table tests for the functions that choose the overlay card's screen, put it near that screen's
 * top-right corner and bring a moved window back inside an area. Each `_data` slot fills rows of
 * inputs with one expected result, and the slot of the same name runs once per row, fetches the
 * values by column name and compares. The inputs are plain rectangles, points and sizes, so
 * negative coordinates, gaps between screens and an empty screen list can be tried without any
 * display.
 */
#include "app/OverlayPlacement.h"

#include <QTest>

// Where the card goes, as pure functions of the screens and the card's size.

class OverlayPlacementTest : public QObject
{
    Q_OBJECT

private slots:
    void topLeft_data();
    void topLeft();
    void keptInside_data();
    void keptInside();
    void screenIndex_data();
    void screenIndex();
};

void OverlayPlacementTest::topLeft_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QSize>("card");
    QTest::addColumn<QPoint>("expected");
    // 1920 wide, a 32-point top panel: right edge at 1920 - 368 - 4, top at 32 + 4.
    QTest::newRow("below a top panel")
        << QRect(0, 32, 1920, 1048) << QSize(368, 230) << QPoint(1548, 36);
    QTest::newRow("second screen to the right")
        << QRect(1920, 0, 1280, 1024) << QSize(368, 230) << QPoint(1920 + 1280 - 372, 4);
    QTest::newRow("screen to the left, negative coordinates")
        << QRect(-1280, 0, 1280, 800) << QSize(368, 180) << QPoint(-372, 4);
    QTest::newRow("odd sizes") << QRect(0, 27, 1366, 741) << QSize(368, 201) << QPoint(994, 31);
    // Right alignment alone would give x = 300 - 368 - 4 = -72. The left edge takes priority over
    // the right one, so x becomes 0, while y keeps its 4-point gap.
    QTest::newRow("narrower than the card keeps its left edge on screen")
        << QRect(0, 0, 300, 400) << QSize(368, 230) << QPoint(0, 4);
    // The gap is given up when the height does not fit: y is the area's own top, 10, and not 10 +
    // 4. The width still fits, so x stays 800 - 372 = 428.
    QTest::newRow("lower than the card keeps its top on screen")
        << QRect(0, 10, 800, 100) << QSize(368, 230) << QPoint(428, 10);
}

void OverlayPlacementTest::topLeft()
{
    QFETCH(QRect, available);
    QFETCH(QSize, card);
    QFETCH(QPoint, expected);
    QCOMPARE(OverlayPlacement::topLeft(available, card), expected);
}

void OverlayPlacementTest::keptInside_data()
{
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QPoint>("expected");
    // The card's window: 368 x 214 with the visible card 24 px inside it, on a 1280 x 800
    // screen with a 30 px panel at the top.
    const QSize size(368, 214);
    QTest::newRow("inside: left where it is") << QRect(QPoint(500, 300), size) << QPoint(500, 300);
    // The window starts at (932, 10), so it runs to x = 1300 and begins above the panel's lower
    // edge. The card inside it spans x 956 to 1276 and starts at y = 34, which fits, so nothing
    // moves.
    QTest::newRow("margin off the screen, card inside: left where it is")
        << QRect(QPoint(1280 - 368 + 20, 30 - 20), size) << QPoint(1280 - 368 + 20, 10);
    // The largest x allowed is 936: the card then starts at 960 and its 320 px end exactly at
    // 1280.
    QTest::newRow("past the right edge")
        << QRect(QPoint(1200, 300), size) << QPoint(1280 - 368 + 24, 300);
    QTest::newRow("under the top panel") << QRect(QPoint(500, 0), size) << QPoint(500, 30 - 24);
    // Each axis is corrected on its own: x goes from -300 to -24 and y from 790 to 610, which puts
    // the card's bottom at 800.
    QTest::newRow("past the bottom-left corner")
        << QRect(QPoint(-300, 790), size) << QPoint(-24, 800 - 214 + 24);
    QTest::newRow("on no screen at all")
        << QRect(QPoint(5000, -5000), size) << QPoint(1280 - 368 + 24, 30 - 24);
}

// Every row is also run against a 200 x 100 area that the 320 x 166 card cannot fit. The result
// there is the same wherever the window was.
void OverlayPlacementTest::keptInside()
{
    QFETCH(QRect, window);
    QFETCH(QPoint, expected);
    // Relative to the window, not the screen: 24 + 320 + 24 = 368 and 24 + 166 + 24 = 214, the
    // window size used in the rows.
    const QRect visible(24, 24, 320, 166);
    QCOMPARE(OverlayPlacement::keptInside(window, visible, QRect(0, 30, 1280, 770)), expected);
    // A card larger than the area keeps its top-left corner inside.
    QCOMPARE(OverlayPlacement::keptInside(window, visible, QRect(0, 30, 200, 100)),
             QPoint(-24, 30 - 24));
}

void OverlayPlacementTest::screenIndex_data()
{
    using Point = std::optional<QPoint>;
    using Rect = std::optional<QRect>;
    const QList<QRect> two{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<Point>("pointer");
    QTest::addColumn<Rect>("active");
    // A streamed value must have exactly its column's type, hence the explicit qsizetype(...),
    // Point(...) and Rect(...) in the rows.
    QTest::addColumn<qsizetype>("fallback");
    QTest::addColumn<qsizetype>("expected");
    QTest::newRow("pointer on the second")
        << two << Point(QPoint(2000, 10)) << Rect() << qsizetype(0) << qsizetype(1);
    // The active window and the fallback both point to screen 1, so only the pointer can produce
    // 0.
    QTest::newRow("pointer decides over the active window")
        << two << Point(QPoint(10, 10)) << Rect(QRect(1950, 0, 800, 600)) << qsizetype(1)
        << qsizetype(0);
    // The window covers x 1600 to 2400, 320 px on the first screen and 480 on the second. The
    // larger share decides, not the window's top-left corner.
    QTest::newRow("no pointer: most of the active window")
        << two << Point() << Rect(QRect(1600, 0, 800, 600)) << qsizetype(0) << qsizetype(1);
    QTest::newRow("pointer between screens: the active window")
        << QList<QRect>{QRect(0, 0, 100, 100), QRect(200, 0, 100, 100)} << Point(QPoint(150, 50))
        << Rect(QRect(210, 10, 50, 50)) << qsizetype(0) << qsizetype(1);
    // A fallback of 1 tells using the fallback apart from simply taking the first screen.
    QTest::newRow("nothing known: the primary")
        << two << Point() << Rect() << qsizetype(1) << qsizetype(1);
    QTest::newRow("active window off every screen: the primary")
        << two << Point() << Rect(QRect(5000, 5000, 10, 10)) << qsizetype(1) << qsizetype(1);
    // The fallback 0 is not a valid index into an empty list, so the result is -1, which a caller
    // has to check before indexing.
    QTest::newRow("no screens") << QList<QRect>{} << Point(QPoint(0, 0)) << Rect() << qsizetype(0)
                                << qsizetype(-1);
}

void OverlayPlacementTest::screenIndex()
{
    QFETCH(QList<QRect>, screens);
    QFETCH(std::optional<QPoint>, pointer);
    QFETCH(std::optional<QRect>, active);
    QFETCH(qsizetype, fallback);
    QFETCH(qsizetype, expected);
    QCOMPARE(OverlayPlacement::screenIndex(screens, pointer, active, fallback), expected);
}

QTEST_GUILESS_MAIN(OverlayPlacementTest)
#include "tst_ui_overlayplacement.moc"
