#pragma once

#include "model/Clock.h"

#include <QDateTime>

/// A clock that stands still until the test moves it.
class FakeClock : public Clock
{
public:
    explicit FakeClock(QDateTime now = QDateTime(QDate(2025, 3, 4), QTime(12, 0), Qt::UTC))
        : m_now(std::move(now))
    {}

    QDateTime now() const override { return m_now; }
    void set(const QDateTime &now) { m_now = now; }
    void advance(qint64 seconds) { m_now = m_now.addSecs(seconds); }

private:
    QDateTime m_now;
};
