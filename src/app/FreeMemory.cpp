#include "app/FreeMemory.h"

#include <QTimer>
#include <optional>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(Q_OS_LINUX)
#include <QByteArray>
#include <QFile>
#include <QList>
#include <fcntl.h>
#include <map>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>
#endif

namespace {

#if defined(Q_OS_LINUX)
/// A mapping of a file that is never written through it (code, read-only data, a font, the
/// ICU data) and holds no private copy of any of its pages: every resident page is the file's
/// own page in the page cache, so unmapping one loses nothing.
struct FileMapping
{
    quintptr start = 0;
    quintptr end = 0;
    QByteArray path;
    quint64 offset = 0;
};

/// The read-only file mappings that have resident pages, from /proc/self/smaps.
std::vector<FileMapping> readOnlyFileMappings()
{
    std::vector<FileMapping> found;
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly)) {
        return found;
    }
    std::optional<FileMapping> current;
    bool resident = false;
    bool privatePages = false;
    const auto finish = [&] {
        if (current && resident && !privatePages) {
            found.push_back(*current);
        }
        current.reset();
        resident = false;
        privatePages = false;
    };
    const auto kilobytes = [](const QByteArray &line) {
        return line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toLongLong();
    };
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        // A mapping's first line is "start-end perms offset device inode [path]"; the lines
        // of its figures are "Name:   value kB".
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 5 && fields.at(1).size() == 4 && fields.at(0).contains('-') &&
            !fields.at(0).endsWith(':')) {
            finish();
            const QByteArray &perms = fields.at(1);
            const QByteArray path = fields.size() == 6 ? fields.at(5) : QByteArray();
            if (perms.at(0) != 'r' || perms.at(1) != '-' || !path.startsWith('/') ||
                path.startsWith("/dev/")) {
                continue;
            }
            const QList<QByteArray> range = fields.at(0).split('-');
            bool startRead = false;
            bool endRead = false;
            bool offsetRead = false;
            FileMapping mapping{quintptr(range.at(0).toULongLong(&startRead, 16)),
                                quintptr(range.value(1).toULongLong(&endRead, 16)), path,
                                fields.at(2).toULongLong(&offsetRead, 16)};
            if (startRead && endRead && offsetRead && mapping.end > mapping.start) {
                current = mapping;
            }
        } else if (current) {
            if (line.startsWith("Rss:")) {
                resident = kilobytes(line) > 0;
            } else if (line.startsWith("Anonymous:") || line.startsWith("Swap:")) {
                privatePages = privatePages || kilobytes(line) > 0;
            }
        }
    }
    finish();
    return found;
}

/// Which of a mapping's pages are mapped into this process now, from /proc/self/pagemap.
std::vector<bool> presentPages(int pagemap, const FileMapping &mapping, quintptr pageSize)
{
    const quintptr pages = (mapping.end - mapping.start) / pageSize;
    std::vector<quint64> entries(pages);
    const auto bytes = ssize_t(pages * sizeof(quint64));
    if (pread(pagemap, entries.data(), size_t(bytes), off_t(mapping.start / pageSize * 8)) !=
        bytes) {
        return {};
    }
    std::vector<bool> present(pages);
    for (quintptr page = 0; page < pages; ++page) {
        present[page] = (entries[page] >> 63) & 1;
    }
    return present;
}

/// What was mapped when the launch settled, by file and offset (a library mapped again at
/// another address, after a plugin came and went, is the same file).
using PageSet = std::map<std::pair<QByteArray, quint64>, std::vector<bool>>;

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
            const auto known = idlePages().find({mapping.path, mapping.offset});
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
        idlePages()[{mapping.path, mapping.offset}] = present;
    });
    idlePagesRemembered = true;
#endif
}
