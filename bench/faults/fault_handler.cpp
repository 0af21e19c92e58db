#include "fault_handler.h"

#include "callback_site.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <csignal>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace bench {
namespace {

#if defined(_WIN32)
using path_char = wchar_t;
#else
using path_char = char;
#endif

// What a fault report needs: the call into a module, and what to clean up.
struct fault_state {
    module_call_state call;
    path_char cleanup_folder[4096];
    path_char cleanup_lock[4096];
};
fault_state own_state;
// In the Windows build the state lives in memory the watching process reads
// (see watch_from_outside); elsewhere here.
fault_state* state_store = &own_state;


#if defined(_WIN32)
// Shared between the watcher and the copy that works.
struct watched_page {
    uint32_t signature;
    volatile LONG finished;  // the copy ended by itself
    volatile LONG reported;  // its fault handler wrote the line
    uintptr_t image_base;    // where the copy's program lies: its texts are the watcher's, moved by the difference
    fault_state state;
    standin::callback_site site;
};
constexpr uint32_t watched_signature = 0x47425743;  // "CWBG"
constexpr const wchar_t* watched_variable = L"GAUGE_BENCH_WATCHED_PAGE";
watched_page* watched = nullptr;
#endif

void copy_path(path_char (&into)[4096], const std::filesystem::path& path)
{
    const auto& text = path.native();
    size_t length = text.size() < 4095 ? text.size() : 0;  // a longer path is not cleaned up rather than cut
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length), into);
    into[length] = 0;
}

