#pragma once

#include "agents/HookInstaller.h"
#include "model/Exercise.h"

#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

class ActivitiesEditor;
class QButtonGroup;
class ConfettiView;
class FeedbackCenter;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QParallelAnimationGroup;
class ReducedMotion;
class StepIndicator;
class Store;

/// The first-run flow in four steps: a welcome, connecting the agents, choosing the activities
/// (on a working copy of the stored list that replaces it only on "Continue"), and "You're all set"
/// with confetti, the "Hero" cue and the choice of how nudges come (a notification or the card).
/// It moves only forward; its final button calls onFinish.
/// It records nothing of having been finished: that is the delegate's business.
class OnboardingView : public QWidget
{
    Q_OBJECT

public:
    enum class Step
    {
        welcome,
        hooks,
        activities,
        done
    };
    Q_ENUM(Step)

    struct Callbacks
    {
        /// The final button ("Start Brisklet").
        std::function<void()> onFinish;
        /// "Quit Brisklet"; ends the application.
        std::function<void()> onQuit;
    };

    /// Everything given must outlive the view.
    OnboardingView(Store &store, const HookInstaller &installer, FeedbackCenter &feedback,
                   const ReducedMotion &reducedMotion, Callbacks callbacks,
                   QWidget *parent = nullptr);
    ~OnboardingView() override;

    Step step() const { return m_step; }
    /// Moves to `target`, sliding forward (or back when it lies before the current step).
    void goTo(Step target);

    const QList<Exercise> &workingExercises() const { return m_working; }
    void setWorkingExercises(const QList<Exercise> &exercises);
    const std::optional<HookInstaller::Result> &hookResult() const { return m_hookResult; }
    qint64 doneConfetti() const { return m_doneConfetti; }
    ConfettiView *confetti() const { return m_confetti; }
    ActivitiesEditor *activitiesEditor() const { return m_editor; }
    /// The control that takes the focus when `step` comes on screen.
    QWidget *firstControl(Step step) const;
    /// How often the agents are looked at again while the hooks step is on screen.
    static constexpr int defaultAgentPollMs = 2000;
    void setAgentPollInterval(int ms) { m_agentPoll.setInterval(ms); }

    /// The list may be saved: not empty, and every activity (enabled or not) with a name that is
    /// not blank, at least 1 per alert and no more per alert than its daily goal.
    static bool isAcceptable(const QList<Exercise> &exercises);
    /// The working copy the activities step starts from: the stored list with its ids, so that
    /// "Continue" keeps today's progress on it; one default activity when nothing is stored.
    static QList<Exercise> startingActivities(const QList<Exercise> &stored);
    /// The status lines an install result gives: (positive, text), in order.
    static QList<std::pair<bool, QString>>
    hookResultLines(const HookInstaller::Result &result,
                    const std::function<QString(AgentId)> &names, bool anyAgentDetected);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildWelcome();
    QWidget *buildHooks();
    QWidget *buildActivities();
    QWidget *buildDone();
    /// The done step's choice between a notification and the floating card.
    QWidget *buildAlertStyleChoice(QWidget *parent);
    QWidget *header(const QString &title, const QString &subtitle, QWidget *parent);
    QHBoxLayout *bottomBar(QWidget *page, QPushButton *primary, bool withQuit);
    QPushButton *primaryButton(const QString &text, QWidget *parent);
    void installHooks();
    void refreshAgents();
    /// Polls the agents while the hooks step is what the user sees.
    void followAgents();
    void focusStep();
    /// The view is at least as tall as the step on screen needs, so that a window smaller than
    /// that scrolls instead of cutting the step's buttons off.
    void followStepHeight();
    void refreshAcceptability();
    void continueFromActivities();
    void arriveAtDone();
    void applyColors();
    QWidget *page(Step step) const;
    void placePages();

    Store &m_store;
    const HookInstaller &m_installer;
    FeedbackCenter &m_feedback;
    const ReducedMotion &m_reducedMotion;
    Callbacks m_callbacks;

    Step m_step = Step::welcome;
    bool m_forward = true;
    std::optional<HookInstaller::Result> m_hookResult;
    qint64 m_doneConfetti = 0;
    bool m_greeted = false;
    QList<Exercise> m_working;
    /// The working copy was edited (or set from outside): it no longer follows the store.
    bool m_workingChosen = false;

    QWidget *m_stepArea = nullptr;
    QList<QWidget *> m_pages;
    QPointer<QParallelAnimationGroup> m_transition;
    StepIndicator *m_indicator = nullptr;
    ConfettiView *m_confetti = nullptr;

    QLabel *m_welcomeIcon = nullptr;
    QLabel *m_doneIcon = nullptr;
    QWidget *m_agentRows = nullptr;
    QVBoxLayout *m_agentRowsLayout = nullptr;
    QTimer m_agentPoll;
    QList<QWidget *> m_firstControls;
    QWidget *m_resultLines = nullptr;
    QVBoxLayout *m_resultLayout = nullptr;
    ActivitiesEditor *m_editor = nullptr;
    QWidget *m_notAcceptable = nullptr;
    QPushButton *m_activitiesContinue = nullptr;
    QButtonGroup *m_alertStyles = nullptr;
};
