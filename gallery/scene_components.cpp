// The shared building blocks on their own: rings, the primary button, glass surfaces, a confetti
// burst in flight and every symbol of the icon set.
#include "Gallery.h"
#include "views/components/AdaptiveGlassModifier.h"
#include "views/components/ConfettiHostView.h"
#include "views/components/ConfettiView.h"
#include "views/components/GradientButtonStyle.h"
#include "views/components/Icons.h"
#include "views/components/ProgressRing.h"
#include "views/components/ReducedMotion.h"
#include "views/components/Theme.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

/// The card's button text, as the program shows it.
QString doneText()
{
    // Context and source text together are the key into the catalogue. If either differs from what
    // the program uses, translate returns the English "done" even in a translated run.
    return QCoreApplication::translate("OverlayView", "done");
}

// The label has no parent yet; adding it to a page's layout gives it one, and deleting the page
// deletes it. The dimmer colour is derived from the label's current palette, so it follows the
// palette being rendered.
QLabel *caption(const QString &text)
{
    auto *label = new QLabel(text);
    label->setFont(Theme::font(Theme::TextStyle::caption));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Theme::secondary(palette));
    label->setPalette(palette);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The page has no parent, so the caller owns it. Each scene function deletes its page after the
// capture, and the child widgets go with it.
QWidget *window()
{
    auto *widget = new QWidget;
    widget->setAutoFillBackground(true);
    return widget;
}

void rings(GalleryContext &ctx)
{
    QWidget *page = window();
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setHorizontalSpacing(18);
    // Empty, partly filled, exactly full and beyond full: 1.25 shows what the ring does once the
    // goal is exceeded.
    const double fractions[] = {0, 0.3, 1.0, 1.25};
    int column = 0;
    for (double fraction : fractions) {
        // One grid column per fraction, with both sizes above each other and the number below, so
        // that a fraction can be compared across sizes. QString::number writes 1.0 as "1".
        auto *small = new ProgressRing(40, 4, Theme::accent());
        small->setFraction(fraction);
        auto *large = new ProgressRing(46, 5, Theme::accent());
        large->setFraction(fraction);
        grid->addWidget(small, 0, column, Qt::AlignCenter);
        grid->addWidget(large, 1, column, Qt::AlignCenter);
        grid->addWidget(caption(QString::number(fraction)), 2, column);
        ++column;
    }
    ctx.capture(page, QStringLiteral("components-rings"));
    delete page;
}

// Shows four looks of the same style. Resting and icon-less buttons need only be built, but the
// pressed and focused ones need a shown window and are brought into their state after the layout
// is filled.
void buttons(GalleryContext &ctx)
{
    QWidget *page = window();
    page->setFixedWidth(300);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    auto *normal = new QPushButton(doneText() + QStringLiteral("  +10"));
    normal->setIcon(Icons::icon(QStringLiteral("checkmark"), Qt::white));
    GradientButtonStyle::apply(normal);
    auto *pressed = new QPushButton(doneText() + QStringLiteral("  +10"));
    pressed->setIcon(Icons::icon(QStringLiteral("checkmark"), Qt::white));
    GradientButtonStyle::apply(pressed);
    auto *plain = new QPushButton(doneText() + QStringLiteral("  "));
    GradientButtonStyle::apply(plain);
    column->addWidget(normal);
    column->addWidget(caption(QStringLiteral("resting")));
    column->addWidget(pressed);
    column->addWidget(caption(QStringLiteral("pressed")));
    auto *focused = new QPushButton(doneText() + QStringLiteral("  +10"));
    focused->setIcon(Icons::icon(QStringLiteral("checkmark"), Qt::white));
    GradientButtonStyle::apply(focused);
    column->addWidget(plain);
    column->addWidget(caption(QStringLiteral("without an icon")));
    column->addWidget(focused);
    column->addWidget(caption(QStringLiteral("with the keyboard focus")));
    // The window's first focus, as the keyboard user meets it.
    focused->setFocus(Qt::TabFocusReason);
    // The press below needs the final layout: before the page is shown, the button's rectangle and
    // its position on the screen are not yet those of the picture.
    page->show();
    GalleryContext::wait(200);
    const QPointF middle = QRectF(pressed->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, middle, pressed->mapToGlobal(middle),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers the press directly and returns once it is handled, without moving the
    // real pointer. No release follows, so the button stays down for the capture and no click is
    // triggered.
    QApplication::sendEvent(pressed, &press);
    ctx.capture(page, QStringLiteral("components-button"));
    delete page;
}

/// A busy backdrop standing for whatever lies under a floating window.
class Backdrop : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QLinearGradient sky(0, 0, width(), height());
        sky.setColorAt(0, QColor(58, 110, 165));
        sky.setColorAt(1, QColor(214, 137, 76));
        painter.fillRect(rect(), sky);
        // Partly transparent, so the gradient stays visible through the stripes.
        painter.setPen(QPen(QColor(255, 255, 255, 90), 3));
        // Each line rises at 45 degrees from the bottom edge to the top. Starting at -height fills
        // the upper left corner: at a height of 100 the first line runs from (-100, 100) to (0,
        // 0). Starting at 0 would leave that triangle bare.
        for (int x = -height(); x < width(); x += 22) {
            painter.drawLine(x, height(), x + height(), 0);
        }
    }
};

