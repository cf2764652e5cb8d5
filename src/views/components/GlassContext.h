#pragma once

/// Where a frosted surface sits: a card inside an ordinary window or popover, or a card that is
/// itself the visible body of a transparent floating window.
enum class GlassContext
{
    inWindow,
    behindWindow
};
