/*
 * Builds the popover's fixed widgets once, in the constructor, and afterwards rewrites their
 * contents, making and deleting only the grid's cells. Change signals from the store, the engine
 * and the feedback centre go through scheduleRefresh(), which queues a single refresh(). That
 * reads the current values, has MenuContentPresenter turn them into texts and cells, and shows
 * either the status row or the nudge card. Clicks go the other way, into the engine, the store or
 * a callback. Between redraws the view remembers the phase last shown, the reason a test alert
 * raised nothing, and the cells by activity id.
 */
#include "views/MenuContentView.h"

#include "engine/FeedbackCenter.h"
#include "model/Clock.h"
#include "model/Store.h"
#include "views/MenuContentPresenter.h"
#include "views/ScaleFadeTransition.h"
#include "views/ToggleSwitch.h"
#include "views/components/AdaptiveGlassModifier.h"
#include "views/components/ConfettiView.h"
#include "views/components/ElidedLabel.h"
#include "views/components/EnterKey.h"
#include "views/components/GradientButtonStyle.h"
#include "views/components/Icons.h"
#include "views/components/PlainText.h"
#include "views/components/ProgressRing.h"
#include "views/components/ReducedMotion.h"
#include "views/components/SymbolBounce.h"
#include "views/components/Theme.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using TextStyle = Theme::TextStyle;

/// The symbol in one colour, as tall as a line of `font`.
QPixmap symbolFor(const QString &name, const QFont &font, const QColor &color, const QWidget &on)
{
    // The pixel ratio is that of the widget showing the symbol, since screens can differ in scale.
    return Icons::pixmap(name, QFontMetrics(font).height(), color, on.devicePixelRatioF());
}

QLabel *iconLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

