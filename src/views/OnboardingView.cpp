#include "views/OnboardingView.h"

#include "engine/FeedbackCenter.h"
#include "model/Store.h"
#include "views/ActivitiesEditor.h"
#include "views/AgentStatusRow.h"
#include "views/StepIndicator.h"
#include "views/components/AdaptiveGlassModifier.h"
#include "views/components/ConfettiView.h"
#include "views/components/EnterKey.h"
#include "views/components/GradientButtonStyle.h"
#include "views/components/Icons.h"
#include "views/components/ReducedMotion.h"
#include "views/components/Spring.h"
#include "views/components/SymbolBounce.h"
#include "views/components/Theme.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr int heroIconSize = 48;
constexpr int statusIconSize = 14;
constexpr int primaryButtonWidth = 180;

/// The step transition: a spring of response 0.4 s, damping fraction 0.85.
const Spring &stepSpring()
{
    static const Spring spring(0.4, 0.85);
    return spring;
}

QLabel *text(const QString &content, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(content, parent);
    label->setFont(font);
    label->setWordWrap(true);
    // Our texts and the installer's lines, which name the user's files: never markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QFont largeTitle()
{
    QFont font = Theme::font(Theme::TextStyle::title2);
    font.setPointSizeF(font.pointSizeF() * 26.0 / 17.0);
    font.setBold(true);
    return font;
}

QFont bold(Theme::TextStyle style)
{
    QFont font = Theme::font(style);
    font.setBold(true);
    return font;
}

void setSecondary(QLabel *label)
{
    label->setProperty("secondaryText", true);
}

/// The column every step lays its content out in, so that the steps line up as they slide.
QVBoxLayout *stepColumn(QWidget *page)
{
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 20);
    column->setSpacing(16);
    return column;
}

/// An icon and a text side by side: a check in green for what worked, a warning in orange.
QWidget *statusLine(bool positive, const QString &content, QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setObjectName(positive ? QStringLiteral("positiveLine") : QStringLiteral("warningLine"));
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto *icon = new QLabel(line);
    icon->setPixmap(Icons::pixmap(positive ? QStringLiteral("checkmark.circle.fill")
                                           : QStringLiteral("exclamationmark.triangle.fill"),
                                  statusIconSize, positive ? Theme::success() : Theme::warning(),
                                  line->devicePixelRatioF()));
    icon->setAccessibleName(positive ? OnboardingView::tr("Done") : OnboardingView::tr("Warning"));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *label = text(content, Theme::font(Theme::TextStyle::callout), line);
    row->addWidget(label, 1);
    return line;
}

} // namespace

OnboardingView::OnboardingView(Store &store, const HookInstaller &installer,
                               FeedbackCenter &feedback, const ReducedMotion &reducedMotion,
                               Callbacks callbacks, QWidget *parent)
    : QWidget(parent), m_store(store), m_installer(installer), m_feedback(feedback),
      m_reducedMotion(reducedMotion), m_callbacks(std::move(callbacks)),
      m_working(startingActivities(store.state().exercises))
{
    setObjectName(QStringLiteral("onboardingView"));
    if (!m_callbacks.onQuit) {
        m_callbacks.onQuit = [] { QCoreApplication::quit(); };
    }
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(28, 34, 28, 18);
    column->setSpacing(0);

    m_stepArea = new QWidget(this);
    m_stepArea->setObjectName(QStringLiteral("stepArea"));
    m_pages = {buildWelcome(), buildHooks(), buildActivities(), buildDone()};
    // Where the focus goes as a step comes on: the step's own first control, never "Quit
    // Brisklet" (an Enter there would end the application).
    m_firstControls = QList<QWidget *>{
        m_pages.at(0)->findChild<QPushButton *>(QStringLiteral("getStartedButton")),
        m_pages.at(1)->findChild<QPushButton *>(QStringLiteral("installHooksButton")),
        m_editor->list(), m_pages.at(3)->findChild<QPushButton *>(QStringLiteral("startButton"))};
    for (QWidget *p : m_pages) {
        p->setParent(m_stepArea);
        p->hide();
        p->installEventFilter(this);
    }
    m_pages.first()->show();
    column->addWidget(m_stepArea, 1);

    m_indicator = new StepIndicator(static_cast<int>(m_pages.size()), m_reducedMotion, this);
    column->addWidget(m_indicator, 0, Qt::AlignHCenter);

    m_confetti = new ConfettiView(m_doneConfetti, m_reducedMotion, this);
    followStepHeight();
    applyColors();
    refreshAcceptability();
}

