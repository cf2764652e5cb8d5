#include "app/FreeMemory.h"

#include <QTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void FreeMemory::giveBack()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void FreeMemory::giveBackLater()
{
    // After the close has been handled, with what it let go.
    QTimer::singleShot(0, [] { giveBack(); });
}
