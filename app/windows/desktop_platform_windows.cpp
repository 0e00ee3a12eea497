#include "../desktop_platform.h"

#include <QAccessible>
#include <QWidget>

#include <windows.h>
#include <shellapi.h>

void PrepareDesktopPlatform()
{
    // Nothing to settle: Windows has no SIGPIPE, and its one platform plugin
    // draws through the system, with no display server to choose or lose.
}

// Windows' fonts are the system's own, read by the system: nothing to start early.
void StartReadingFontConfiguration() {}
void WaitForFontConfiguration() {}

QStringList QtDefaultPlatforms()
{
    return {QStringLiteral("windows")};
}

QStringList CommandLineArguments(int, char *[])
{
    QStringList arguments;
    int count = 0;
    if (wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i)
            arguments << QString::fromWCharArray(wide[i]);
        LocalFree(wide);
    }
    return arguments;
}

QString MoreHelp()
{
    return QStringLiteral("More in README.txt beside velkaris.exe.");
}

namespace {

bool WriteTo(HANDLE handle, const QString &text)
{
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return false;
    DWORD mode = 0;
    DWORD written = 0;
    if (GetConsoleMode(handle, &mode)) {
        return WriteConsoleW(handle, reinterpret_cast<const wchar_t *>(text.utf16()), DWORD(text.size()),
                             &written, nullptr);
    }
    const QByteArray bytes = text.toLocal8Bit(); // a file or a pipe, as the C runtime would write it
    return WriteFile(handle, bytes.constData(), DWORD(bytes.size()), &written, nullptr);
}

} // namespace

void ShowStartText(StartText kind, const QString &text)
{
    // A GUI program has standard handles only where its starter redirected
    // them ("velkaris --help > help.txt", a pipe); cmd.exe and PowerShell
    // otherwise give it none, but it may write to their console.
    if (WriteTo(GetStdHandle(kind == StartText::Answer ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE), text))
        return;
    // Denied: the program has a console already (Wine gives a GUI program its parent's).
    const bool attached = AttachConsole(ATTACH_PARENT_PROCESS);
    if (attached || GetLastError() == ERROR_ACCESS_DENIED) {
        const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           nullptr, OPEN_EXISTING, 0, nullptr);
        const bool written = WriteTo(console, text);
        if (console != INVALID_HANDLE_VALUE)
            CloseHandle(console);
        if (attached)
            FreeConsole();
        if (written)
            return;
    }
    // Started from Explorer, a shortcut or a file dropped onto the .exe.
    const QString shown = text.trimmed();
    MessageBoxW(nullptr, reinterpret_cast<const wchar_t *>(shown.utf16()), L"Velkaris",
                MB_OK | (kind == StartText::Answer ? MB_ICONINFORMATION : MB_ICONERROR));
}

void AnnounceNote(QWidget *note, const QString &text)
{
    // Narrator and NVDA speak the tool tips of Windows' own tool tip class
    // only; what they speak of any program is a UI Automation notification.
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent announcement(note, text);
    QAccessible::updateAccessibility(&announcement);
#else
    // Qt 6.4 has no announcement event: its Windows platform raises the
    // notification for a value change that carries a text.
    QAccessibleValueChangeEvent announcement(note, text);
    QAccessible::updateAccessibility(&announcement);
#endif
}