OnboardingView::~OnboardingView() = default;

QWidget *OnboardingView::page(Step step) const
{
    return m_pages.at(static_cast<int>(step));
}

QPushButton *OnboardingView::primaryButton(const QString &title, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    GradientButtonStyle::apply(button);
    button->setFixedWidth(primaryButtonWidth);
    return button;
}

QHBoxLayout *OnboardingView::bottomBar(QWidget *pageWidget, QPushButton *primary, bool withQuit)
{
    auto *row = new QHBoxLayout;
    if (withQuit) {
        auto *quit = new QPushButton(tr("Quit Brisklet"), pageWidget);
        quit->setObjectName(QStringLiteral("quitButton"));
        quit->setFlat(true);
        quit->setCursor(Qt::PointingHandCursor);
        quit->setProperty("linkButton", true);
        connect(quit, &QPushButton::clicked, this, [this] { m_callbacks.onQuit(); });
        // A link has no frame to light up: it is underlined while it has the focus.
        quit->installEventFilter(this);
        row->addWidget(quit);
        // Tab goes as the row reads, left to right; the primary button was made first.
        setTabOrder(quit, primary);
    }
    row->addStretch(1);
    row->addWidget(primary);
    // Enter presses the step's primary button wherever in the step the focus is.
    EnterKey::setPrimary(pageWidget, primary);
    return row;
}

QWidget *OnboardingView::header(const QString &title, const QString &subtitle, QWidget *parent)
{
    auto *block = new QWidget(parent);
    auto *lines = new QVBoxLayout(block);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(6);
    lines->addWidget(text(title, bold(Theme::TextStyle::title2), block));
    QLabel *sub = text(subtitle, Theme::font(Theme::TextStyle::body), block);
    setSecondary(sub);
    lines->addWidget(sub);
    return block;
}

QWidget *OnboardingView::buildWelcome()
{
    auto *p = new QWidget;
    p->setObjectName(QStringLiteral("welcomeStep"));
    QVBoxLayout *column = stepColumn(p);
    m_welcomeIcon = new QLabel(p);
    m_welcomeIcon->setObjectName(QStringLiteral("welcomeIcon"));
    m_welcomeIcon->setAccessibleName(tr("Brisklet"));
    column->addWidget(m_welcomeIcon, 0, Qt::AlignLeft);
    column->addWidget(text(tr("Welcome to Brisklet"), largeTitle(), p));
    QLabel *intro = text(tr("Turn your AI agent's dead time into tiny wins. Brisklet nudges you "
                            "to do a quick activity while your agent works."),
                         Theme::font(Theme::TextStyle::body), p);
    setSecondary(intro);
    column->addWidget(intro);
    column->addStretch(1);
    QPushButton *start = primaryButton(tr("Get started"), p);
    start->setObjectName(QStringLiteral("getStartedButton"));
    connect(start, &QPushButton::clicked, this, [this] { goTo(Step::hooks); });
    column->addLayout(bottomBar(p, start, true));
    return p;
}

