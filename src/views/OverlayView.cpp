/*
 * Shows the floating nudge card and moves it between a hidden and a settled pose. Engine, store
 * and feedback signals decide what the card says and when confetti plays, while the presentation
 * flag drives an animation whose values all pass through setPose(). That one pose number feeds
 * both the graphics effect, which paints the card scaled, shifted and faded, and cardRegion(),
 * which gives the matching shape for the window mask and for listeners. Buttons only call the
 * engine; what they change comes back through signals. The card and its effect must be built
 * before the first setPose() or refresh().
 */
#include "views/OverlayView.h"

#include "engine/FeedbackCenter.h"
#include "engine/SnoozeOption.h"
#include "engine/TriggerEngine.h"
#include "model/Store.h"
#include "views/OverlayPresentation.h"
#include "views/components/AdaptiveGlassModifier.h"
#include "views/components/ConfettiView.h"
#include "views/components/ElidedLabel.h"
#include "views/components/GradientButtonStyle.h"
#include "views/components/Icons.h"
#include "views/components/ProgressRing.h"
#include "views/components/ReducedMotion.h"
#include "views/components/Theme.h"

#include <QEvent>
#include <QGraphicsEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

namespace {

constexpr int headerIconSize = 20;
constexpr int snoozeIconSize = 17;
constexpr QColor shadowColor{0, 0, 0, 64}; // black at 0.25
constexpr int shadowBlur = 24;
constexpr QPoint shadowOffset{0, 8};
// How far the blurred shadow reaches beyond the card; the rest of a Gaussian of this blur is
// too faint to see.
constexpr int shadowReach = 32;

/// One pass of a running-sum box blur over rows (or columns) of an alpha plane; outside is 0.
void boxBlur(std::vector<int> &alpha, int width, int height, int radius, bool horizontal)
{
    // The same code serves rows and columns: `lines` counts the runs to blur, `length` is the size
    // of each run, and at() turns a position in a run into an index in the plane.
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    const int window = 2 * radius + 1;
    std::vector<int> line(length);
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> int & {
            return horizontal ? alpha[size_t(l) * width + i] : alpha[size_t(i) * width + l];
        };
        // The run is copied first because results are written back in place, and the running sum
        // still needs the unblurred values behind the current position.
        for (int i = 0; i < length; ++i) {
            line[i] = at(i);
        }
        // The sum starts with the window centred on position 0, where positions before the run
        // count as 0.
        int sum = 0;
        for (int i = -radius; i <= radius; ++i) {
            sum += (i >= 0 && i < length) ? line[i] : 0;
        }
        // Each step writes the mean, then adds the value entering the window and drops the one
        // leaving it, so the cost does not grow with the radius. With radius 1 the window is 3,
        // and 0 0 9 0 0 becomes 0 3 3 3 0.
        for (int i = 0; i < length; ++i) {
            at(i) = sum / window;
            const int in = i + radius + 1;
            const int out = i - radius;
            sum += (in < length ? line[in] : 0) - (out >= 0 ? line[out] : 0);
        }
    }
}

/// The card's shadow: its rounded shape, blurred, in the shadow colour, `shadowReach` larger on
/// every side than the card.
QImage shadowImage(const QSize &cardSize, qreal devicePixelRatio)
{
    // The margin on all four sides gives the blur room to fade out. A card of 320 by 150 gives 384
    // by 214, which at a device pixel ratio of 1.5 is an image of 576 by 321 pixels.
    const QSize logical = cardSize + QSize(2 * shadowReach, 2 * shadowReach);
    const QSize pixels = (QSizeF(logical) * devicePixelRatio).toSize();
    QImage shape(pixels, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // pixels are read below.
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(devicePixelRatio, devicePixelRatio);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawRoundedRect(QRectF(QPointF(shadowReach, shadowReach), QSizeF(cardSize)),
                                OverlayView::cornerRadius, OverlayView::cornerRadius);
    }
    // Only the alpha of the shape matters: it is blurred as a plane of plain integers, and the
    // colour is put back at the end.
    const int width = pixels.width();
    const int height = pixels.height();
    std::vector<int> alpha(size_t(width) * height);
    for (int y = 0; y < height; ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(shape.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            alpha[size_t(y) * width + x] = qAlpha(row[x]);
        }
    }
    // Three box passes each way come close to a Gaussian of sigma = blur / 2.
    const int radius = std::max(1, int(shadowBlur / 2.0 * devicePixelRatio + 0.5));
    // The radius is in device pixels, so the shadow looks equally soft on each screen: 12 at a
    // ratio of 1, 24 at a ratio of 2.
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(alpha, width, height, radius, true);
        boxBlur(alpha, width, height, radius, false);
    }
    QImage shadow(pixels, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(shadow.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // The blurred coverage scales the colour's own alpha: full coverage gives 255 * 64 /
            // 255 = 64, and half, 128, gives 32. The format holds premultiplied pixels, hence the
            // conversion that follows.
            const int a = alpha[size_t(y) * width + x] * shadowColor.alpha() / 255;
            row[x] =
                qPremultiply(qRgba(shadowColor.red(), shadowColor.green(), shadowColor.blue(), a));
        }
    }
    // With the ratio set, the image is drawn at its logical size, and the effect can compare it to
    // tell whether its cached shadow still fits the screen.
    shadow.setDevicePixelRatio(devicePixelRatio);
    return shadow;
}

