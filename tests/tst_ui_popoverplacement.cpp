/*
 * Table tests for the popover's top-left corner, computed from its size, the tray icon's
 * rectangle, an optional activation point, the pointer and the screens. The rows follow the order
 * in which these are used: a known icon decides first, then the activation point, then the
 * pointer's screen. Within each group, further rows check how the result is kept inside the
 * screen's available area.
 */
#include "app/PopoverPlacement.h"

#include <QTest>

// Where the popover opens, given what the tray reported, the pointer and the screens.

using Screen = PopoverPlacement::Screen;
// The activation column holds this type, and test data columns need a metatype for theirs.
Q_DECLARE_METATYPE(std::optional<QPoint>)

namespace {

constexpr int m = PopoverPlacement::margin;
// Half the width is 161, the number subtracted from a centre x in the rows.
const QSize popover(322, 300);

// A 1920x1080 screen with a 30 px panel at the top, and a second one to its right with the
// panel at the bottom.
const Screen topPanel{QRect(0, 0, 1920, 1080), QRect(0, 30, 1920, 1050)};
// The first rectangle is the whole screen, the second the part panels leave free. Tray icons lie
// in the panel, here at y = 998 where the free part ends at 994, so they are inside the first
// rectangle only.
const Screen bottomPanel{QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 994)};

} // namespace

class PopoverPlacementTest : public QObject
{
    Q_OBJECT

private slots:
    void placement_data();
    void placement();
};

void PopoverPlacementTest::placement_data()
{
    QTest::addColumn<QRect>("icon");
    QTest::addColumn<std::optional<QPoint>>("activation");
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QList<Screen>>("screens");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("topLeft");

    const QList<Screen> both{topPanel, bottomPanel};
    const std::optional<QPoint> none;

    // The centre of pixels 1000 to 1021 is 1010 in whole numbers, so x = 1010 - 161 = 849. The
    // icon ends at 4 + 22 = 26, and the margin follows.
    QTest::newRow("under the icon, centred") << QRect(1000, 4, 22, 22) << none << QPoint(5, 5)
                                             << both << popover << QPoint(1010 - 161, 26 + m);
    QTest::newRow("icon at the right edge: kept inside, off the edge")
        << QRect(1890, 4, 22, 22) << none << QPoint(5, 5) << both << popover
        << QPoint(1920 - m - 322, 26 + m);
    QTest::newRow("icon at the left edge: off the edge")
        << QRect(2, 4, 22, 22) << none << QPoint(5, 5) << both << popover << QPoint(m, 26 + m);
    // 326 - 322 leaves 4 px for both sides. The margin is dropped here, and x is the area's left
    // edge, 0.
    QTest::newRow("screen barely wider than the popover: flush")
        << QRect(2, 4, 22, 22) << none << QPoint(5, 5)
        << QList<Screen>{{QRect(0, 0, 326, 800), QRect(0, 0, 326, 800)}} << popover
        << QPoint(0, 26 + m);
    // Below the icon, 300 px would run past 994, so the popover goes above. The pointer is on the
    // other screen, which shows that the icon picks the screen.
    QTest::newRow("bottom panel: above the icon")
        << QRect(3000, 998, 22, 22) << none << QPoint(5, 5) << both << popover
        << QPoint(3010 - 161, 998 - m - 300);
    QTest::newRow("icon wins over the pointer")
        << QRect(1000, 4, 22, 22) << std::optional<QPoint>(QPoint(100, 100)) << QPoint(5, 5) << both
        << popover << QPoint(849, 26 + m);
    // A nudge or a message row while it is open makes it taller: placed again, it still ends
    // above the icon instead of growing past the screen's bottom edge.
    QTest::newRow("bottom panel, grown while open: still above the icon")
        << QRect(3000, 998, 22, 22) << none << QPoint(5, 5) << both << QSize(322, 460)
        << QPoint(3010 - 161, 998 - m - 460);
    // Centred on x = 1500, but y = 15 lies under the panel and is moved to 30, with no margin
    // added.
    QTest::newRow("no geometry: at the activation point")
        << QRect() << std::optional<QPoint>(QPoint(1500, 15)) << QPoint(1500, 15) << both << popover
        << QPoint(1500 - 161, 30);
    // Opening at y = 1010 would leave the free area, so the popover ends at its bottom: 994 - 300
    // = 694.
    QTest::newRow("no geometry, pointer low on the screen: above it")
        << QRect() << std::optional<QPoint>(QPoint(2500, 1010)) << QPoint(2500, 1010) << both
        << popover << QPoint(2500 - 161, 994 - 300);
    QTest::newRow("nothing known: top-right of the pointer's screen")
        << QRect() << none << QPoint(2100, 500) << both << popover
        << QPoint(1920 + 1280 - m - 322, 0 + m);
    QTest::newRow("nothing known, first screen")
        << QRect() << none << QPoint(10, 900) << both << popover << QPoint(1920 - m - 322, 30 + m);
    // The second screen ends at 1920 + 1280 = 3200 and is the closest to x = 5000.
    QTest::newRow("pointer off every screen: the nearest")
        << QRect() << none << QPoint(5000, 10) << both << popover << QPoint(3200 - m - 322, m);
    // 300 px do not fit in 180, so the top edge wins: y is 20, without the margin.
    QTest::newRow("popover taller than the screen: top edge kept")
        << QRect() << none << QPoint(10, 10)
        << QList<Screen>{{QRect(0, 0, 800, 200), QRect(0, 20, 800, 180)}} << popover
        << QPoint(800 - m - 322, 20);
    // With no area to fit into, the pointer's position is returned as it is, neither centred nor
    // shifted.
    QTest::newRow("no screens: at the pointer")
        << QRect() << none << QPoint(40, 50) << QList<Screen>{} << popover << QPoint(40, 50);
}

void PopoverPlacementTest::placement()
{
    QFETCH(QRect, icon);
    QFETCH(std::optional<QPoint>, activation);
    QFETCH(QPoint, pointer);
    QFETCH(QList<Screen>, screens);
    QFETCH(QSize, size);
    const QPoint topLeft = PopoverPlacement::topLeft(size, icon, activation, pointer, screens);
    // Compares the result with the row's `topLeft` column, so the expected value needs no fetch of
    // its own.
    QTEST(topLeft, "topLeft");
}

QTEST_GUILESS_MAIN(PopoverPlacementTest)
#include "tst_ui_popoverplacement.moc"