QWidget *OnboardingView::buildHooks()
{
    auto *p = new QWidget;
    p->setObjectName(QStringLiteral("hooksStep"));
    QVBoxLayout *column = stepColumn(p);
    column->addWidget(header(
        tr("Connect your agents"),
        tr("Brisklet installs a small hook so your agent can signal when it "
           "starts working.") +
            QLatin1Char(' ') + tr("A new port or token never changes it, so Codex's trust stays."),
        p));

    auto *glass = new AdaptiveGlassModifier(14, GlassContext::inWindow, false, std::nullopt, p);
    m_agentRows = glass;
    m_agentRowsLayout = new QVBoxLayout(glass);
    m_agentRowsLayout->setContentsMargins(12, 12, 12, 12);
    m_agentRowsLayout->setSpacing(8);
    column->addWidget(glass);
    refreshAgents();
    // As the Hooks tab does: an agent installed, or a file rewritten, while the step is open.
    m_agentPoll.setInterval(defaultAgentPollMs);
    connect(&m_agentPoll, &QTimer::timeout, this, &OnboardingView::refreshAgents);

    auto *install = new QPushButton(tr("Install hooks"), p);
    install->setObjectName(QStringLiteral("installHooksButton"));
    install->setMinimumHeight(32);
    connect(install, &QPushButton::clicked, this, [this] { installHooks(); });
    column->addWidget(install, 0, Qt::AlignLeft);

    m_resultLines = new QWidget(p);
    m_resultLines->setObjectName(QStringLiteral("hookResultLines"));
    m_resultLayout = new QVBoxLayout(m_resultLines);
    m_resultLayout->setContentsMargins(0, 0, 0, 0);
    m_resultLayout->setSpacing(4);
    m_resultLines->hide();
    column->addWidget(m_resultLines);

    column->addStretch(1);
    QPushButton *next = primaryButton(tr("Continue"), p);
    next->setObjectName(QStringLiteral("hooksContinueButton"));
    connect(next, &QPushButton::clicked, this, [this] { goTo(Step::activities); });
    column->addLayout(bottomBar(p, next, true));
    return p;
}

QWidget *OnboardingView::buildActivities()
{
    auto *p = new QWidget;
    p->setObjectName(QStringLiteral("activitiesStep"));
    QVBoxLayout *column = stepColumn(p);
    column->addWidget(header(tr("Choose your activities"),
                             tr("What you'll do while your agent works — edit, add or remove. "
                                "Doesn't have to be sport."),
                             p));
    m_editor = new ActivitiesEditor(m_working, 180, p);
    m_editor->setObjectName(QStringLiteral("activitiesEditor"));
    connect(m_editor, &ActivitiesEditor::exercisesChanged, this,
            [this](const QList<Exercise> &exercises) {
                m_workingChosen = true;
                m_working = exercises;
                refreshAcceptability();
            });
    column->addWidget(m_editor);
    m_notAcceptable = statusLine(false, tr("Add at least one valid activity to continue."), p);
    m_notAcceptable->setObjectName(QStringLiteral("notAcceptableLine"));
    column->addWidget(m_notAcceptable);
    column->addStretch(1);
    m_activitiesContinue = primaryButton(tr("Continue"), p);
    m_activitiesContinue->setObjectName(QStringLiteral("activitiesContinueButton"));
    connect(m_activitiesContinue, &QPushButton::clicked, this,
            [this] { continueFromActivities(); });
    column->addLayout(bottomBar(p, m_activitiesContinue, true));
    return p;
}

QWidget *OnboardingView::buildDone()
{
    auto *p = new QWidget;
    p->setObjectName(QStringLiteral("doneStep"));
    QVBoxLayout *column = stepColumn(p);
    m_doneIcon = new QLabel(p);
    m_doneIcon->setObjectName(QStringLiteral("doneIcon"));
    m_doneIcon->setAccessibleName(tr("Done"));
    column->addWidget(m_doneIcon, 0, Qt::AlignLeft);
    column->addWidget(text(tr("You're all set"), largeTitle(), p));
    QLabel *line = text(tr("Brisklet lives in your tray. It'll nudge you when your agent "
                           "starts working."),
                        Theme::font(Theme::TextStyle::body), p);
    setSecondary(line);
    column->addWidget(line);
    column->addWidget(buildAlertStyleChoice(p));
    column->addStretch(1);
    QPushButton *finish = primaryButton(tr("Start Brisklet"), p);
    finish->setObjectName(QStringLiteral("startButton"));
    connect(finish, &QPushButton::clicked, this, [this] {
        if (m_callbacks.onFinish) {
            m_callbacks.onFinish();
        }
    });
    column->addLayout(bottomBar(p, finish, false));
    return p;
}

