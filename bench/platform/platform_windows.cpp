/*
 * Answers the platform questions through Win32 calls. The library search settings apply to the
 * whole process. Console events arrive through a handler that shares one pointer to the caller's
 * flag.
 */
#include "platform.h"

#include <windows.h>

#include <string>
#include <vector>

namespace bench::platform {

unsigned long this_process()
{
    return GetCurrentProcessId();
}

bool process_may_live(unsigned long process)
{
    HANDLE handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(process));
    if (handle == nullptr) {
        return GetLastError() != ERROR_INVALID_PARAMETER;  // no such process
    }
    DWORD code = 0;
    // STILL_ACTIVE is an ordinary number (259), so a process that exited with it counts as living,
    // as does one whose code cannot be read.
    bool running = !GetExitCodeProcess(handle, &code) || code == STILL_ACTIVE;
    CloseHandle(handle);
    return running;
}

bool owned_by_this_user(const std::filesystem::path&)
{
    return true;
}

const char* system_name()
{
    return "windows";
}

std::filesystem::path program_file()
{
    std::vector<wchar_t> name(MAX_PATH);
    while (true) {
        DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0) {
            return {};
        }
        // A path that does not fit is cut and its length reported as the full buffer size, so only
        // a smaller length is whole. The buffer then doubles: 260, 520, 1040.
        if (length < name.size()) {
            return std::filesystem::path(std::wstring(name.data(), length));
        }
        name.resize(name.size() * 2);
    }
}

bool under_wine()
{
    // Worked out once, on the first call; Wine's ntdll exports this extra function.
    static const bool wine = [] {
        HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
    }();
    return wine;
}

void search_libraries_in(const std::filesystem::path& folder)
{
    // A bare LoadLibrary("GaugeSound") would find the copy beside the
    // program first; from here on it searches the system folder and ours.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_USER_DIRS);
    AddDllDirectory(folder.wstring().c_str());
}

void stop_searching_libraries_in(const std::filesystem::path&)
{
}

namespace {

std::atomic<bool>* interrupt_flag = nullptr;

// Windows runs this on a thread of its own, hence the atomic flag. FALSE hands other events to the
// next handler.
BOOL WINAPI on_console_signal(DWORD signal)
{
    if (signal == CTRL_C_EVENT || signal == CTRL_BREAK_EVENT || signal == CTRL_CLOSE_EVENT) {
        *interrupt_flag = true;
        return TRUE;
    }
    return FALSE;
}

}  // namespace

void catch_interrupts(std::atomic<bool>& flag)
{
    // Set before the handler is registered, since the handler dereferences it unchecked.
    interrupt_flag = &flag;
    SetConsoleCtrlHandler(on_console_signal, TRUE);
}

}  // namespace bench::platform