// The build calls add to one vertical layout, so their order is the order on screen: header,
// messages, middle, grid, divider, footer. The store, the engine, the feedback centre and the
// motion setting are held by reference and must outlive the view.
MenuContentView::MenuContentView(Store &store, TriggerEngine &engine, FeedbackCenter &feedback,
                                 const ReducedMotion &reducedMotion,
                                 std::function<void()> onOpenSettings,
                                 std::function<void()> onOpenStats, QWidget *parent)
    : QWidget(parent), m_store(store), m_engine(engine), m_feedback(feedback),
      m_reducedMotion(reducedMotion), m_onOpenSettings(std::move(onOpenSettings)),
      m_onOpenStats(std::move(onOpenStats))
{
    // With the width fixed, only the height follows the content.
    setFixedWidth(contentWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(12);

    buildHeader(layout);
    m_messages = new QVBoxLayout;
    m_messages->setSpacing(6);
    layout->addLayout(m_messages);
    buildMiddle(layout);

    m_grid = new QWidget(this);
    m_gridLayout = new QGridLayout(m_grid);
    m_gridLayout->setContentsMargins(0, 2, 0, 2);
    m_gridLayout->setVerticalSpacing(10);
    m_gridLayout->setHorizontalSpacing(0);
    // Stretch and minimum are set on all four columns, filled or not, so a single activity keeps
    // to the first quarter of the width instead of spreading over the row. The count must match
    // the division by 4 in refreshGrid().
    for (int column = 0; column < 4; ++column) {
        m_gridLayout->setColumnStretch(column, 1);
        m_gridLayout->setColumnMinimumWidth(column, 10);
    }
    layout->addWidget(m_grid);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setFixedHeight(1);
    // A hairline, not a rule: the secondary colour, faint.
    QColor hairline = Theme::secondary(palette());
    hairline.setAlphaF(0.35f);
    QPalette dividerPalette = divider->palette();
    // A plain frame draws its line in the palette's WindowText colour.
    dividerPalette.setColor(QPalette::WindowText, hairline);
    divider->setPalette(dividerPalette);
    layout->addWidget(divider);

    buildFooter(layout);

    // Over the whole content, letting every click through to the controls beneath.
    m_confetti = new ConfettiView(m_feedback.confettiTrigger(), m_reducedMotion, this);

    // These slots only ask for a redraw. With `this` as the context object, the connections end
    // when the view is destroyed.
    connect(&m_store, &Store::stateChanged, this, [this] { scheduleRefresh(); });
    connect(&m_engine, &TriggerEngine::willChange, this, [this] { scheduleRefresh(); });
    connect(&m_engine, &TriggerEngine::phaseChanged, this, [this] { scheduleRefresh(); });
    connect(&m_engine, &TriggerEngine::pendingExerciseChanged, this, [this] { scheduleRefresh(); });
    connect(&m_feedback, &FeedbackCenter::confettiTriggerChanged, this,
            [this] { scheduleRefresh(); });

    // Must come last, since it writes to widgets from every build step, the confetti included. It
    // also hides either the row or the card for the first time; no phase has been shown yet, so
    // nothing animates.
    refresh();
}

MenuContentView::~MenuContentView() = default;

// Lays out the header with an empty streak number; refresh() fills that in, hides the badge
// without a streak and sets the switch.
void MenuContentView::buildHeader(QBoxLayout *layout)
{
    auto *header = new QHBoxLayout;
    header->setSpacing(8);

    m_headerIcon = iconLabel(this);
    m_headerIcon->setPixmap(Icons::gradientPixmap(
        QStringLiteral("figure.strengthtraining.traditional"),
        QFontMetrics(Theme::font(TextStyle::headline)).height(), devicePixelRatioF()));
    header->addWidget(m_headerIcon);

    auto *title = new QLabel(tr("Brisklet"), this);
    title->setFont(Theme::font(TextStyle::headline));
    header->addWidget(title);

    m_streakBadge = new QWidget(this);
    // The name limits the style rule below to the badge, so that the icon and number inside don't
    // get the background too.
    m_streakBadge->setObjectName(QStringLiteral("streakBadge"));
    m_streakBadge->setAttribute(Qt::WA_StyledBackground);
    auto *badge = new QHBoxLayout(m_streakBadge);
    badge->setContentsMargins(7, 2, 7, 2);
    badge->setSpacing(3);
    QFont badgeFont = Theme::font(TextStyle::caption);
    badgeFont.setBold(true);
    m_streakIcon = iconLabel(m_streakBadge);
    m_streakIcon->setPixmap(
        symbolFor(QStringLiteral("flame.fill"), badgeFont, Theme::warning(), *this));
    badge->addWidget(m_streakIcon);
    m_streakNumber = new QLabel(m_streakBadge);
    m_streakNumber->setFont(badgeFont);
    QPalette badgePalette = m_streakNumber->palette();
    badgePalette.setColor(QPalette::WindowText, Theme::warning());
    m_streakNumber->setPalette(badgePalette);
    badge->addWidget(m_streakNumber);
    // The text line plus the badge's top and bottom margins of 2. Half of it as the corner radius
    // gives round ends: a line of 16 makes a height of 20 and a radius of 10.
    const int badgeHeight = QFontMetrics(badgeFont).height() + 4;
    m_streakBadge->setStyleSheet(
        QStringLiteral("#streakBadge { background: rgba(255, 149, 0, 38); border-radius: %1px; }")
            .arg(badgeHeight / 2));
    header->addWidget(m_streakBadge);

    header->addStretch(1);

    m_switch = new ToggleSwitch(this);
    m_switch->setAccessibleName(tr("Brisklet enabled"));
    m_switch->setToolTip(tr("Brisklet enabled"));
    m_switch->setOnColor(Theme::accent());
    // toggled, not clicked: a screen reader's Toggle action sends no click.
    connect(m_switch, &ToggleSwitch::toggled, this, [this](bool on) { setGlobalEnabled(on); });
    header->addWidget(m_switch);

    layout->addLayout(header);
}

// Puts the status row and the nudge card into one container, where refresh() shows one and hides
// the other. The container is also what the transition works on, so both have to be its children.
void MenuContentView::buildMiddle(QBoxLayout *layout)
{
    m_middle = new QWidget(this);
    auto *middle = new QVBoxLayout(m_middle);
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);

    // The status row.
    m_statusRow =
        new AdaptiveGlassModifier(14, GlassContext::inWindow, false, std::nullopt, m_middle);
    auto *row = new QHBoxLayout(m_statusRow);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(8);
    m_statusIcon = iconLabel(m_statusRow);
    row->addWidget(m_statusIcon);
    m_statusText = new QLabel(m_statusRow);
    m_statusText->setFont(Theme::font(TextStyle::callout));
    // Left to itself, a QLabel guesses the format and could take a text for markup.
    m_statusText->setTextFormat(Qt::PlainText);
    // A longer language's status takes a second line rather than being cut.
    m_statusText->setWordWrap(true);
    // This palette is used again for the card's amount line.
    QPalette dimmed = m_statusText->palette();
    dimmed.setColor(QPalette::WindowText, Theme::secondary(palette()));
    m_statusText->setPalette(dimmed);
    // The row's room goes to the text, so that it wraps only where it must.
    row->addWidget(m_statusText, 1);
    m_wakeUp = new QPushButton(tr("Wake up"), m_statusRow);
    m_wakeUp->setFlat(true);
    m_wakeUp->setCursor(Qt::PointingHandCursor);
    QFont linkFont = Theme::font(TextStyle::callout);
    m_wakeUp->setFont(linkFont);
    // The underline marks the keyboard focus on a button drawn without a border.
    m_wakeUp->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 0; }"
                                           "QPushButton:focus { text-decoration: underline; }")
                                .arg(Theme::accent().name()));
    connect(m_wakeUp, &QPushButton::clicked, this, [this] { m_engine.wakeUp(); });
    row->addWidget(m_wakeUp);
    middle->addWidget(m_statusRow);

    // The pending card.
    m_card = new AdaptiveGlassModifier(14, GlassContext::inWindow, false, std::nullopt, m_middle);
    auto *card = new QVBoxLayout(m_card);
    card->setContentsMargins(12, 12, 12, 12);
    card->setSpacing(10);
    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    m_cardIcon = iconLabel(m_card);
    m_cardIcon->setPixmap(Icons::gradientPixmap(
        QStringLiteral("figure.strengthtraining.traditional"),
        QFontMetrics(Theme::font(TextStyle::title2)).height(), devicePixelRatioF()));
    top->addWidget(m_cardIcon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    m_cardName = new ElidedLabel(m_card);
    m_cardName->setObjectName(QStringLiteral("pendingName"));
    QFont nameFont = Theme::font(TextStyle::title3);
    nameFont.setBold(true);
    m_cardName->setFont(nameFont);
    texts->addWidget(m_cardName);
    m_cardAmount = new ElidedLabel(m_card);
    m_cardAmount->setObjectName(QStringLiteral("pendingAmount"));
    m_cardAmount->setFont(Theme::font(TextStyle::callout));
    m_cardAmount->setPalette(dimmed);
    texts->addWidget(m_cardAmount);
    top->addLayout(texts);
    top->addStretch(1);
    card->addLayout(top);

    // Created without a text: the label depends on the pending activity, so refresh() sets it, to
    // "done  +10" for example.
    m_done = new QPushButton(m_card);
    m_done->setIcon(Icons::icon(QStringLiteral("checkmark"), Qt::white));
    GradientButtonStyle::apply(m_done);
    connect(m_done, &QPushButton::clicked, this, [this] { m_engine.validate(); });
    // Enter answers the nudge wherever the focus is in the popover.
    EnterKey::setPrimary(this, m_done);
    card->addWidget(m_done);

    auto *snoozeRow = new QHBoxLayout;
    snoozeRow->addStretch(1);
    m_snooze = new QToolButton(m_card);
    m_snooze->setText(tr("Snooze"));
    m_snooze->setAutoRaise(true);
    // A press opens the menu at once; the button has no action of its own.
    m_snooze->setPopupMode(QToolButton::InstantPopup);
    m_snooze->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Only the size comes from the theme; the rest stays the tool button's own font.
    QFont small = m_snooze->font();
    small.setPointSizeF(Theme::font(TextStyle::callout).pointSizeF());
    m_snooze->setFont(small);
    // setMenu() does not take ownership, so the button is made the menu's parent and deletes it.
    auto *snoozeMenu = new QMenu(m_snooze);
    // Each action captures its option by value, because the loop variable is gone by the time the
    // user picks one.
    for (SnoozeOption option : allSnoozeOptions) {
        snoozeMenu->addAction(snoozeOptionTitle(option), this,
                              [this, option] { m_engine.snooze(option); });
    }
    m_snooze->setMenu(snoozeMenu);
    // The style draws the menu's arrow in the bottom-right corner over a centred label that
    // takes the whole width: room for the arrow beside the text.
    QStyleOptionToolButton option;
    option.initFrom(m_snooze);
    option.features |= QStyleOptionToolButton::HasMenu;
    // Measured after the text, the font and the menu are set, as the size hint depends on them. A
    // hint of 60 and an indicator of 12 make the button at least 72 wide.
    m_snooze->setMinimumWidth(
        m_snooze->sizeHint().width() +
        m_snooze->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, m_snooze));
    snoozeRow->addWidget(m_snooze);
    card->addLayout(snoozeRow);
    middle->addWidget(m_card);

    m_transition = new ScaleFadeTransition(m_middle);
    Theme::spring().applyTo(m_transition->animation());
    layout->addWidget(m_middle);
}

