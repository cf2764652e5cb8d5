#pragma once

#include <QString>
#include <array>

/// The three ways to pause nudges, as the popover's and the overlay's "Snooze" menus offer them.
enum class SnoozeOption
{
    thirtyMinutes,
    oneHour,
    untilTomorrow
};

/// The menus list the options in this order.
inline constexpr std::array<SnoozeOption, 3> allSnoozeOptions{
    SnoozeOption::thirtyMinutes, SnoozeOption::oneHour, SnoozeOption::untilTomorrow};

/// The menu item's text of an option.
inline QString snoozeOptionTitle(SnoozeOption option)
{
    switch (option) {
    case SnoozeOption::thirtyMinutes:
        return QStringLiteral("30 minutes");
    case SnoozeOption::oneHour:
        return QStringLiteral("1 hour");
    case SnoozeOption::untilTomorrow:
        return QStringLiteral("Until tomorrow");
    }
    return {};
}