QWidget *OnboardingView::buildAlertStyleChoice(QWidget *parent)
{
    // The same choice as the General settings' picker, stored the moment it changes; the stored
    // value (discreet unless the user chose otherwise) is what shows checked.
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("alertStyleChoice"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    QLabel *question = text(tr("How should a nudge reach you?"), bold(Theme::TextStyle::body), box);
    layout->addWidget(question);
    m_alertStyles = new QButtonGroup(box);
    for (const auto intensity :
         {Settings::AlertIntensity::discreet, Settings::AlertIntensity::overlay}) {
        auto *option = new QRadioButton(Settings::title(intensity), box);
        option->setObjectName(QStringLiteral("alertStyle-") + Settings::rawValue(intensity));
        m_alertStyles->addButton(option, static_cast<int>(intensity));
        layout->addWidget(option);
    }
    connect(m_alertStyles, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        const auto intensity = static_cast<Settings::AlertIntensity>(id);
        if (!checked || m_store.state().settings.alertIntensity == intensity) {
            return;
        }
        m_store.update([intensity](AppState &state) { state.settings.alertIntensity = intensity; });
        m_store.save();
    });
    const auto showStored = [this] {
        QAbstractButton *stored =
            m_alertStyles->button(static_cast<int>(m_store.state().settings.alertIntensity));
        if (stored && !stored->isChecked()) {
            const QSignalBlocker blocker(m_alertStyles);
            stored->setChecked(true);
        }
    };
    // The General settings may change it while the window is open.
    connect(&m_store, &Store::stateChanged, this, showStored);
    showStored();
    return box;
}

void OnboardingView::goTo(Step target)
{
    if (target == m_step) {
        return;
    }
    m_forward = m_step <= target;
    QWidget *outgoing = page(m_step);
    QWidget *incoming = page(target);
    m_step = target;
    m_indicator->setCurrent(static_cast<int>(target));
    followAgents();
    if (target == Step::activities && !m_workingChosen) {
        // The list as it is now: the flow may come over a state in use (its marker lost), and
        // a nudge answered meanwhile is today's progress under the stored ids.
        m_working = startingActivities(m_store.state().exercises);
        m_editor->setExercises(m_working);
        refreshAcceptability();
    }

    if (m_transition) {
        m_transition->stop();
        delete m_transition;
    }
    for (QWidget *p : m_pages) {
        p->setGraphicsEffect(nullptr);
        p->setVisible(p == incoming || (p == outgoing && !m_reducedMotion.isOn()));
    }
    placePages();
    if (m_reducedMotion.isOn() || !isVisible()) {
        outgoing->hide();
    } else {
        // The incoming step slides in from the trailing edge and fades in while the outgoing
        // one leaves by the leading edge (the edges swap when going back).
        const int width = m_stepArea->width();
        const int shift = m_forward ? width : -width;
        m_transition = new QParallelAnimationGroup(this);
        auto slide = [&](QWidget *w, QPoint from, QPoint to, qreal fadeFrom, qreal fadeTo) {
            auto *effect = new QGraphicsOpacityEffect(w);
            effect->setOpacity(fadeFrom);
            w->setGraphicsEffect(effect);
            auto *move = new QPropertyAnimation(w, "pos");
            move->setStartValue(from);
            move->setEndValue(to);
            stepSpring().applyTo(*move);
            auto *fade = new QPropertyAnimation(effect, "opacity");
            fade->setStartValue(fadeFrom);
            fade->setEndValue(fadeTo);
            stepSpring().applyTo(*fade);
            m_transition->addAnimation(move);
            m_transition->addAnimation(fade);
        };
        slide(incoming, QPoint(shift, 0), QPoint(0, 0), 0.0, 1.0);
        slide(outgoing, QPoint(0, 0), QPoint(-shift, 0), 1.0, 0.0);
        connect(m_transition, &QParallelAnimationGroup::finished, this, [this, outgoing] {
            if (page(m_step) != outgoing) {
                outgoing->hide();
            }
            for (QWidget *p : m_pages) {
                p->setGraphicsEffect(nullptr);
            }
            placePages();
        });
        m_transition->start(QAbstractAnimation::DeleteWhenStopped);
    }
    followStepHeight();
    focusStep();
    if (target == Step::done) {
        arriveAtDone();
    }
}

void OnboardingView::followStepHeight()
{
    m_stepArea->setMinimumHeight(page(m_step)->minimumSizeHint().height());
}

