// Every DLL the program loads comes from System32, never from the folder the
// .exe was unpacked in (a Downloads folder, where a web page can drop a DLL
// of any name). The imports that are not KnownDLLs are delay-loaded (see
// CMakeLists.txt), and before anything can load one, the search is set to
// System32 alone: in a TLS callback, which Windows' loader calls once the
// static imports (KnownDLLs) are in and before the C runtime starts, so before any static
// constructor of Qt and any system library the program calls loads a DLL by name.
#include <windows.h>

#include <cstddef>

namespace {

void NTAPI SearchSystem32Only(PVOID, DWORD reason, PVOID)
{
    if (reason != DLL_PROCESS_ATTACH)
        return;
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    SetDllDirectoryW(L""); // and never the current folder
}

} // namespace

// MinGW-w64's TLS directory calls the callbacks between .CRT$XLA and .CRT$XLZ
// in name order: .CRT$XLB comes before the C runtime's thread-local data
// (.CRT$XLC) and winpthreads' (.CRT$XLF).
extern "C" __attribute__((section(".CRT$XLB"), used)) const PIMAGE_TLS_CALLBACK velkarisSearchSystem32Only =
        SearchSystem32Only;

// The load configuration's fields up to those of structured exception
// handling, as Windows lays them out for a 64-bit program (MinGW-w64's
// headers name DependentLoadFlags Reserved1 before version 11).
struct LoadConfiguration
{
    DWORD size = 0;
    DWORD timeDateStamp = 0;
    WORD majorVersion = 0;
    WORD minorVersion = 0;
    DWORD globalFlagsClear = 0;
    DWORD globalFlagsSet = 0;
    DWORD criticalSectionDefaultTimeout = 0;
    ULONGLONG deCommitFreeBlockThreshold = 0;
    ULONGLONG deCommitTotalFreeThreshold = 0;
    ULONGLONG lockPrefixTable = 0;
    ULONGLONG maximumAllocationSize = 0;
    ULONGLONG virtualMemoryThreshold = 0;
    ULONGLONG processAffinityMask = 0;
    DWORD processHeapFlags = 0;
    WORD csdVersion = 0;
    WORD dependentLoadFlags = 0;
    ULONGLONG editList = 0;
    ULONGLONG securityCookie = 0;
    ULONGLONG seHandlerTable = 0;
    ULONGLONG seHandlerCount = 0;
};
static_assert(offsetof(LoadConfiguration, seHandlerCount) == offsetof(IMAGE_LOAD_CONFIG_DIRECTORY64, SEHandlerCount));

// The delay import descriptors of dlltool's libraries (CMakeLists.txt) lie
// in .text$2, between these two labels, as the linker sorts .text$ sections
// by name; the second starts the table's terminating null descriptor.
asm(".section .text$1,\"dr\"\n"
    ".balign 16\n"
    "velkarisDelayImports:\n"
    ".section .text$3,\"dr\"\n"
    ".balign 16\n"
    "velkarisDelayImportsEnd:\n"
    ".fill 32, 1, 0\n"
    ".text\n");
extern "C" const char velkarisDelayImports[];
extern "C" const char velkarisDelayImportsEnd[];

struct LoadConfigurationSection
{
    LoadConfiguration configuration;
    const char *delayImports = nullptr;
    const char *delayImportsEnd = nullptr;
};

// Windows 10 and later apply DependentLoadFlags to the static imports
// themselves. GNU ld (2.40 and 2.44) sets neither the load configuration's
// directory from _load_config_used nor the delay imports' directory: the
// build's post-link step (set_load_config.py) points them at what this
// section holds, which the link keeps (--require-defined).
extern "C" __attribute__((section(".lcfg"), used)) const LoadConfigurationSection _load_config_used = {
        {.size = sizeof(LoadConfiguration), .dependentLoadFlags = LOAD_LIBRARY_SEARCH_SYSTEM32},
        velkarisDelayImports,
        velkarisDelayImportsEnd};
