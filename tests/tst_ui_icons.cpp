/*
 * Renders each listed symbol through Icons and judges the result by its pixels instead of
 * comparing it with stored pictures. A data function turns one shared list of names into test
 * rows, and a small helper measures how much of an image is drawn and in which colour. The
 * remaining tests cover names without a drawing, the gradient variant, and whether the names Icons
 * reports match the mapping file in the source tree.
 */
#include "views/components/Icons.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTest>

// The symbol set: every name the interface uses has a drawing that renders at menu size, in the
// colour asked for, sharp at double density; the mapping file and the folder agree.

namespace {

// A name added here gets a rendering row of its own and must also be listed in icons.map, or
// mapMatchesFolder fails.
const QStringList interfaceSymbols{
    QStringLiteral("figure.strengthtraining.traditional"),
    QStringLiteral("moon.zzz"),
    QStringLiteral("flame.fill"),
    QStringLiteral("pause.circle"),
    QStringLiteral("checkmark.circle.fill"),
    QStringLiteral("hourglass"),
    QStringLiteral("gearshape"),
    QStringLiteral("chart.bar"),
    QStringLiteral("ellipsis.circle"),
    QStringLiteral("checkmark"),
    QStringLiteral("figure.run"),
    QStringLiteral("link"),
    QStringLiteral("exclamationmark.triangle"),
    QStringLiteral("exclamationmark.triangle.fill"),
    QStringLiteral("plus"),
    QStringLiteral("minus"),
    QStringLiteral("trash"),
    QStringLiteral("arrow.up"),
    QStringLiteral("arrow.down"),
    QStringLiteral("bolt"),
    QStringLiteral("sparkles"),
    QStringLiteral("bell"),
    QStringLiteral("person"),
    QStringLiteral("terminal"),
    QStringLiteral("trophy.fill"),
    QStringLiteral("list.bullet"),
    QStringLiteral("clock.arrow.circlepath"),
    QStringLiteral("checkmark.seal.fill"),
    QStringLiteral("circle.dashed"),
    QStringLiteral("MenuBarIcon"),
};

/// Share of the pixels that are drawn, and whether every drawn pixel has the colour's hue.
struct Coverage
{
    // A fraction from 0 to 1. A pixel with any alpha at all counts in full, so faint edge pixels
    // weigh as much as solid ones.
    double drawn = 0;
    // Starts true and is only ever cleared, so a blank image passes too; the lower bound on
    // `drawn` in the caller rules that out.
    bool onlyColor = true;
};

// A null image has 0 by 0 pixels, which makes the share NaN, and that fails the comparisons the
// callers make.
Coverage coverage(const QImage &image, const QColor &color)
{
    Coverage result;
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() == 0) {
                continue;
            }
            ++drawn;
            // Nearly transparent pixels are left out because their colour is imprecise: stored
            // premultiplied at alpha 2, a channel can only come back as zero, about half or full.
            if (pixel.alpha() > 128 && (std::abs(pixel.red() - color.red()) > 8 ||
                                        std::abs(pixel.green() - color.green()) > 8 ||
                                        std::abs(pixel.blue() - color.blue()) > 8)) {
                result.onlyColor = false;
            }
        }
    }
    // Without the cast this would be an integer division, giving 0 for a partly drawn image.
    result.drawn = double(drawn) / (image.width() * image.height());
    return result;
}

} // namespace

class TestIcons : public QObject
{
    Q_OBJECT

private slots:
    void everySymbolRenders_data();
    void everySymbolRenders();
    void unknownSymbol();
    void gradient();
    void mapMatchesFolder();
};

void TestIcons::everySymbolRenders_data()
{
    QTest::addColumn<QString>("symbol");
    for (const QString &symbol : interfaceSymbols) {
        QTest::newRow(qPrintable(symbol)) << symbol;
    }
}