void MenuContentView::buildFooter(QBoxLayout *layout)
{
    auto *footer = new QHBoxLayout;
    footer->setSpacing(14);
    const QColor dim = Theme::secondary(palette());
    // Adds the button to the footer as it creates it, so the order of the calls is the order from
    // left to right; the stretch added between the second and third call pushes "More" to the
    // right edge.
    const auto iconButton = [&](const QString &symbolName, const QString &name) {
        auto *button = new QToolButton(this);
        button->setAutoRaise(true);
        button->setIcon(Icons::icon(symbolName, dim));
        button->setIconSize(QSize(16, 16));
        button->setToolTip(name);
        // A tooltip is not an accessible name.
        button->setAccessibleName(name);
        // Tool buttons take the focus by Tab alone by default; this lets a click give it as well.
        button->setFocusPolicy(Qt::StrongFocus);
        footer->addWidget(button);
        return button;
    };
    m_settingsButton = iconButton(QStringLiteral("gearshape"), tr("Settings"));
    connect(m_settingsButton, &QToolButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a view made without this callback ignores the
        // click.
        if (m_onOpenSettings) {
            m_onOpenSettings();
        }
    });
    m_statsButton = iconButton(QStringLiteral("chart.bar"), tr("Statistics"));
    connect(m_statsButton, &QToolButton::clicked, this, [this] {
        if (m_onOpenStats) {
            m_onOpenStats();
        }
    });
    footer->addStretch(1);
    m_moreButton = iconButton(QStringLiteral("ellipsis.circle"), tr("More"));
    m_moreButton->setPopupMode(QToolButton::InstantPopup);
    // The menu arrow would make the icon button look like a drop-down field.
    m_moreButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    auto *more = new QMenu(m_moreButton);
    more->addAction(tr("Test alert"), this, [this] { testAlert(); });
    more->addSeparator();
    more->addAction(tr("Quit Brisklet"), this, [] { QCoreApplication::quit(); });
    m_moreButton->setMenu(more);
    layout->addLayout(footer);
}