// Builds one glass surface with an icon and a text. It is returned without a parent and must be
// added to a layout, which then ties its lifetime to the page. Passing std::nullopt as the tint
// leaves the glass untinted.
QWidget *glassCard(qreal radius, GlassContext context, std::optional<QColor> tint,
                   const QString &text)
{
    // The third argument is derived from the context, so a card cannot be given a combination of
    // the two that contradicts itself.
    auto *glass =
        new AdaptiveGlassModifier(radius, context, context == GlassContext::behindWindow, tint);
    auto *row = new QHBoxLayout(glass);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(8);
    auto *icon = new QLabel;
    // The device pixel ratio goes along with the size so that the icon can be drawn with the
    // pixels the screen has: 16 units cover 32 pixels at twice the scale.
    icon->setPixmap(Icons::pixmap(QStringLiteral("hourglass"), 16,
                                  Theme::secondary(glass->palette()), glass->devicePixelRatioF()));
    auto *label = new QLabel(text);
    label->setFont(Theme::font(Theme::TextStyle::callout));
    row->addWidget(icon);
    row->addWidget(label, 1);
    glass->setMinimumWidth(240);
    return glass;
}

void glass(GalleryContext &ctx)
{
    QWidget *page = window();
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    column->addWidget(caption(QStringLiteral("in a window")));
    // Texts the program itself shows are looked up under their own contexts, so their translated
    // lengths are seen here; the gallery's own labels are plain literals and stay English.
    column->addWidget(
        glassCard(14, GlassContext::inWindow, std::nullopt,
                  QCoreApplication::translate("MenuContentPresenter", "Waiting for an agent…")));
    column->addWidget(glassCard(14, GlassContext::inWindow, Theme::accent(),
                                QStringLiteral("Tinted with the accent")));
    // The backdrop is a widget with its own layout, so the cards become its children and are
    // painted over the stripes. It joins the page, and its ownership, only when it is added to the
    // outer column below.
    auto *behind = new Backdrop;
    auto *floating = new QVBoxLayout(behind);
    floating->setContentsMargins(18, 18, 18, 18);
    floating->setSpacing(12);
    floating->addWidget(glassCard(20, GlassContext::behindWindow, std::nullopt,
                                  QCoreApplication::translate("OverlayView", "Time to move!")));
    floating->addWidget(glassCard(20, GlassContext::behindWindow, Theme::success(),
                                  QStringLiteral("Tinted green")));
    column->addWidget(caption(QStringLiteral("behind a window, over a busy desktop")));
    column->addWidget(behind);
    ctx.capture(page, QStringLiteral("components-glass"));
    delete page;
}

