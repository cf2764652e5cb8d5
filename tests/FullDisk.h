#pragma once

#include <csignal>
#include <sys/resource.h>

/// While it lives, files of this process cannot grow beyond `limit` bytes: writes fail the way
/// they do on a full disk, also for root, who ignores permissions. The SIGXFSZ that comes with
/// such a write is ignored, as a full disk sends none.
class FullDisk
{
public:
    explicit FullDisk(rlim_t limit)
    {
        m_ok = getrlimit(RLIMIT_FSIZE, &m_original) == 0;
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit tight = m_original;
        tight.rlim_cur = limit;
        m_ok = m_ok && setrlimit(RLIMIT_FSIZE, &tight) == 0;
    }
    ~FullDisk()
    {
        setrlimit(RLIMIT_FSIZE, &m_original);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    /// Whether the limit is in force.
    bool active() const { return m_ok; }

private:
    struct rlimit m_original
    {};
    void (*m_previousHandler)(int) = nullptr;
    bool m_ok = false;
};