// Rows stack in the order they are added. The signal tells listeners that the content has grown.
void MenuContentView::addMessageRow(QWidget *row)
{
    row->setParent(this);
    m_messages->addWidget(row);
    emit contentSizeChanged();
}

// Asks isVisibleTo() rather than isVisible(), which would be false for the card as long as the
// popover itself is closed. The answer follows the choice made by the last refresh().
QWidget *MenuContentView::initialFocusWidget() const
{
    // The casts give both branches one type; pointers to two different widget classes have no
    // common one.
    return m_card->isVisibleTo(this) ? static_cast<QWidget *>(m_done)
                                     : static_cast<QWidget *>(m_switch);
}

// The engine handles the start first and is asked afterwards, because noNudgeReason() reads the
// state that start left behind. An empty answer also drops the reason of an earlier test.
void MenuContentView::testAlert()
{
    m_engine.handleAgentStart();
    const QString reason = MenuContentPresenter::noNudgeReason(m_store, m_engine);
    if (reason.isEmpty()) {
        m_reason.reset();
        return;
    }
    // A second test replaces text and end time, while the first one's timer keeps running. With
    // tests at 0 s and 3 s, the redraw at 5 s keeps the text, because it now lasts until 8 s.
    m_reason = Reason{reason, m_store.clock().now().addSecs(reasonDuration.count())};
    // The row goes back to what it says otherwise once the time is up (read on the store's
    // clock, which the redraw compares with).
    QTimer::singleShot(reasonDuration, this, [this] { scheduleRefresh(); });
    scheduleRefresh();
}

void MenuContentView::scheduleRefresh()
{
    // Several changes of one operation (phase, activity, state) make one redraw, after all of
    // them have taken effect.
    if (m_refreshQueued) {
        return;
    }
    m_refreshQueued = true;
    // Queued explicitly, since a direct call would redraw in the middle of the operation that sent
    // the signal. If the view is destroyed first, the pending call is dropped with it.
    QMetaObject::invokeMethod(
        this, [this] { refresh(); }, Qt::QueuedConnection);
}