QTransform poseTransform(const QRectF &card, qreal pose)
{
    const qreal scale = OverlayView::hiddenScale + (1 - OverlayView::hiddenScale) * pose;
    const qreal offset = OverlayView::hiddenOffset * (1 - pose);
    const QPointF centre = card.center();
    QTransform transform;
    // The call made last acts first on a point: the centre moves to the origin, the scale is
    // applied there, and then the card goes back with the offset added.
    transform.translate(centre.x(), centre.y() + offset);
    transform.scale(scale, scale);
    transform.translate(-centre.x(), -centre.y());
    return transform;
}

// The outline shared by the opaque base and the window region, so that both have the same corners.
QPainterPath cardShape(const QRectF &card)
{
    QPainterPath path;
    path.addRoundedRect(card, OverlayView::cornerRadius, OverlayView::cornerRadius);
    return path;
}

} // namespace

/// Draws the card in its pose: scaled about its centre, moved up and faded by the pose, over its
/// shadow where translucency is blended, over an opaque base of its own shape where it is not.
/// The card's controls stay real widgets; only their picture moves.
class OverlayView::PoseEffect : public QGraphicsEffect
{
public:
    explicit PoseEffect(OverlayView &view) : QGraphicsEffect(&view), m_view(view) {}

    // These bounds hold for both end poses and need no update while the card moves. The shadow
    // sits 8 points low, so at rest it reaches 24 above the card, which leaves room for the upward
    // shift of the hidden pose; below, the 8 points are added.
    QRectF boundingRectFor(const QRectF &rect) const override
    {
        return rect.adjusted(-shadowReach, -shadowReach, shadowReach,
                             shadowReach + shadowOffset.y());
    }

protected:
    void draw(QPainter *painter) override
    {
        QPoint offset;
        // Without padding the pixmap is exactly the card, so its size can be used for the shape,
        // the shadow and the centre of scaling.
        const QPixmap card = sourcePixmap(Qt::LogicalCoordinates, &offset, NoPad);
        if (card.isNull()) {
            return;
        }
        const QRectF rect(offset, card.deviceIndependentSize());
        const qreal pose = m_view.m_pose;
        // The spring may carry the pose past 1. Opacity has to stay between 0 and 1, while the
        // transform takes the unclamped pose so that the overshoot shows as movement.
        const qreal opacity = std::clamp(pose, 0.0, 1.0);
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->setRenderHint(QPainter::Antialiasing);
        // Combined with the painter's existing transform rather than replacing it, which keeps the
        // card at its place in the window.
        painter->setTransform(poseTransform(rect, pose), true);
        if (m_view.m_composited) {
            const qreal ratio = painter->device()->devicePixelRatioF();
            // Blurring is too costly to repeat for each frame. The pose changes only the transform
            // and the opacity, so the shadow is rebuilt only for a new card size or pixel ratio.
            if (m_shadow.isNull() || m_shadowFor != rect.size().toSize() ||
                !qFuzzyCompare(m_shadow.devicePixelRatio(), ratio)) {
                m_shadow = shadowImage(rect.size().toSize(), ratio);
                m_shadowFor = rect.size().toSize();
            }
            painter->setOpacity(opacity);
            // The image begins `shadowReach` outside the card, so it is moved back by that much
            // and then by the offset: for a card at (0, 0) it starts at (-32, -24).
            painter->drawImage(rect.topLeft() + shadowOffset - QPointF(shadowReach, shadowReach),
                               m_shadow);
        } else {
            // Without a compositor, alpha is not blended with what lies behind: the shape is
            // filled opaque, and the content fades in over it.
            painter->fillPath(cardShape(rect), m_view.palette().color(QPalette::Window));
            painter->setOpacity(opacity);
        }
        painter->drawPixmap(rect.topLeft(), card);
        painter->restore();
    }

private:
    OverlayView &m_view;
    // The cached shadow, valid for the size in `m_shadowFor` and the image's own pixel ratio.
    QImage m_shadow;
    QSize m_shadowFor;
};

