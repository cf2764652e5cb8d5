#pragma once

/// Gives back what a closed window kept. Its widgets' memory is free but still resident in the
/// heap, and glibc keeps it until asked (malloc_trim). The pages of code and data files that the
/// window touched (Qt Widgets' and Qt Charts' code, the fonts it drew, the ICU data its numbers
/// were formatted with) stay mapped into the process as well, although nothing idle uses them:
/// on Linux those that were not mapped at the end of the launch are unmapped again. They stay in
/// the page cache, so the next use maps them back at no more than a page fault each. Elsewhere
/// the allocator returns memory on its own and this does nothing.
class FreeMemory
{
public:
    /// Asks the allocator to return what it can, and unmaps the file pages mapped since
    /// rememberIdlePages(); cheap enough to call after a window closes.
    static void giveBack();
    /// Does the same from the event loop, once what is being closed now has been deleted.
    static void giveBackLater();
    /// Notes which pages of files are mapped now, at the end of the launch: the idle program's
    /// own, which giveBack() leaves alone. Until it is called, giveBack() unmaps
    /// nothing.
    static void rememberIdlePages();
};
