#pragma once

#include "app/DelayedTask.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

/// A timeline that tests move by hand; the tasks it makes run when it passes their time, in
/// order, so that a test sees a 0.9 s linger without waiting for it.
class FakeTimeline
{
public:
    class Task : public DelayedTask
    {
    public:
        explicit Task(FakeTimeline &timeline) : m_timeline(timeline) {}

        void start(std::chrono::milliseconds delay, std::function<void()> action) override
        {
            m_due = m_timeline.m_now + delay;
            m_delay = delay;
            m_action = std::move(action);
        }
        void cancel() override { m_action = nullptr; }
        bool isScheduled() const override { return bool(m_action); }

        /// The delay of the last start().
        std::chrono::milliseconds lastDelay() const { return m_delay; }

    private:
        friend class FakeTimeline;
        FakeTimeline &m_timeline;
        std::chrono::milliseconds m_due{0};
        std::chrono::milliseconds m_delay{-1};
        std::function<void()> m_action;
    };

    std::function<std::unique_ptr<DelayedTask>()> factory()
    {
        return [this] {
            auto task = std::make_unique<Task>(*this);
            m_tasks.push_back(task.get());
            return task;
        };
    }

    /// Moves time on, running every task that falls due on the way, earliest first.
    void advance(std::chrono::milliseconds by)
    {
        const std::chrono::milliseconds end = m_now + by;
        for (;;) {
            Task *next = nullptr;
            for (Task *task : m_tasks) {
                if (task->m_action && task->m_due <= end && (!next || task->m_due < next->m_due)) {
                    next = task;
                }
            }
            if (!next) {
                break;
            }
            m_now = std::max(m_now, next->m_due);
            std::function<void()> action = std::move(next->m_action);
            next->m_action = nullptr;
            action();
        }
        m_now = end;
    }

    /// The tasks made so far, in the order they were made.
    const std::vector<Task *> &tasks() const { return m_tasks; }

private:
    std::chrono::milliseconds m_now{0};
    std::vector<Task *> m_tasks;
};