// A line built without allocating: the handler may run in the middle of
// anything, the allocator included.
class line_buffer {
public:
    line_buffer& operator<<(const char* text)
    {
        for (; text != nullptr && *text != '\0' && length_ + 2 < sizeof text_; ++text) {
            // A module's text stays on one line.
            text_[length_++] = static_cast<unsigned char>(*text) < 0x20 ? '?' : *text;
        }
        return *this;
    }
    line_buffer& number(int64_t value)
    {
        char digits[24];
        int count = 0;
        uint64_t magnitude = value < 0 ? static_cast<uint64_t>(-(value + 1)) + 1 : static_cast<uint64_t>(value);
        do {
            digits[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (value < 0) {
            *this << "-";
        }
        while (count > 0 && length_ + 2 < sizeof text_) {
            text_[length_++] = digits[--count];
        }
        return *this;
    }
    line_buffer& hex(uintptr_t value)
    {
        char digits[2 + 2 * sizeof value + 1] = "0x";
        for (size_t i = 0; i < 2 * sizeof value; ++i) {
            digits[2 + i] = "0123456789abcdef"[(value >> (4 * (2 * sizeof value - 1 - i))) & 0xF];
        }
        digits[sizeof digits - 1] = '\0';
        return *this << digits;
    }
    const char* finish()
    {
        text_[length_++] = '\n';
        text_[length_] = '\0';
        return text_;
    }
    size_t size() const { return length_; }

private:
    char text_[1536] = {};
    size_t length_ = 0;
};

const char* service_name(int32_t service)
{
    switch (service) {
    case 2: return "install";
    case 4: return "initialise";
    case 6: return "update";
    case 10: return "draw";
    case 12: return "kill";
    default: return "another service";
    }
}

// "gauge-bench: module M, gauge G: the needle callback of element 1 faulted
// during draw (access violation writing address 0x10); the bench stopped"
const char* as_it_is(const char* text)
{
    return text;
}

void describe_call(line_buffer& line, const module_call_state& call, const standin::callback_site& site,
                   const char* (*text)(const char*) = as_it_is)
{
    line << "gauge-bench: module " << call.module << ", gauge "
         << (call.gauge[0] != '\0' ? call.gauge : "not yet created") << ": ";
    const char* phase = call.phase != nullptr ? text(call.phase) : nullptr;
    phase = phase != nullptr ? phase : "a call into the module";
    if (site.callback != nullptr) {
        const char* callback = text(site.callback);
        line << "the " << (callback != nullptr ? callback : "callback");
        if (site.element >= 0) {
            line << " of element ";
            line.number(site.element);
        }
        if (site.area >= 0) {
            line << " of area ";
            line.number(site.area);
        }
        if (site.service >= 0) {
            line << " for service ";
            line.number(site.service);
            line << " (" << service_name(site.service) << ")";
        }
        line << " faulted during " << phase;
    } else if (std::strcmp(phase, "loading") == 0 || std::strcmp(phase, "unloading") == 0) {
        line << "its entry point faulted while " << phase << " the module";
    } else {
        line << "it faulted while " << phase;
    }
}

#if defined(_WIN32)

// The report folder this run was building: its files, frames/ and itself.
void remove_tree(const wchar_t* folder, int depth)
{
    wchar_t pattern[4200];
    if (lstrlenW(folder) > 4000 || depth > 3) {
        return;
    }
    lstrcpyW(pattern, folder);
    lstrcatW(pattern, L"\\*");
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern, &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (lstrcmpW(found.cFileName, L".") == 0 || lstrcmpW(found.cFileName, L"..") == 0) {
                continue;
            }
            wchar_t inner[4200];
            lstrcpyW(inner, folder);
            lstrcatW(inner, L"\\");
            lstrcatW(inner, found.cFileName);
            bool folder_entry = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                                (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
            if (folder_entry) {
                remove_tree(inner, depth + 1);
            } else {
                DeleteFileW(inner);
            }
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(folder);
}

void write_line_and_end(line_buffer& line)
{
    if (watched != nullptr) {
        InterlockedExchange(&watched->reported, 1);
    }
    const char* text = line.finish();
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(line.size()), &written, nullptr);
    // A fault while cleaning up ends the program at once (see on_first_chance).
    static volatile LONG cleaning = 0;
    if (InterlockedExchange(&cleaning, 1) == 0 && state_store->cleanup_folder[0] != 0) {
        remove_tree(state_store->cleanup_folder, 0);
    }
    // Not ExitProcess: that would call the faulting module's entry point
    // again, perhaps under the loader's lock it faulted in.
    TerminateProcess(GetCurrentProcess(), 1);
}

// What Wine raises when a module calls a function its system libraries lack.
constexpr DWORD wine_missing_function = 0x80000100;

bool is_fault(DWORD code)
{
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_PRIV_INSTRUCTION:
    case EXCEPTION_STACK_OVERFLOW:
    case wine_missing_function:
        return true;
    default:
        return false;
    }
}

void describe_fault(line_buffer& line, const EXCEPTION_RECORD& record)
{
    switch (record.ExceptionCode) {
    case EXCEPTION_ACCESS_VIOLATION: {
        ULONG_PTR kind = record.NumberParameters >= 2 ? record.ExceptionInformation[0] : 0;
        line << "access violation " << (kind == 1 ? "writing" : kind == 8 ? "executing" : "reading") << " address ";
        line.hex(record.NumberParameters >= 2 ? record.ExceptionInformation[1] : 0);
        return;
    }
    case EXCEPTION_STACK_OVERFLOW: line << "stack overflow"; return;
    case EXCEPTION_ILLEGAL_INSTRUCTION: line << "illegal instruction"; return;
    case EXCEPTION_PRIV_INSTRUCTION: line << "privileged instruction"; return;
    case EXCEPTION_INT_DIVIDE_BY_ZERO: line << "integer division by zero"; return;
    case wine_missing_function: line << "a call to a system function Wine does not have"; return;
    default:
        line << "exception ";
        line.hex(record.ExceptionCode);
        return;
    }
}

LONG CALLBACK on_first_chance(EXCEPTION_POINTERS* exception)
{
    const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
    if (!state_store->call.active || !is_fault(record.ExceptionCode)) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    static volatile LONG reported = 0;
    if (InterlockedExchange(&reported, 1) != 0) {
        TerminateProcess(GetCurrentProcess(), 1);  // a second fault, while reporting the first
    }
    line_buffer line;
    describe_call(line, state_store->call, standin::current_callback_site());
    line << " (";
    describe_fault(line, record);
    line << " at ";
    line.hex(reinterpret_cast<uintptr_t>(record.ExceptionAddress));
    line << "); the bench stopped";
    write_line_and_end(line);
    return EXCEPTION_CONTINUE_SEARCH;
}

// A fault outside any module: the bench's own. Ends it as plainly, rather
// than handing the process to a debugger that waits.
LONG WINAPI on_unhandled(EXCEPTION_POINTERS* exception)
{
    line_buffer line;
    line << "gauge-bench: the bench itself faulted (";
    describe_fault(line, *exception->ExceptionRecord);
    line << " at ";
    line.hex(reinterpret_cast<uintptr_t>(exception->ExceptionRecord->ExceptionAddress));
    line << ")";
    write_line_and_end(line);
    return EXCEPTION_EXECUTE_HANDLER;
}


void mark_finished()
{
    if (watched != nullptr) {
        InterlockedExchange(&watched->finished, 1);
    }
}

// A text of the copy's program, read in the watcher's own image: only within
// it, and only as far as a NUL within 64 bytes.
uintptr_t copy_image_base = 0;
const char* in_own_image(const char* text)
{
    static char copies[4][80];  // a line quotes up to two texts
    static int next = 0;
    char* copy = copies[next++ % 4];
    const auto base = reinterpret_cast<uintptr_t>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const uintptr_t offset = reinterpret_cast<uintptr_t>(text) - copy_image_base;
    if (reinterpret_cast<uintptr_t>(text) < copy_image_base || offset >= nt->OptionalHeader.SizeOfImage - 64) {
        return nullptr;
    }
    const char* own = reinterpret_cast<const char*>(base + offset);
    MEMORY_BASIC_INFORMATION info{};
    if (VirtualQuery(own, &info, sizeof info) == 0 || info.State != MEM_COMMIT ||
        (info.Protect & (PAGE_READONLY | PAGE_READWRITE | PAGE_EXECUTE_READ | PAGE_WRITECOPY)) == 0) {
        return nullptr;
    }
    size_t length = 0;
    while (length < 64 && own[length] != '\0') {
        copy[length] = own[length];
        ++length;
    }
    copy[length] = '\0';
    return length < 64 ? copy : nullptr;
}

volatile LONG ctrl_c_seen = 0;
BOOL WINAPI on_ctrl_c_in_watcher(DWORD)
{
    InterlockedExchange(&ctrl_c_seen, 1);
    return TRUE;
}

void inherit(DWORD which)
{
    HANDLE handle = GetStdHandle(which);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
        SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
}

}  // namespace