OverlayView::OverlayView(Store &store, TriggerEngine &engine, FeedbackCenter &feedback,
                         const OverlayPresentation &presentation,
                         const ReducedMotion &reducedMotion, QWidget *parent)
    : QWidget(parent), m_store(store), m_engine(engine), m_feedback(feedback),
      m_presentation(presentation), m_reducedMotion(reducedMotion)
{
    setObjectName(QStringLiteral("OverlayView"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setFixedWidth(outerWidth);
    buildCard();

    // Created after the card, so it is stacked above it, and as the card's sibling it is neither
    // scaled nor faded by the card's effect.
    m_confetti = new ConfettiView(m_feedback.confettiTrigger(), m_reducedMotion, this);

    m_poseAnimation.setStartValue(0.0);
    m_poseAnimation.setEndValue(1.0);
    connect(&m_poseAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setPose(value.toReal()); });

    connect(&m_engine, &TriggerEngine::pendingExerciseChanged, this,
            [this](const std::optional<Exercise> &exercise) {
                // None means the nudge was answered: the card keeps its activity while it goes.
                if (exercise) {
                    setDisplayed(exercise);
                }
            });
    // The store signal updates the progress shown; the activity itself changes only through
    // setDisplayed().
    connect(&m_store, &Store::stateChanged, this, [this] { refresh(); });
    connect(&m_feedback, &FeedbackCenter::confettiTriggerChanged, this, [this](qint64 trigger) {
        m_confetti->setTrigger(trigger, m_feedback.confettiIntensity());
    });
    connect(&m_presentation, &OverlayPresentation::shownChanged, this,
            [this](bool shown) { animatePose(shown); });

    // The first pose is taken directly from the flag, without an animation, since only later
    // changes are signalled.
    setPose(m_presentation.shown() ? 1.0 : 0.0);
    refresh();
}

OverlayView::~OverlayView()
{
    // Stopped before the members are destroyed, so that no further value reaches setPose() during
    // teardown.
    m_poseAnimation.stop();
}

void OverlayView::buildCard()
{
    auto *outer = new QVBoxLayout(this);
    // The padding and the card fill the fixed width exactly: 24 + 320 + 24 = 368.
    outer->setContentsMargins(outerPadding, outerPadding, outerPadding, outerPadding);

    auto *glass = new AdaptiveGlassModifier(cornerRadius, GlassContext::behindWindow, true,
                                            std::nullopt, this);
    m_card = glass;
    m_card->setObjectName(QStringLiteral("OverlayCard"));
    m_card->setFixedWidth(cardWidth);
    outer->addWidget(m_card, 0, Qt::AlignHCenter);

    auto *column = new QVBoxLayout(m_card);
    column->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    m_headerIcon = new QLabel(m_card);
    m_headerIcon->setFixedSize(headerIconSize, headerIconSize);
    header->addWidget(m_headerIcon, 0, Qt::AlignVCenter);
    auto *title = new QLabel(tr("Time to move!"), m_card);
    title->setFont(Theme::font(Theme::TextStyle::headline));
    header->addWidget(title, 0, Qt::AlignVCenter);
    header->addStretch(1);
    m_snoozeButton = new QToolButton(m_card);
    m_snoozeButton->setObjectName(QStringLiteral("OverlaySnooze"));
    m_snoozeButton->setAccessibleName(tr("Snooze"));
    m_snoozeButton->setToolTip(tr("Snooze"));
    m_snoozeButton->setAutoRaise(true);
    m_snoozeButton->setFocusPolicy(Qt::NoFocus);
    // The button has no action of its own; a press opens the menu straight away.
    m_snoozeButton->setPopupMode(QToolButton::InstantPopup);
    m_snoozeButton->setIconSize(QSize(snoozeIconSize, snoozeIconSize));
    m_snoozeButton->setStyleSheet(
        QStringLiteral("QToolButton { border: none; padding: 2px; background: transparent; }"
                       "QToolButton::menu-indicator { image: none; width: 0px; }"));
    auto *menu = new QMenu(m_snoozeButton);
    menu->setObjectName(QStringLiteral("OverlaySnoozeMenu"));
    // `option` is captured by value because each action outlives the loop.
    for (SnoozeOption option : allSnoozeOptions) {
        menu->addAction(snoozeOptionTitle(option), this,
                        [this, option] { m_engine.snooze(option); });
    }
    m_snoozeButton->setMenu(menu);
    header->addWidget(m_snoozeButton, 0, Qt::AlignVCenter);
    column->addLayout(header);

    m_activityRow = new QWidget(m_card);
    auto *row = new QHBoxLayout(m_activityRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    m_nameLabel = new ElidedLabel(m_activityRow);
    m_nameLabel->setObjectName(QStringLiteral("OverlayName"));
    QFont nameFont = Theme::font(Theme::TextStyle::title2);
    nameFont.setBold(true);
    m_nameLabel->setFont(nameFont);
    m_amountLabel = new ElidedLabel(m_activityRow);
    m_amountLabel->setObjectName(QStringLiteral("OverlayAmount"));
    texts->addWidget(m_nameLabel);
    texts->addWidget(m_amountLabel);
    row->addLayout(texts);
    row->addStretch(1);
    auto *ringGroup = new QGridLayout;
    ringGroup->setContentsMargins(0, 0, 0, 0);
    m_ring = new ProgressRing(46, 5, Theme::accent(), m_activityRow);
    // The ring and the counter share one grid cell, which centres the text inside the ring.
    ringGroup->addWidget(m_ring, 0, 0, Qt::AlignCenter);
    m_counterLabel = new QLabel(m_activityRow);
    m_counterLabel->setObjectName(QStringLiteral("OverlayCounter"));
    QFont counterFont = Theme::font(Theme::TextStyle::caption2);
    counterFont.setWeight(QFont::DemiBold);
    m_counterLabel->setFont(counterFont);
    m_counterLabel->setAlignment(Qt::AlignCenter);
    m_counterLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    ringGroup->addWidget(m_counterLabel, 0, 0, Qt::AlignCenter);
    row->addLayout(ringGroup);
    column->addWidget(m_activityRow);

    m_doneButton = new QPushButton(m_card);
    m_doneButton->setObjectName(QStringLiteral("OverlayDone"));
    m_doneButton->setFocusPolicy(Qt::NoFocus);
    GradientButtonStyle::apply(m_doneButton);
    connect(m_doneButton, &QPushButton::clicked, this, [this] { m_engine.validate(); });
    column->addWidget(m_doneButton);

    // The card takes ownership of the effect. Since it is set on the card rather than on the view,
    // it covers the card's child widgets too.
    m_effect = new PoseEffect(*this);
    m_card->setGraphicsEffect(m_effect);
    // Runs last because it touches the icon, the buttons and both secondary labels, which must
    // exist by now.
    refreshIcons();
}

// Renders everything that depends on the palette again. The secondary colour is derived from the
// view's palette and not from the labels' own, so repeated calls do not fade it further.
void OverlayView::refreshIcons()
{
    const qreal ratio = devicePixelRatioF();
    m_headerIcon->setPixmap(Icons::gradientPixmap(
        QStringLiteral("figure.strengthtraining.traditional"), headerIconSize, ratio));
    m_snoozeButton->setIcon(Icons::icon(QStringLiteral("moon.zzz"), Theme::secondary(palette())));
    m_doneButton->setIcon(Icons::icon(QStringLiteral("checkmark"), Qt::white));
    for (QLabel *label : std::initializer_list<QLabel *>{m_amountLabel, m_counterLabel}) {
        QPalette secondary = label->palette();
        secondary.setColor(QPalette::WindowText, Theme::secondary(palette()));
        label->setPalette(secondary);
    }
}

void OverlayView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A nudge that was already pending when the view was constructed sent its signal before
    // anything was connected, so the first show asks the engine directly. Later nudges arrive
    // through the signal.
    if (!m_shownOnce) {
        m_shownOnce = true;
        if (m_engine.pendingExercise()) {
            setDisplayed(m_engine.pendingExercise());
        }
    }
}

void OverlayView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        refreshIcons();
    }
}