void MenuContentView::setGlobalEnabled(bool enabled)
{
    // Avoids a needless write when the state already holds this value.
    if (m_store.state().settings.globalEnabled == enabled) {
        return;
    }
    // The state has to hold the new value before save() writes it.
    m_store.update([enabled](AppState &state) { state.settings.globalEnabled = enabled; });
    m_store.save();
}

// The order of the steps matters: the old look is captured before anything in the middle changes,
// then the contents are written, then the visible view is switched, and only then does the
// transition play towards the result.
void MenuContentView::refresh()
{
    // Cleared before any value is read, so a change arriving during the redraw queues another one.
    m_refreshQueued = false;
    const AppState &state = m_store.state();
    const TriggerEngine::Phase phase = m_engine.phase();
    const std::optional<Exercise> &pending = m_engine.pendingExercise();

    // Header.
    const qint64 streak = state.streak.current;
    m_streakBadge->setVisible(streak >= 1);
    m_streakNumber->setText(QString::number(streak));
    m_streakBadge->setToolTip(MenuContentPresenter::streakToolTip(streak));
    m_streakBadge->setAccessibleName(MenuContentPresenter::streakToolTip(streak));
    {
        // Without the blocker, setChecked() would emit toggled and send the redraw's own value
        // back through setGlobalEnabled(). The braces end the blocking right after.
        const QSignalBlocker blocker(m_switch);
        m_switch->setChecked(state.settings.globalEnabled);
    }

    // Middle section.
    const bool phaseChanged = m_shownPhase && *m_shownPhase != phase;
    const bool animate = phaseChanged && isVisible() && !m_reducedMotion.isOn();
    QPixmap leaving;
    if (animate) {
        // A picture of the view that is leaving; it has to be taken before the texts and the
        // visibility below change.
        leaving = m_middle->grab();
    }
    const bool showsCard = MenuContentPresenter::showsPendingCard(phase, pending);
    // A nudge ends the reason early too, so that it doesn't come back when the nudge is answered
    // within the five seconds.
    if (m_reason && (showsCard || m_store.clock().now() >= m_reason->until)) {
        m_reason.reset();
    }
    if (showsCard) {
        // Dereferencing `pending` relies on showsPendingCard() being true only when there is a
        // pending activity.
        m_cardName->setFullText(pending->name);
        m_cardAmount->setFullText(pending->amountText());
        const QString label = MenuContentPresenter::doneLabel(*pending);
        m_done->setText(label);
        m_done->setAccessibleName(label);
    } else {
        MenuContentPresenter::StatusRow row = MenuContentPresenter::statusRow(
            phase, state.settings.globalEnabled, m_engine.cooldownRemaining(),
            MenuContentPresenter::snoozedText(m_store, m_engine));
        // Only the text is replaced. The symbol and the "Wake up" button still follow the status,
        // so a test alert during a snooze explains itself and leaves the button in place.
        if (m_reason) {
            row.text = m_reason->text;
        }
        m_statusIcon->setPixmap(
            symbolFor(row.symbolName, m_statusText->font(), Theme::secondary(palette()), *this));
        m_statusText->setText(row.text);
        m_wakeUp->setVisible(row.showsWakeUp);
    }
    // Hide first, so that focus moves to the view that stays rather than out of the popover.
    if (showsCard) {
        m_statusRow->setVisible(false);
        m_card->setVisible(true);
    } else {
        m_card->setVisible(false);
        m_statusRow->setVisible(true);
    }
    // Not tied to `animate`: the motion setting is handed to play() instead.
    if (phaseChanged && showsCard) {
        SymbolBounce::play(m_cardIcon, m_reducedMotion);
    }
    // Recorded only now, after the comparisons above have used the previous phase.
    m_shownPhase = phase;

    refreshGrid();
    m_confetti->setTrigger(m_feedback.confettiTrigger(), m_feedback.confettiIntensity());

    if (animate) {
        // Layouts are normally recalculated later, from the event loop. Doing it here gives the
        // incoming view its final geometry before the transition starts.
        m_middle->layout()->activate();
        m_transition->play(leaving, showsCard ? *m_card : *m_statusRow);
    }
    // Sent after every redraw, whether or not the size really changed.
    emit contentSizeChanged();
}