void confetti(GalleryContext &ctx)
{
    ReducedMotion reducedMotion{ReducedMotion::Readers{}};
    QWidget *page = window();
    page->setFixedSize(320, 360);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    auto *button = new QPushButton(doneText() + QStringLiteral("  +10"));
    GradientButtonStyle::apply(button);
    column->addStretch(1);
    column->addWidget(button);
    // A child of the page but not part of its layout, so it takes no room from the button and can
    // lie over it.
    auto *view = new ConfettiView(0, reducedMotion, page);
    // The picture is taken at a fixed moment of a fixed burst.
    qint64 now = 0;
    // The lambda holds a reference to the local clock, so the view must not outlive this function;
    // deleting the page at the end ensures that. Time advances only where the code assigns it.
    view->host()->setTimeSource([&now] { return now; });
    // A fixed seed makes the random choices repeat, so that two runs can give the same picture.
    view->host()->setSeed(7);
    page->show();
    GalleryContext::wait(100);
    // The trigger changes from the initial 0 to 1 at time 0 and to 2 at time 80. The picture at
    // 650 therefore lies 650 after the first and 570 after the second.
    view->setTrigger(1, ConfettiIntensity::celebration);
    now = 80;
    view->setTrigger(2, ConfettiIntensity::celebration);
    now = 650;
    // Moving the clock alone does not tell the widget to repaint; update() schedules the drawing
    // at the new time.
    view->host()->update();
    ctx.capture(page, QStringLiteral("components-confetti"), 50);
    delete page;
}

void iconSheet(GalleryContext &ctx)
{
    QWidget *page = window();
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(16, 12, 16, 12);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(4);
    const QStringList symbols = Icons::symbolNames();
    const QColor ink = page->palette().color(QPalette::WindowText);
    // Half the symbols, rounded up, so an odd one goes to the left block: 41 symbols give 21 and
    // 20. With no symbols this is 0, but the loop that divides by it then never runs.
    const int perColumn = (int(symbols.size()) + 1) / 2;
    for (int i = 0; i < symbols.size(); ++i) {
        const int row = i % perColumn;
        // A block spans six grid columns: three sizes, the gradient version, the name and a gap.
        // With 21 per block, symbol 25 lands in row 4 from column 6 on.
        const int base = (i / perColumn) * 6;
        int column = base;
        for (int size : {16, 22, 32}) {
            auto *icon = new QLabel;
            icon->setPixmap(Icons::pixmap(symbols[i], size, ink, page->devicePixelRatioF()));
            // Equal boxes for all three sizes keep the rows level and the symbols centred below
            // each other; 34 leaves a margin around the largest, 32.
            icon->setFixedSize(34, 34);
            icon->setAlignment(Qt::AlignCenter);
            grid->addWidget(icon, row, column++);
        }
        auto *accent = new QLabel;
        accent->setPixmap(Icons::gradientPixmap(symbols[i], 22, page->devicePixelRatioF()));
        accent->setFixedSize(30, 34);
        accent->setAlignment(Qt::AlignCenter);
        grid->addWidget(accent, row, column++);
        auto *name = new QLabel(symbols[i]);
        name->setFont(Theme::font(Theme::TextStyle::caption));
        grid->addWidget(name, row, column++);
        // Five widgets have been placed by now, so column is base + 5, the empty sixth one. Its
        // minimum width separates the two blocks; a further widget per symbol would also need a
        // larger block width above.
        grid->setColumnMinimumWidth(column, 18);
    }
    ctx.capture(page, QStringLiteral("components-icons"));
    delete page;
}

// One scene for the whole area, so "--only components" renders all five sheets in this order with
// one context. main closes leftover windows only after the body returns, so each function has to
// remove its own page before the next one draws.
const GalleryScene scene("components", [](GalleryContext &ctx) {
    rings(ctx);
    buttons(ctx);
    glass(ctx);
    confetti(ctx);
    iconSheet(ctx);
});

} // namespace
