// Starts a Windows GUI program under Wine as Windows starts it, where Wine
// does not: Wine hands a GUI program its parent's standard handles, and
// Windows' cmd.exe gives it none.
//   windows_start console PROGRAM [ARGUMENT...]
//     shares a console of its own with the program, as cmd.exe does, and
//     once the program ends prints the text that console shows;
//   windows_start no-console PROGRAM [ARGUMENT...]
//     starts it with no console at all, as Explorer does, and prints the
//     title and text of the first message box it shows, as a screen reader
//     reads them (Wine's message boxes copy nothing with Ctrl+C).
// Exits with the program's status.
#include <windows.h>

#include <stdio.h>
#include <wchar.h>

static void Append(wchar_t *commandLine, size_t room, const wchar_t *argument)
{
    if (commandLine[0])
        wcsncat(commandLine, L" ", room - wcslen(commandLine) - 1);
    const int quote = wcschr(argument, L' ') != NULL;
    if (quote)
        wcsncat(commandLine, L"\"", room - wcslen(commandLine) - 1);
    wcsncat(commandLine, argument, room - wcslen(commandLine) - 1);
    if (quote)
        wcsncat(commandLine, L"\"", room - wcslen(commandLine) - 1);
}

// Every row of the console up to its cursor, as UTF-8 lines.
static void PrintConsole(HANDLE output)
{
    const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       NULL, OPEN_EXISTING, 0, NULL);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (console == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(console, &info))
        return;
    for (SHORT row = 0; row <= info.dwCursorPosition.Y; ++row) {
        wchar_t line[512];
        DWORD read = 0;
        const COORD at = {0, row};
        ReadConsoleOutputCharacterW(console, line, info.dwSize.X < 512 ? info.dwSize.X : 512, at, &read);
        while (read > 0 && line[read - 1] == L' ')
            --read;
        char bytes[2048];
        int size = WideCharToMultiByte(CP_UTF8, 0, line, (int)read, bytes, sizeof bytes - 1, NULL, NULL);
        bytes[size++] = '\n';
        DWORD written;
        WriteFile(output, bytes, (DWORD)size, &written, NULL);
    }
}

static void PrintUtf8(HANDLE output, const wchar_t *text)
{
    char bytes[8192];
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes, sizeof bytes, NULL, NULL);
    DWORD written;
    if (size > 1)
        WriteFile(output, bytes, (DWORD)size - 1, &written, NULL);
    WriteFile(output, "\n", 1, &written, NULL);
}

struct Search
{
    DWORD processId;
    HWND found;
};

static BOOL CALLBACK FindMessageBox(HWND window, LPARAM parameter)
{
    struct Search *search = (struct Search *)parameter;
    DWORD processId = 0;
    wchar_t className[64];
    GetWindowThreadProcessId(window, &processId);
    if (processId != search->processId || !IsWindowVisible(window)
        || !GetClassNameW(window, className, 64) || wcscmp(className, L"#32770") != 0)
        return TRUE;
    search->found = window;
    return FALSE;
}

static BOOL CALLBACK PrintStaticText(HWND control, LPARAM output)
{
    wchar_t className[64];
    wchar_t text[4096];
    if (GetClassNameW(control, className, 64) && _wcsicmp(className, L"Static") == 0
        && GetWindowTextW(control, text, 4096) > 0)
        PrintUtf8((HANDLE)output, text);
    return TRUE;
}

static void PrintMessageBox(HANDLE output, const PROCESS_INFORMATION *process)
{
    struct Search search = {process->dwProcessId, NULL};
    for (int tries = 0; tries < 600 && !search.found; ++tries) {
        if (WaitForSingleObject(process->hProcess, 50) == WAIT_OBJECT_0)
            return;
        EnumWindows(FindMessageBox, (LPARAM)&search);
    }
    if (!search.found)
        return;
    wchar_t title[256];
    GetWindowTextW(search.found, title, 256);
    PrintUtf8(output, title);
    EnumChildWindows(search.found, PrintStaticText, (LPARAM)output);
}

int wmain(int argc, wchar_t **argv)
{
    if (argc < 3 || (wcscmp(argv[1], L"console") != 0 && wcscmp(argv[1], L"no-console") != 0)) {
        fputs("usage: windows_start console|no-console PROGRAM [ARGUMENT...]\n", stderr);
        return 125;
    }
    const int shareConsole = wcscmp(argv[1], L"console") == 0;
    wchar_t commandLine[4096] = L"";
    for (int i = 2; i < argc; ++i)
        Append(commandLine, sizeof commandLine / sizeof *commandLine, argv[i]);

    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    FreeConsole();
    if (shareConsole && !AllocConsole()) {
        fprintf(stderr, "windows_start: no console (error %lu)\n", GetLastError());
        return 125;
    }
    STARTUPINFOW startup = {.cb = sizeof startup, .dwFlags = STARTF_USESTDHANDLES}; // and no handles
    PROCESS_INFORMATION process;
    if (!CreateProcessW(NULL, commandLine, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) {
        fprintf(stderr, "windows_start: could not start the program (error %lu)\n", GetLastError());
        return 125;
    }
    if (!shareConsole)
        PrintMessageBox(output, &process);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 125;
    GetExitCodeProcess(process.hProcess, &status);
    if (shareConsole)
        PrintConsole(output);
    return (int)status;
}