void OverlayView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateMask();
}

// Keeps a copy of the activity. Both callers pass an activity that is present, so once one has
// been shown the card does not return to being empty.
void OverlayView::setDisplayed(const std::optional<Exercise> &exercise)
{
    if (exercise == m_displayed) {
        return;
    }
    m_displayed = exercise;
    refresh();
}

// The cast comes before the division to keep the fraction: 3 of 40 gives 0.075, and 50 of 40 gives
// 1.25. A goal of 0 would otherwise divide by zero.
double OverlayView::ringFraction(qint64 completed, qint64 goal)
{
    return goal < 1 ? 0.0 : double(completed) / double(goal);
}

QString OverlayView::counterText(qint64 completed, qint64 goal)
{
    // This one test covers both empty cases: 40 of 40 is reached, and with a goal of 0 a count of
    // 0 already passes.
    if (completed >= goal) {
        return {};
    }
    return QString::number(completed) + QLatin1Char('/') + QString::number(goal);
}

QString OverlayView::doneLabel(const Exercise &exercise)
{
    return tr("done") + QStringLiteral("  ") + exercise.incrementText();
}

// Fills the card from the kept copy of the activity and the store's current count for its id,
// where an id without an entry counts as 0. Until there is an activity, the row and the button are
// hidden and only the header remains.
void OverlayView::refresh()
{
    const bool present = m_displayed.has_value();
    m_activityRow->setVisible(present);
    m_doneButton->setVisible(present);
    if (!present) {
        return;
    }
    const Exercise &exercise = *m_displayed;
    const qint64 completed = m_store.state().progress.completed.value(exercise.id, 0);
    m_nameLabel->setFullText(exercise.name);
    m_amountLabel->setFullText(exercise.amountText());
    m_ring->setFraction(ringFraction(completed, exercise.dailyGoal));
    const QString counter = counterText(completed, exercise.dailyGoal);
    m_counterLabel->setText(counter);
    m_counterLabel->setVisible(!counter.isEmpty());
    m_doneButton->setText(doneLabel(exercise));
}

