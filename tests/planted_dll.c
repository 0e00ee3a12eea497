// A stand-in for a Windows DLL, planted beside a program as a web page can
// drop one into a Downloads folder: loaded, it leaves a marker beside itself,
// NAME.dll.ran, holding the path of the program that ran its code.
#include <windows.h>

#include <wchar.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)reserved;
    if (reason != DLL_PROCESS_ATTACH)
        return TRUE;
    wchar_t marker[MAX_PATH + 8];
    const DWORD length = GetModuleFileNameW(instance, marker, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return TRUE;
    wcscat(marker, L".ran");
    const HANDLE file = CreateFileW(marker, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return TRUE;
    char program[MAX_PATH * 3];
    wchar_t path[MAX_PATH];
    const DWORD pathLength = GetModuleFileNameW(NULL, path, MAX_PATH);
    const int size = WideCharToMultiByte(CP_UTF8, 0, path, (int)pathLength, program, sizeof program, NULL, NULL);
    DWORD written;
    WriteFile(file, program, (DWORD)size, &written, NULL);
    CloseHandle(file);
    return TRUE;
}
