#pragma once

#include "model/Exercise.h"

#include <QRegion>
#include <QVariantAnimation>
#include <QWidget>
#include <optional>

class ElidedLabel;
class ConfettiView;
class FeedbackCenter;
class OverlayPresentation;
class ProgressRing;
class QLabel;
class QPushButton;
class QToolButton;
class ReducedMotion;
class Store;
class TriggerEngine;

/// The card inside the floating overlay: "Time to move!", the activity the engine asks for with
/// today's progress on it, "done" and the snooze menu. It keeps the activity it last showed, so
/// that it does not go blank while it fades out after the nudge was answered, and it plays its
/// entrance and exit from the presentation flag: from 0.92 of its size, 8 points higher and
/// transparent into place.
///
/// Where no compositor blends translucent windows, the card paints itself opaque inside its
/// rounded shape and the window is cut to that shape, so nothing around it shows as black.
/// Either way it says where the card is (cardRegion()), so that the window takes clicks only
/// there.
class OverlayView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int outerWidth = 368;
    static constexpr int outerPadding = 24;
    static constexpr int cardWidth = 320;
    static constexpr int cardPadding = 18;
    static constexpr qreal cornerRadius = 20;
    static constexpr qreal hiddenScale = 0.92;
    static constexpr qreal hiddenOffset = -8;

    OverlayView(Store &store, TriggerEngine &engine, FeedbackCenter &feedback,
                const OverlayPresentation &presentation, const ReducedMotion &reducedMotion,
                QWidget *parent = nullptr);
    ~OverlayView() override;

    /// The activity on the card; none until the first nudge.
    const std::optional<Exercise> &displayed() const { return m_displayed; }

    /// Whether the desktop blends translucent windows; the controller says so before each show.
    void setComposited(bool composited);
    bool isComposited() const { return m_composited; }

    /// Where the card is between its hidden pose (0) and its place (1); the spring may pass 1
    /// a little on the way in.
    qreal pose() const { return m_pose; }
    /// Stops the entrance or exit where it is and holds the card at `pose` (the gallery's still
    /// of a card half-way in).
    void holdPose(qreal pose);

    /// What one nudge's progress shows: completed ÷ goal, 0 when the goal is below 1, not capped.
    static double ringFraction(qint64 completed, qint64 goal);
    /// The counter on the ring ("3/40"); empty once the goal is reached or when there is none.
    static QString counterText(qint64 completed, qint64 goal);
    /// The label of the "done" button: the word, two spaces, and what one validation adds.
    static QString doneLabel(const Exercise &exercise);

    /// The visible card's shape in its current pose, in the window's coordinates: where the
    /// window should take clicks (the margin around it, shadow and all, belongs to what lies
    /// below).
    QRegion cardRegion() const;

    QPushButton *doneButton() const { return m_doneButton; }
    QToolButton *snoozeButton() const { return m_snoozeButton; }
    ProgressRing *ring() const { return m_ring; }
    QLabel *counterLabel() const { return m_counterLabel; }
    QWidget *card() const { return m_card; }

signals:
    /// The card's shape or place in the window changed (its pose, its size).
    void cardRegionChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class PoseEffect;

    void buildCard();
    void setDisplayed(const std::optional<Exercise> &exercise);
    void refresh();
    void refreshIcons();
    void animatePose(bool shown);
    void setPose(qreal pose);
    void updateMask();

    Store &m_store;
    TriggerEngine &m_engine;
    FeedbackCenter &m_feedback;
    const OverlayPresentation &m_presentation;
    const ReducedMotion &m_reducedMotion;
    std::optional<Exercise> m_displayed;
    bool m_composited = true;
    bool m_shownOnce = false;
    qreal m_pose = 0;
    QVariantAnimation m_poseAnimation;

    QWidget *m_card = nullptr;
    PoseEffect *m_effect = nullptr;
    QLabel *m_headerIcon = nullptr;
    QToolButton *m_snoozeButton = nullptr;
    QWidget *m_activityRow = nullptr;
    ElidedLabel *m_nameLabel = nullptr;
    ElidedLabel *m_amountLabel = nullptr;
    ProgressRing *m_ring = nullptr;
    QLabel *m_counterLabel = nullptr;
    QPushButton *m_doneButton = nullptr;
    ConfettiView *m_confetti = nullptr;
};
