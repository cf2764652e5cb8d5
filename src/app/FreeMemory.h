#pragma once

/// Gives the allocator's free memory back to the system. A window that closed leaves its
/// widgets' memory free but still resident in the heap; an application that sits in the tray
/// all day should not keep what it no longer uses. glibc keeps it until asked (malloc_trim);
/// elsewhere the allocator returns memory on its own and this does nothing.
class FreeMemory
{
public:
    /// Asks the allocator to return what it can; cheap enough to call after a window closes.
    static void giveBack();
    /// Does the same from the event loop, once what is being closed now has been deleted.
    static void giveBackLater();
};
