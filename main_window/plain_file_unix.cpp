#include "plain_file.h"

#include <QFile>

#include <cerrno>
#include <cstdint>

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

PlainFile Found(PlainFile::Found found)
{
    PlainFile read;
    read.found = found;
    return read;
}

PlainFile Unreadable(int error)
{
    return {PlainFile::Found::Unreadable, {}, qt_error_string(error), error == ENOENT};
}

// The 2 MiB pages inside the buffer backed by huge pages as they are first
// written: a long file's read faults in a few pages instead of a thousand.
void AdviseHugePages(void *data, std::size_t size)
{
    constexpr std::uintptr_t Huge = 2 << 20;
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(data) + Huge - 1) & ~(Huge - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(Huge - 1);
    if (end > first)
        ::madvise(reinterpret_cast<void *>(first), end - first, MADV_HUGEPAGE);
}

// Up to `limit` + 1 bytes, so that a file grown since it was looked at shows
// as too long; errno's value, or 0.
int ReadUpTo(int fd, qsizetype limit, QByteArray &bytes)
{
    bytes.resize(limit + 1);
    AdviseHugePages(bytes.data(), std::size_t(bytes.size()));
    qsizetype filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        // A standard input that its starter left non-blocking: wait for it.
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd readable{fd, POLLIN, 0};
            ::poll(&readable, 1, -1);
            continue;
        }
        if (got < 0)
            return errno;
        if (got == 0)
            break;
        filled += got;
    }
    bytes.resize(filled);
    return 0;
}

// `stream`: a pipe, a socket or a terminal is read to its end as well.
PlainFile ReadOpened(int fd, qsizetype limit, bool stream = false)
{
    struct stat opened = {};
    if (::fstat(fd, &opened) != 0)
        return Unreadable(errno);
    if (S_ISDIR(opened.st_mode))
        return Found(PlainFile::Found::Folder);
    if (!S_ISREG(opened.st_mode) && !stream)
        return Found(PlainFile::Found::NotPlain);
    if (S_ISREG(opened.st_mode) && opened.st_size > limit)
        return Found(PlainFile::Found::TooLong);
    PlainFile read;
    if (const int error = ReadUpTo(fd, limit, read.bytes))
        return Unreadable(error);
    read.found = read.bytes.size() > limit ? PlainFile::Found::TooLong : PlainFile::Found::Bytes;
    return read;
}

} // namespace

PlainFile ReadPlainFile(const QString &path, qsizetype limit)
{
    // O_NONBLOCK: a pipe without a writer, or a device, opens at once instead
    // of waiting. O_NOCTTY: a terminal never becomes the program's own.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return Unreadable(errno);
    PlainFile read = ReadOpened(fd, limit);
    ::close(fd);
    return read;
}

PlainFile ReadStandardInput(qsizetype limit)
{
    return ReadOpened(STDIN_FILENO, limit, true);
}

void GiveBackLongTexts()
{
    // glibc raises its threshold for mapping a block to the largest block
    // freed, then keeps up to twice that in its heap: after a 2 MB paste, the
    // next one's bytes and text stayed resident. Held at its starting value,
    // each block of a long text is mapped and unmapped.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

std::u16string RoomForText(std::size_t units)
{
    std::u16string room;
    room.reserve(units);
    AdviseHugePages(room.data(), room.capacity() * sizeof(char16_t));
    return room;
}