bool OnboardingView::eventFilter(QObject *watched, QEvent *event)
{
    // The step's content grew or shrank (the activity form opens, result lines appear).
    if (event->type() == QEvent::LayoutRequest && watched == page(m_step)) {
        followStepHeight();
    }
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        if (auto *link = qobject_cast<QPushButton *>(watched);
            link && link->property("linkButton").toBool()) {
            QFont font = link->font();
            font.setUnderline(event->type() == QEvent::FocusIn);
            link->setFont(font);
        }
    }
    return QWidget::eventFilter(watched, event);
}

QWidget *OnboardingView::firstControl(Step step) const
{
    return m_firstControls.value(static_cast<int>(step));
}

void OnboardingView::focusStep()
{
    // The control the step starts with takes the focus at once (the outgoing step may still be
    // sliding away), so Tab and Enter act on the step the user now reads.
    // Enter acts on it at once, so it shows its focus as after a Tab, whether the step came by
    // the keyboard or by a click.
    if (QWidget *control = firstControl(m_step); control && isVisible()) {
        window()->setAttribute(Qt::WA_KeyboardFocusChange);
        control->setFocus(Qt::OtherFocusReason);
    }
}

void OnboardingView::followAgents()
{
    const bool watching = m_step == Step::hooks && isVisible();
    if (watching && !m_agentPoll.isActive()) {
        refreshAgents();
        m_agentPoll.start();
    } else if (!watching) {
        m_agentPoll.stop();
    }
}

void OnboardingView::arriveAtDone()
{
    ++m_doneConfetti;
    m_confetti->setTrigger(m_doneConfetti, ConfettiIntensity::celebration);
    // The seal bounces once its step has landed: an effect inside the sliding page's own fade
    // would not be drawn.
    if (m_transition && m_transition->state() == QAbstractAnimation::Running) {
        connect(m_transition, &QParallelAnimationGroup::finished, m_doneIcon,
                [this] { SymbolBounce::play(m_doneIcon, m_reducedMotion); });
    } else {
        SymbolBounce::play(m_doneIcon, m_reducedMotion);
    }
    // The same rule as every other cue: unless sounds are explicitly off.
    m_feedback.playSound(FeedbackSound::hero);
}

void OnboardingView::placePages()
{
    const QRect area(QPoint(0, 0), m_stepArea->size());
    for (QWidget *p : m_pages) {
        if (!m_transition || m_transition->state() != QAbstractAnimation::Running) {
            p->setGeometry(area);
        } else {
            p->resize(area.size());
        }
    }
}

void OnboardingView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_greeted) {
        // The welcome mark bounces when the flow first comes on screen; later step changes
        // slide it away, and an effect inside the sliding page would not be drawn.
        m_greeted = true;
        SymbolBounce::play(m_welcomeIcon, m_reducedMotion);
        focusStep();
    }
    followAgents();
}

void OnboardingView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A hidden window costs no wakeups.
    followAgents();
}

void OnboardingView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placePages();
}

void OnboardingView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        applyColors();
    }
    // The user may come back from a terminal where an agent was just installed.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_step == Step::hooks) {
        refreshAgents();
    }
}

void OnboardingView::applyColors()
{
    const QColor secondary = Theme::secondary(palette());
    for (QLabel *label : findChildren<QLabel *>()) {
        if (label->property("secondaryText").toBool()) {
            QPalette pal = label->palette();
            pal.setColor(QPalette::WindowText, secondary);
            label->setPalette(pal);
        }
    }
    for (QPushButton *button : findChildren<QPushButton *>()) {
        if (button->property("linkButton").toBool()) {
            QPalette pal = button->palette();
            pal.setColor(QPalette::ButtonText, palette().color(QPalette::Link));
            button->setPalette(pal);
        }
    }
    // Fusion draws a radio button's ring in the window colour made darker, which vanishes on a
    // dark window: there the ring is drawn from a lighter one (the button fills no background).
    for (QRadioButton *option : findChildren<QRadioButton *>()) {
        QPalette pal = palette();
        if (Theme::isDark(pal)) {
            pal.setColor(QPalette::Window, pal.color(QPalette::Window).lighter(400));
        }
        option->setPalette(pal);
    }
    const qreal dpr = devicePixelRatioF();
    m_welcomeIcon->setPixmap(Icons::gradientPixmap(
        QStringLiteral("figure.strengthtraining.traditional"), heroIconSize, dpr));
    m_doneIcon->setPixmap(
        Icons::pixmap(QStringLiteral("checkmark.seal.fill"), heroIconSize, Theme::success(), dpr));
}

