#pragma once

#include <QCoreApplication>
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

/// The menu item's text of an option, translated.
inline QString snoozeOptionTitle(SnoozeOption option)
{
    switch (option) {
    case SnoozeOption::thirtyMinutes:
        return QCoreApplication::translate("SnoozeOption", "30 minutes");
    case SnoozeOption::oneHour:
        return QCoreApplication::translate("SnoozeOption", "1 hour");
    case SnoozeOption::untilTomorrow:
        return QCoreApplication::translate("SnoozeOption", "Until tomorrow");
    }
    return {};
}