void TestIcons::everySymbolRenders()
{
    QFETCH(QString, symbol);
    QVERIFY(Icons::has(symbol));
    // The third colour has three clearly different channels, so swapped red and blue (250 and 79)
    // would exceed the tolerance of 8.
    for (const QColor &color : {QColor(Qt::black), QColor(Qt::white), QColor(250, 92, 79)}) {
        const QPixmap pixmap = Icons::pixmap(symbol, 16, color);
        QCOMPARE(pixmap.size(), QSize(16, 16));
        // 16 by 16 makes 256 pixels, so the bounds below accept 21 to 230 touched pixels.
        const Coverage drawn = coverage(pixmap.toImage(), color);
        // Something a person can see at 16 px, and not a filled square.
        QVERIFY2(drawn.drawn > 0.08 && drawn.drawn < 0.9, qPrintable(QString::number(drawn.drawn)));
        QVERIFY(drawn.onlyColor);
    }
    // At double density the pixmap has twice the pixels and the same logical size.
    const QPixmap sharp = Icons::pixmap(symbol, 16, Qt::black, 2.0);
    // QPixmap::size() counts device pixels; the ratio checked next is what keeps the logical size
    // at 16.
    QCOMPARE(sharp.size(), QSize(32, 32));
    QCOMPARE(sharp.devicePixelRatio(), 2.0);
    const QIcon icon = Icons::icon(symbol, Qt::black);
    QVERIFY(!icon.isNull());
    const QPixmap fromIcon = icon.pixmap(QSize(22, 22), 2.0);
    QCOMPARE(fromIcon.size(), QSize(44, 44));
    QVERIFY(coverage(fromIcon.toImage(), Qt::black).drawn > 0.05);
    // The disabled look is the same drawing, faded.
    const QImage disabled = icon.pixmap(QSize(16, 16), QIcon::Disabled).toImage();
    // The highest alpha found must be above 0, so something is drawn, and below 160, so even the
    // most solid pixel is translucent.
    int strongest = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            strongest = std::max(strongest, disabled.pixelColor(x, y).alpha());
        }
    }
    QVERIFY(strongest > 0 && strongest < 160);
}

void TestIcons::unknownSymbol()
{
    QVERIFY(!Icons::has(QStringLiteral("no.such.symbol")));
    QVERIFY(!Icons::has(QString()));
    // Names are keys, not paths: joined to an icons folder, this one could lead back to a real
    // drawing.
    QVERIFY(!Icons::has(QStringLiteral("../icons/checkmark")));
    QVERIFY(Icons::pixmap(QStringLiteral("no.such.symbol"), 16, Qt::black).isNull());
    QVERIFY(Icons::icon(QStringLiteral("no.such.symbol"), Qt::black).isNull());
    // The name is known here, so only the size of 0 can make the result null.
    QVERIFY(Icons::pixmap(QStringLiteral("checkmark"), 0, Qt::black).isNull());
}

void TestIcons::gradient()
{
    // Orange at the top-left of the square, raspberry towards the bottom-right.
    const QImage image =
        Icons::gradientPixmap(QStringLiteral("figure.strengthtraining.traditional"), 32).toImage();
    QColor first;
    QColor last;
    // Goes row by row, with i % 32 as column and i / 32 as row: i = 70 is column 6 of row 2. The
    // first and last opaque pixels are therefore the topmost and bottommost ones.
    for (int i = 0; i < 32 * 32; ++i) {
        const QColor pixel = image.pixelColor(i % 32, i / 32);
        if (pixel.alpha() == 255) {
            if (!first.isValid()) {
                first = pixel;
            }
            last = pixel;
        }
    }
    QVERIFY(first.isValid());
    QVERIFY2(first.green() > last.green() && last.blue() > first.blue(),
             qPrintable(first.name() + QLatin1Char(' ') + last.name()));
}

void TestIcons::mapMatchesFolder()
{
    // Every mapped symbol is shipped, and every shipped drawing is mapped.
    QFile map(QStringLiteral(BRISKLET_SOURCE_DIR "/resources/icons/icons.map"));
    QVERIFY(map.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList mapped;
    // Accepts "trash outline/trash" or "trash ours", but not "trash Outline/trash" or a line with
    // a third word.
    const QRegularExpression line(QStringLiteral("^(\\S+)\\s+(ours|(outline|filled)/[a-z0-9-]+)$"));
    for (const QString &raw : QString::fromUtf8(map.readAll()).split(QLatin1Char('\n'))) {
        // Only a # in the first column marks a comment; an indented one goes on to the pattern.
        if (raw.trimmed().isEmpty() || raw.startsWith(QLatin1Char('#'))) {
            continue;
        }
        const QRegularExpressionMatch match = line.match(raw.trimmed());
        QVERIFY2(match.hasMatch(), qPrintable(raw));
        mapped << match.captured(1);
    }
    // The lists are compared element by element, so symbolNames() has to return its names in this
    // same sorted order.
    mapped.sort();
    QCOMPARE(Icons::symbolNames(), mapped);
    for (const QString &symbol : interfaceSymbols) {
        QVERIFY2(mapped.contains(symbol), qPrintable(symbol));
    }
    QVERIFY(QFile::exists(QStringLiteral(":/icons/LICENSE.tabler-icons")));
}

QTEST_MAIN(TestIcons)
#include "tst_ui_icons.moc"