std::optional<int> watch_from_outside()
{
    wchar_t value[32] = {};
    if (GetEnvironmentVariableW(watched_variable, value, 32) > 0) {
        // The copy that works: its state goes into the page the watcher reads.
        SetEnvironmentVariableW(watched_variable, nullptr);
        auto mapping = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(wcstoull(value, nullptr, 10)));
        void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(watched_page));
        if (view != nullptr && static_cast<watched_page*>(view)->signature == watched_signature) {
            watched = static_cast<watched_page*>(view);
            watched->image_base = reinterpret_cast<uintptr_t>(GetModuleHandleW(nullptr));
            state_store = &watched->state;
            standin::callback_site_store = &watched->site;
            std::atexit(mark_finished);
        }
        return std::nullopt;
    }
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, &inheritable, PAGE_READWRITE, 0, sizeof(watched_page),
                                        nullptr);
    auto* page = mapping != nullptr
                     ? static_cast<watched_page*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(watched_page)))
                     : nullptr;
    if (page == nullptr) {
        return std::nullopt;
    }
    page->signature = watched_signature;
    // The copy ends with the watcher, however the watcher ends.
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job != nullptr) {
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    }
    inherit(STD_INPUT_HANDLE);
    inherit(STD_OUTPUT_HANDLE);
    inherit(STD_ERROR_HANDLE);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    wchar_t program[4096];
    DWORD length = GetModuleFileNameW(nullptr, program, 4096);
    std::wstring command = GetCommandLineW();
    SetEnvironmentVariableW(watched_variable, std::to_wstring(reinterpret_cast<uintptr_t>(mapping)).c_str());
    PROCESS_INFORMATION copy{};
    const bool started = length > 0 && length < 4096 &&
                         CreateProcessW(program, command.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                                        nullptr, &startup, &copy);
    SetEnvironmentVariableW(watched_variable, nullptr);
    if (!started) {
        return std::nullopt;
    }
    if (job != nullptr) {
        AssignProcessToJobObject(job, copy.hProcess);
    }
    ResumeThread(copy.hThread);
    CloseHandle(copy.hThread);
    // Ctrl+C is the copy's to answer; the watcher waits for it to end, and
    // says nothing of a copy that Ctrl+C ended.
    SetConsoleCtrlHandler(on_ctrl_c_in_watcher, TRUE);
    WaitForSingleObject(copy.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(copy.hProcess, &status);
    // Ended by itself, or by its own fault report: nothing to add.
    if (page->finished != 0 || page->reported != 0) {
        return static_cast<int>(status);
    }
    // Otherwise the report folder the copy was building (made by it under a
    // name of its own) goes, and unless Ctrl+C ended it, the line is written.
    if (page->state.cleanup_folder[0] != 0) {
        page->state.cleanup_folder[4095] = 0;
        remove_tree(page->state.cleanup_folder, 0);
    }
    constexpr DWORD ended_by_ctrl_c = 0xC000013A;
    if (status == ended_by_ctrl_c || ctrl_c_seen != 0) {
        return static_cast<int>(status);
    }
    // Ended without a word: what it was doing is in the page.
    module_call_state call = page->state.call;
    call.module[sizeof call.module - 1] = '\0';
    call.gauge[sizeof call.gauge - 1] = '\0';
    standin::callback_site site = page->site;
    copy_image_base = page->image_base;
    line_buffer line;
    if (call.active) {
        describe_call(line, call, site, in_own_image);
        line << " (the system ended the program at once, with no fault report: the module broke its stack pointer, "
                "or ended the program itself); the bench stopped";
    } else {
        line << "gauge-bench: the program ended without a word (exit status ";
        line.number(status);
        line << ")";
    }
    const char* text = line.finish();
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(line.size()), &written, nullptr);
    return 1;
}

