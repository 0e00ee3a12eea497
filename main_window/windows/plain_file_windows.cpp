#include "../plain_file.h"

#include <windows.h>

namespace {

PlainFile Found(PlainFile::Found found)
{
    PlainFile read;
    read.found = found;
    return read;
}

PlainFile Unreadable(DWORD error)
{
    // Windows' words end with a full stop; the sentence they go into has its own.
    QString words = qt_error_string(int(error));
    if (words.endsWith(u'.'))
        words.chop(1);
    return {PlainFile::Found::Unreadable, {}, words, error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND};
}

// Up to `limit` + 1 bytes, so that a file grown since shows as too long. A
// pipe whose writer has closed it ends as a file does.
PlainFile ReadToEnd(HANDLE file, qsizetype limit)
{
    PlainFile read;
    read.bytes.resize(limit + 1);
    qsizetype filled = 0;
    while (filled < read.bytes.size()) {
        DWORD got = 0;
        if (!ReadFile(file, read.bytes.data() + filled, DWORD(read.bytes.size() - filled), &got, nullptr)) {
            if (GetLastError() == ERROR_BROKEN_PIPE)
                break;
            return Unreadable(GetLastError());
        }
        if (got == 0)
            break;
        filled += got;
    }
    read.bytes.resize(filled);
    read.found = filled > limit ? PlainFile::Found::TooLong : PlainFile::Found::Bytes;
    return read;
}

// `stream`: a pipe or a console is read to its end as well.
PlainFile ReadOpened(HANDLE file, qsizetype limit, bool stream = false)
{
    // A pipe or a device (CON, COM1, NUL) is no file of the disk's.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        if (!stream)
            return Found(PlainFile::Found::NotPlain);
        return ReadToEnd(file, limit);
    }
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!GetFileInformationByHandle(file, &info))
        return Unreadable(GetLastError());
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return Found(PlainFile::Found::Folder);
    const qint64 size = (qint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size > limit)
        return Found(PlainFile::Found::TooLong);
    return ReadToEnd(file, limit);
}

} // namespace

PlainFile ReadPlainFile(const QString &path, qsizetype limit)
{
    // FILE_FLAG_BACKUP_SEMANTICS opens a folder too, to say that it is one.
    const HANDLE file = CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return Unreadable(GetLastError());
    PlainFile read = ReadOpened(file, limit);
    CloseHandle(file);
    return read;
}

PlainFile ReadStandardInput(qsizetype limit)
{
    // cmd.exe and PowerShell give a GUI program a standard input only where
    // they redirect one ("< server.cfg", a pipe).
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (input == nullptr || input == INVALID_HANDLE_VALUE)
        return Unreadable(ERROR_INVALID_HANDLE);
    return ReadOpened(input, limit, true);
}

void GiveBackLongTexts()
{
    // Windows' heap maps a block of a long text's size by itself, and unmaps
    // it as it is freed.
}

std::u16string RoomForText(std::size_t units)
{
    std::u16string room;
    room.reserve(units);
    return room;
}
