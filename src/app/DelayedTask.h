#pragma once

#include <chrono>
#include <functional>
#include <memory>

/// One cancellable piece of work run once on the main thread after a delay: the overlay's
/// delayed hide and the end of its fade. An interface so that tests run the timings on a clock
/// of their own instead of waiting for them.
class DelayedTask
{
public:
    virtual ~DelayedTask();

    /// Runs `action` once after `delay`; a task already scheduled is replaced.
    virtual void start(std::chrono::milliseconds delay, std::function<void()> action) = 0;
    /// Drops the scheduled run, if any.
    virtual void cancel() = 0;
    virtual bool isScheduled() const = 0;

    /// The real one: a single-shot timer on the main thread's event loop.
    static std::unique_ptr<DelayedTask> onMainThread();
};
