#include "app/FreeMemory.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

// What a closed window gave back: the pages of read-only file mappings mapped after the idle
// program's were noted go, those noted stay, and a page the process holds a private copy of
// (here a page written before its mapping was made read-only) is never touched.

namespace {

const long pageSize = sysconf(_SC_PAGESIZE);
constexpr int pages = 64;

/// A file of `pages` pages, each filled with its number plus `seed`.
struct PageFile
{
    explicit PageFile(char seed) : file(folder.filePath(QString(QLatin1Char(seed))))
    {
        // A named file, as a library or a font is (an unnamed temporary one counts as deleted).
        QVERIFY(file.open(QIODevice::ReadWrite));
        for (int page = 0; page < pages; ++page) {
            file.write(QByteArray(int(pageSize), char(seed + page)));
        }
        file.flush();
    }
    char *map(int protection, int flags)
    {
        void *at = mmap(nullptr, size_t(pages * pageSize), protection, flags, file.handle(), 0);
        return at == MAP_FAILED ? nullptr : static_cast<char *>(at);
    }
    QTemporaryDir folder;
    QFile file;
};

/// Which of the pages at `start` are mapped into this process, from /proc/self/pagemap.
std::vector<bool> present(const char *start)
{
    std::vector<quint64> entries(pages);
    const int pagemap = open("/proc/self/pagemap", O_RDONLY);
    const auto bytes = ssize_t(entries.size() * sizeof(quint64));
    const bool read =
        pagemap >= 0 && pread(pagemap, entries.data(), size_t(bytes),
                              off_t(quintptr(start) / quintptr(pageSize) * 8)) == bytes;
    if (pagemap >= 0) {
        close(pagemap);
    }
    std::vector<bool> result(pages);
    for (int page = 0; read && page < pages; ++page) {
        result[size_t(page)] = (entries[size_t(page)] >> 63) & 1;
    }
    return result;
}

int touch(const char *start, int from, int to)
{
    int sum = 0;
    for (int page = from; page < to; ++page) {
        sum += *static_cast<const volatile char *>(start + page * pageSize);
    }
    return sum;
}

} // namespace

class FreeMemoryTest : public QObject
{
    Q_OBJECT

private slots:
    void pagesMappedSinceTheLaunchGoAndTheRestStays();
};

void FreeMemoryTest::pagesMappedSinceTheLaunchGoAndTheRestStays()
{
#ifndef Q_OS_LINUX
    QSKIP("Only Linux says which pages are mapped (/proc/self/pagemap)");
#endif
    PageFile idleFile('a');
    PageFile windowFile('A');
    PageFile copiedFile('0');
    char *idle = idleFile.map(PROT_READ, MAP_PRIVATE);
    QVERIFY(idle);
    // What the idle program uses: the first quarter.
    touch(idle, 0, pages / 4);
    const std::vector<bool> atLaunch = present(idle);
    QVERIFY(atLaunch[0]);
    FreeMemory::rememberIdlePages();

    // A window uses the rest of that file, and another file entirely; a library it loads has a
    // page written to (relocated), then made read-only: the process's own copy, not the file's.
    char *window = windowFile.map(PROT_READ, MAP_PRIVATE);
    QVERIFY(window);
    char *copied = copiedFile.map(PROT_READ | PROT_WRITE, MAP_PRIVATE);
    QVERIFY(copied);
    copied[0] = 'X';
    QCOMPARE(mprotect(copied, size_t(pages * pageSize), PROT_READ), 0);
    touch(idle, 0, pages);
    touch(window, 0, pages);
    touch(copied, 0, pages);
    QVERIFY(present(window)[pages - 1]);

    FreeMemory::giveBack();

    const std::vector<bool> idleAfter = present(idle);
    const std::vector<bool> windowAfter = present(window);
    for (int page = 0; page < pages; ++page) {
        QVERIFY2(idleAfter[size_t(page)] == atLaunch[size_t(page)],
                 qPrintable(QString::number(page)));
        QVERIFY2(!windowAfter[size_t(page)], qPrintable(QString::number(page)));
    }
    // The private copy is as it was written; the rest reads as the files say.
    QVERIFY(present(copied)[0]);
    QCOMPARE(copied[0], 'X');
    for (int page = 0; page < pages; ++page) {
        QCOMPARE(idle[page * pageSize + 1], char('a' + page));
        QCOMPARE(window[page * pageSize + 1], char('A' + page));
    }
    munmap(idle, size_t(pages * pageSize));
    munmap(window, size_t(pages * pageSize));
    munmap(copied, size_t(pages * pageSize));
}

QTEST_GUILESS_MAIN(FreeMemoryTest)
#include "tst_ui_freememory.moc"
