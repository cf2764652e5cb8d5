/*
 * Implements the delayed task with a single-shot QTimer and one stored action, which start()
 * replaces, cancel() drops and the timeout runs.
 */
#include "app/DelayedTask.h"

#include <QTimer>

namespace {

class TimerTask : public DelayedTask
{
public:
    TimerTask()
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            // Moved out first: the action may schedule this task again.
            std::function<void()> action = std::move(m_action);
            // A moved-from std::function may still hold something, so it is emptied explicitly.
            m_action = nullptr;
            if (action) {
                action();
            }
        });
    }

    void start(std::chrono::milliseconds delay, std::function<void()> action) override
    {
        m_action = std::move(action);
        // Starting an active QTimer restarts it, so the earlier deadline goes along with the
        // earlier action.
        m_timer.start(delay);
    }

    void cancel() override
    {
        m_timer.stop();
        m_action = nullptr;
    }

    bool isScheduled() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
    std::function<void()> m_action;
};

} // namespace

DelayedTask::~DelayedTask() = default;

std::unique_ptr<DelayedTask> DelayedTask::onMainThread()
{
    return std::make_unique<TimerTask>();
}