namespace {

#else

// The report folder this run was building, removed with system calls only:
// the fault may have come while the allocator held its lock.
struct directory_entry_record {
    uint64_t inode;
    int64_t offset;
    unsigned short length;
    unsigned char type;
    char name[1];
};

void remove_tree(int parent, const char* name, int depth)
{
    int folder = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        unlinkat(parent, name, 0);
        return;
    }
    bool removed_any = true;
    for (int pass = 0; removed_any && pass < 64; ++pass) {
        removed_any = false;
        lseek(folder, 0, SEEK_SET);
        alignas(8) char records[8192];
        long got = 0;
        while ((got = syscall(SYS_getdents64, folder, records, sizeof records)) > 0) {
            for (long at = 0; at < got;) {
                const auto* entry = reinterpret_cast<const directory_entry_record*>(records + at);
                at += entry->length;
                if (std::strcmp(entry->name, ".") == 0 || std::strcmp(entry->name, "..") == 0) {
                    continue;
                }
                if (entry->type == 4 /* a folder */ && depth < 3) {
                    remove_tree(folder, entry->name, depth + 1);
                } else {
                    unlinkat(folder, entry->name, 0);
                }
                removed_any = true;
            }
        }
    }
    close(folder);
    unlinkat(parent, name, AT_REMOVEDIR);
}

constexpr int fault_signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};
struct sigaction previous_actions[sizeof fault_signals / sizeof fault_signals[0]];

void on_fault(int signal_number, siginfo_t* info, void*)
{
    size_t index = 0;
    while (fault_signals[index] != signal_number) {
        ++index;
    }
    if (!state_store->call.active) {
        // The bench's own fault: back to whoever handled it before (the
        // sanitizers, or the default core dump), which the returning
        // instruction faults into again.
        sigaction(signal_number, &previous_actions[index], nullptr);
        return;
    }
    line_buffer line;
    describe_call(line, state_store->call, standin::current_callback_site());
    line << " (" << (signal_number == SIGSEGV ? "segmentation fault"
                     : signal_number == SIGBUS ? "bus error"
                     : signal_number == SIGILL ? "illegal instruction"
                                               : "arithmetic fault")
         << " at address ";
    line.hex(reinterpret_cast<uintptr_t>(info->si_addr));
    line << "); the bench stopped";
    const char* text = line.finish();
    ssize_t ignored = write(STDERR_FILENO, text, line.size());
    (void)ignored;
    // The signal stays blocked while this runs: a fault in the cleanup ends
    // the program by the default action rather than coming back here.
    if (state_store->cleanup_folder[0] != 0) {
        remove_tree(AT_FDCWD, state_store->cleanup_folder, 0);
    }
    if (state_store->cleanup_lock[0] != 0) {
        unlink(state_store->cleanup_lock);
    }
    _exit(1);
}

#endif

}  // namespace

#if !defined(_WIN32)
std::optional<int> watch_from_outside()
{
    return std::nullopt;
}
#endif

void install_fault_handler()
{
#if defined(_WIN32)
    AddVectoredExceptionHandler(1, on_first_chance);
    SetUnhandledExceptionFilter(on_unhandled);
    // Faults are reported by the bench, not by a dialog box.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
#else
    // A module overflowing its stack still gets its line: the handler runs on a stack of its own.
    static char alternate_stack[64 * 1024];
    stack_t stack{};
    stack.ss_sp = alternate_stack;
    stack.ss_size = sizeof alternate_stack;
    sigaltstack(&stack, nullptr);
    struct sigaction action{};
    action.sa_sigaction = on_fault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < sizeof fault_signals / sizeof fault_signals[0]; ++i) {
        sigaction(fault_signals[i], &action, &previous_actions[i]);
    }
#endif
}

void set_fault_cleanup(const std::filesystem::path& folder, const std::filesystem::path& lock_file)
{
    copy_path(state_store->cleanup_folder, folder);
    copy_path(state_store->cleanup_lock, lock_file);
}

void clear_fault_cleanup()
{
    state_store->cleanup_folder[0] = 0;
    state_store->cleanup_lock[0] = 0;
}

module_call::module_call(const std::string& module, const std::string& gauge, const char* phase)
    : previous_(state_store->call)
{
    module_call_state state;
    state.active = true;
    std::strncpy(state.module, module.c_str(), sizeof state.module - 1);
    std::strncpy(state.gauge, gauge.c_str(), sizeof state.gauge - 1);
    state.phase = phase;
    state_store->call = state;
}

module_call::~module_call()
{
    state_store->call = previous_;
}

}  // namespace bench