void OnboardingView::refreshAgents()
{
    // Whether each agent is found and connected now, the way the Hooks tab tells it; the rows
    // stay and change in place, so a look every few seconds does not flicker.
    const HookInstaller::Status status = m_installer.status();
    if (m_agentRowsLayout->count() != status.agents.size()) {
        while (QLayoutItem *item = m_agentRowsLayout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const AgentStatus &agentStatus : status.agents) {
            m_agentRowsLayout->addWidget(new AgentStatusRow(
                m_installer.agent(agentStatus.agent).name(), agentStatus.detected, m_agentRows));
        }
    }
    for (qsizetype i = 0; i < status.agents.size(); ++i) {
        const AgentStatus &agentStatus = status.agents.at(i);
        auto *row = static_cast<AgentStatusRow *>(m_agentRowsLayout->itemAt(int(i))->widget());
        row->setConnection(agentStatus.connection());
        row->setDetails(AgentStatusRow::connectionDetails(
            agentStatus, m_installer.agent(agentStatus.agent).name()));
    }
}

void OnboardingView::installHooks()
{
    m_hookResult = m_installer.install();
    while (QLayoutItem *item = m_resultLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto lines = hookResultLines(
        *m_hookResult, [this](AgentId id) { return m_installer.agent(id).name(); },
        m_installer.isAnyAgentDetected());
    for (const auto &[positive, content] : lines) {
        m_resultLayout->addWidget(statusLine(positive, content, m_resultLines));
    }
    const bool appearing = !m_resultLines->isVisible();
    m_resultLines->show();
    if (appearing && !m_reducedMotion.isOn() && isVisible()) {
        // The lines fade in with the shared spring; the effect goes once they are there.
        auto *effect = new QGraphicsOpacityEffect(m_resultLines);
        effect->setOpacity(0);
        m_resultLines->setGraphicsEffect(effect);
        auto *fade = new QPropertyAnimation(effect, "opacity", m_resultLines);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        Theme::spring().applyTo(*fade);
        connect(fade, &QPropertyAnimation::finished, m_resultLines,
                [lines = m_resultLines] { lines->setGraphicsEffect(nullptr); });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    refreshAgents();
}

QList<std::pair<bool, QString>>
OnboardingView::hookResultLines(const HookInstaller::Result &result,
                                const std::function<QString(AgentId)> &names, bool anyAgentDetected)
{
    QList<std::pair<bool, QString>> lines;
    for (const AgentId agent : result.updated) {
        // Codex runs a hook only once the user trusted it there.
        lines.append({true, agent == AgentId::codex
                                ? tr("Codex connected — run /hooks in Codex to trust it")
                                : tr("%1 connected").arg(names(agent))});
    }
    if (!anyAgentDetected) {
        lines.append({false, tr("No agent detected — you can connect one later")});
    }
    for (const QString &error : result.errors) {
        lines.append({false, error});
    }
    return lines;
}

bool OnboardingView::isAcceptable(const QList<Exercise> &exercises)
{
    if (exercises.isEmpty()) {
        return false;
    }
    return std::all_of(exercises.begin(), exercises.end(),
                       [](const Exercise &exercise) { return !exercise.validationError(); });
}

QList<Exercise> OnboardingView::startingActivities(const QList<Exercise> &stored)
{
    return stored.isEmpty() ? QList<Exercise>{Store::defaultExercises().first()} : stored;
}

void OnboardingView::setWorkingExercises(const QList<Exercise> &exercises)
{
    m_workingChosen = true;
    m_working = exercises;
    m_editor->setExercises(exercises);
    refreshAcceptability();
}

void OnboardingView::refreshAcceptability()
{
    const bool acceptable = isAcceptable(m_working);
    m_notAcceptable->setVisible(!acceptable);
    m_activitiesContinue->setEnabled(acceptable);
}

void OnboardingView::continueFromActivities()
{
    if (!isAcceptable(m_working)) {
        return;
    }
    m_store.replaceExercises(m_working);
    goTo(Step::done);
}