// Matches the existing cells to the enabled activities by id. With A, B and C on screen and C, A
// and D enabled, C and A move to `kept`, D is created, and B stays behind in m_cells and is
// deleted.
void MenuContentView::refreshGrid()
{
    const QList<MenuContentPresenter::GridCell> cells =
        MenuContentPresenter::gridCells(m_store.enabledExercises(), m_store.state().progress);
    m_grid->setVisible(!cells.isEmpty());

    QHash<QString, Cell> kept;
    for (const MenuContentPresenter::GridCell &cell : cells) {
        // take() removes the cell from m_cells, or returns one with null pointers for an unknown
        // id, which is the sign to create the widgets.
        Cell widgets = m_cells.take(cell.exerciseId);
        if (!widgets.widget) {
            widgets.widget = new QWidget(m_grid);
            auto *stack = new QVBoxLayout(widgets.widget);
            stack->setContentsMargins(0, 0, 0, 0);
            stack->setSpacing(4);
            widgets.ring = new ProgressRing(40, 4, Theme::accent(), widgets.widget);
            // The layout sits inside the ring, which places the counter over its centre.
            auto *ringLayout = new QVBoxLayout(widgets.ring);
            ringLayout->setContentsMargins(0, 0, 0, 0);
            widgets.counter = new QLabel(widgets.ring);
            widgets.counter->setAlignment(Qt::AlignCenter);
            QFont counterFont = QGuiApplication::font();
            // A fixed pixel size instead of a theme style, so the counter doesn't grow with the
            // system font inside the ring.
            counterFont.setPixelSize(8);
            counterFont.setWeight(QFont::DemiBold);
            widgets.counter->setFont(counterFont);
            QPalette dimmed = widgets.counter->palette();
            dimmed.setColor(QPalette::WindowText, Theme::secondary(palette()));
            widgets.counter->setPalette(dimmed);
            ringLayout->addWidget(widgets.counter);
            stack->addWidget(widgets.ring, 0, Qt::AlignHCenter);
            widgets.name = new QLabel(widgets.widget);
            widgets.name->setFont(Theme::font(TextStyle::caption2));
            widgets.name->setPalette(dimmed);
            widgets.name->setAlignment(Qt::AlignHCenter);
            widgets.name->setTextFormat(Qt::PlainText);
            stack->addWidget(widgets.name, 0, Qt::AlignHCenter);
        }
        widgets.ring->setFraction(cell.fraction);
        widgets.counter->setText(cell.counterText);
        widgets.counter->setVisible(!cell.counterText.isEmpty());
        // One line: a long name is cut with an ellipsis to the column's width.
        const int columnWidth = (contentWidth - 28) / 4 - 4;
        // The 28 is the view's two side margins of 14, so a name gets (320 - 28) / 4 - 4 = 69
        // pixels. The full name remains in the tooltip and the accessible name.
        widgets.name->setText(
            widgets.name->fontMetrics().elidedText(cell.name, Qt::ElideRight, columnWidth));
        widgets.name->setToolTip(PlainText::forToolTip(cell.name));
        widgets.name->setAccessibleName(cell.name);
        // Puts the progress into words for a screen reader, such as "Squats 3/40"; an empty
        // counter means the goal is reached.
        widgets.ring->setAccessibleName(
            cell.name + QLatin1Char(' ') +
            (cell.counterText.isEmpty() ? tr("goal reached") : cell.counterText));
        kept.insert(cell.exerciseId, widgets);
    }
    // Activities no longer enabled.
    for (const Cell &gone : std::as_const(m_cells)) {
        // Deleting the outer widget deletes its ring and labels and takes it out of the grid
        // layout. The pointers left in m_cells are dangling until the assignment below replaces
        // them.
        delete gone.widget;
    }
    m_cells = kept;

    // Lay the cells out in list order.
    for (const Cell &widgets : std::as_const(m_cells)) {
        // Kept cells may have to change places, so all are taken out before being added again; for
        // a new cell this does nothing.
        m_gridLayout->removeWidget(widgets.widget);
    }
    // Fills rows of four from the left: index 5 goes to row 1, column 1. The order comes from
    // `cells`, because a QHash has none.
    for (qsizetype index = 0; index < cells.size(); ++index) {
        m_gridLayout->addWidget(m_cells.value(cells.at(index).exerciseId).widget, int(index / 4),
                                int(index % 4), Qt::AlignHCenter | Qt::AlignTop);
    }
}
