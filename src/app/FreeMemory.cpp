#include "app/FreeMemory.h"

#include <QTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(Q_OS_LINUX)
#include <QByteArrayView>
#include <algorithm>
#include <array>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>
#endif

namespace {

#if defined(Q_OS_LINUX)
/// A mapping of a file that is never written through it: code, read-only data, a font, the
/// ICU data.
struct FileMapping
{
    quintptr start = 0;
    quintptr end = 0;
    /// Which part of which file: the same after the file was mapped again elsewhere (a library
    /// of a plugin that came and went).
    struct Part
    {
        quint64 device = 0;
        quint64 inode = 0;
        quint64 offset = 0;
        auto operator<=>(const Part &) const = default;
    } part;
};

/// The read-only file mappings, from /proc/self/maps. Read line by line into one buffer: the
/// whole text, split, would leave the heap larger than what it gives back.
std::vector<FileMapping> readOnlyFileMappings()
{
    std::vector<FileMapping> found;
    std::FILE *maps = std::fopen("/proc/self/maps", "re");
    if (!maps) {
        return found;
    }
    // "start-end perms offset device inode path"
    char line[4096];
    while (std::fgets(line, sizeof line, maps)) {
        unsigned long long start = 0;
        unsigned long long end = 0;
        unsigned long long offset = 0;
        unsigned int major = 0;
        unsigned int minor = 0;
        unsigned long long inode = 0;
        char perms[5] = {};
        int pathAt = 0;
        if (std::sscanf(line, "%llx-%llx %4s %llx %x:%x %llu %n", &start, &end, perms, &offset,
                        &major, &minor, &inode, &pathAt) < 7 ||
            pathAt <= 0) {
            continue;
        }
        const QByteArrayView path = QByteArrayView(line + pathAt).trimmed();
        if (perms[0] != 'r' || perms[1] != '-' || !path.startsWith('/') ||
            path.startsWith("/dev/") || path.endsWith("(deleted)") || end <= start) {
            continue;
        }
        found.push_back(
            {quintptr(start), quintptr(end), {(quint64(major) << 32) | minor, inode, offset}});
    }
    std::fclose(maps);
    return found;
}

/// Which of a mapping's pages are the file's own pages mapped into this process now, from
/// /proc/self/pagemap: present, and not a private copy (a page written before the mapping was
/// made read-only, as relocations are; unmapping one would lose what was written).
std::vector<bool> presentPages(int pagemap, const FileMapping &mapping, quintptr pageSize)
{
    constexpr int present = 63;
    constexpr int fileOrShared = 61;
    const quintptr pages = (mapping.end - mapping.start) / pageSize;
    std::vector<bool> result(pages);
    // A few entries at a time: one buffer for a mapping of hundreds of megabytes (the locale
    // archive) would raise the allocator's threshold for mapping large blocks of its own, and
    // the heap would keep more afterwards.
    std::array<quint64, 512> entries;
    for (quintptr first = 0; first < pages; first += entries.size()) {
        const quintptr count = std::min<quintptr>(entries.size(), pages - first);
        const auto bytes = ssize_t(count * sizeof(quint64));
        if (pread(pagemap, entries.data(), size_t(bytes),
                  off_t((mapping.start / pageSize + first) * sizeof(quint64))) != bytes) {
            return {};
        }
        for (quintptr entry = 0; entry < count; ++entry) {
            result[first + entry] =
                ((entries[entry] >> present) & 1) && ((entries[entry] >> fileOrShared) & 1);
        }
    }
    return result;
}

/// What was mapped at the end of the launch, by the part of the file mapped.
using PageSet = std::map<FileMapping::Part, std::vector<bool>>;

/// Like the mappings it describes, this belongs to the process as a whole.
PageSet &idlePages()
{
    static PageSet pages;
    return pages;
}
bool idlePagesRemembered = false;

template <typename Visit> void forEachMapping(Visit visit)
{
    const int pagemap = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (pagemap < 0) {
        return;
    }
    const auto pageSize = quintptr(sysconf(_SC_PAGESIZE));
    for (const FileMapping &mapping : readOnlyFileMappings()) {
        const std::vector<bool> present = presentPages(pagemap, mapping, pageSize);
        if (!present.empty()) {
            visit(mapping, present, pageSize);
        }
    }
    close(pagemap);
}

void unmapPagesSinceIdle()
{
    forEachMapping(
        [](const FileMapping &mapping, const std::vector<bool> &present, quintptr pageSize) {
            const auto known = idlePages().find(mapping.part);
            const std::vector<bool> *before = known != idlePages().end() ? &known->second : nullptr;
            const auto keep = [&](size_t page) {
                return !present[page] || (before && page < before->size() && (*before)[page]);
            };
            // Runs of pages mapped since, each unmapped in one call.
            size_t page = 0;
            while (page < present.size()) {
                if (keep(page)) {
                    ++page;
                    continue;
                }
                const size_t first = page;
                while (page < present.size() && !keep(page)) {
                    ++page;
                }
                madvise(reinterpret_cast<void *>(mapping.start + first * pageSize),
                        (page - first) * pageSize, MADV_DONTNEED);
            }
        });
}
#endif

} // namespace

void FreeMemory::giveBack()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
#if defined(Q_OS_LINUX)
    if (idlePagesRemembered) {
        unmapPagesSinceIdle();
    }
#endif
}

void FreeMemory::giveBackLater()
{
    // After the close has been handled, with what it let go.
    QTimer::singleShot(0, [] { giveBack(); });
}

void FreeMemory::rememberIdlePages()
{
#if defined(Q_OS_LINUX)
    idlePages().clear();
    forEachMapping([](const FileMapping &mapping, const std::vector<bool> &present, quintptr) {
        // A mapping without a page mapped has nothing to keep.
        if (std::find(present.cbegin(), present.cend(), true) != present.cend()) {
            idlePages()[mapping.part] = present;
        }
    });
    idlePagesRemembered = true;
#endif
}