void OverlayView::animatePose(bool shown)
{
    const qreal target = shown ? 1.0 : 0.0;
    m_poseAnimation.stop();
    // A card that is not on screen (or was just made transparent for a new entrance) takes its
    // hidden pose at once, so that the entrance starts from there.
    const bool offScreen = !window()->isVisible() || window()->windowOpacity() <= 0.0;
    // Reduced motion jumps in both directions. The off-screen test applies only to hiding: an
    // entrance may be requested before the window is visible and should still be animated.
    if (m_reducedMotion.isOn() || (!shown && offScreen)) {
        setPose(target);
        return;
    }
    // Starting from the current pose lets a change of direction continue smoothly: a card sent
    // away at 0.6 leaves from 0.6 instead of jumping to 1 first.
    m_poseAnimation.setStartValue(m_pose);
    m_poseAnimation.setEndValue(target);
    Theme::spring().applyTo(m_poseAnimation);
    m_poseAnimation.start();
}

void OverlayView::holdPose(qreal pose)
{
    // A running animation would overwrite the held pose with its next value. The presentation flag
    // is untouched, so its next change moves the card on from here.
    m_poseAnimation.stop();
    setPose(pose);
}

// The single place where the pose changes. The region and the picture are both derived from it, so
// both are brought up to date here, for each animation value as well as for direct jumps.
void OverlayView::setPose(qreal pose)
{
    m_pose = pose;
    updateMask();
    m_effect->update();
    update();
}

void OverlayView::setComposited(bool composited)
{
    if (composited == m_composited) {
        return;
    }
    m_composited = composited;
    // The mask has to follow at once: it is removed when blending becomes available and set when
    // it ends. The effect repaints because it chooses between shadow and opaque base.
    updateMask();
    m_effect->update();
}

QRegion OverlayView::cardRegion() const
{
    const QWidget *panel = window();
    // The card's geometry is relative to this view, so it is shifted by the view's position in the
    // window. The region is made of whole-pixel points and leaves the shadow out.
    const QRectF card = QRectF(m_card->geometry()).translated(mapTo(panel, QPoint(0, 0)));
    return QRegion(poseTransform(card, m_pose).map(cardShape(card)).toFillPolygon().toPolygon());
}

void OverlayView::updateMask()
{
    QWidget *panel = window();
    if (m_composited) {
        // This runs for each frame of an animation, so the mask is cleared only if there is one.
        if (!panel->mask().isEmpty()) {
            panel->clearMask();
        }
    } else {
        // The window is cut to the card's shape in its current pose: outside it the window
        // system would show black.
        panel->setMask(cardRegion());
    }
    // Emitted in both modes, because listeners need the region even when the window has no mask.
    emit cardRegionChanged();
}
