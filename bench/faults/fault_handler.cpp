#include "fault_handler.h"

#include "callback_site.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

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

module_call_state current_call;

#if defined(_WIN32)
using path_char = wchar_t;
#else
using path_char = char;
#endif
path_char cleanup_folder[4096];
path_char cleanup_lock[4096];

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
void describe_call(line_buffer& line)
{
    const standin::callback_site site = standin::current_callback_site;
    line << "gauge-bench: module " << current_call.module << ", gauge "
         << (current_call.gauge[0] != '\0' ? current_call.gauge : "not yet created") << ": ";
    if (site.callback != nullptr) {
        line << "the " << site.callback;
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
        line << " faulted during " << current_call.phase;
    } else if (std::strcmp(current_call.phase, "loading") == 0 || std::strcmp(current_call.phase, "unloading") == 0) {
        line << "its entry point faulted while " << current_call.phase << " the module";
    } else {
        line << "it faulted while " << current_call.phase;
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
    const char* text = line.finish();
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(line.size()), &written, nullptr);
    // A fault while cleaning up ends the program at once (see on_first_chance).
    static volatile LONG cleaning = 0;
    if (InterlockedExchange(&cleaning, 1) == 0 && cleanup_folder[0] != 0) {
        remove_tree(cleanup_folder, 0);
    }
    // Not ExitProcess: that would call the faulting module's entry point
    // again, perhaps under the loader's lock it faulted in.
    TerminateProcess(GetCurrentProcess(), 1);
}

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
    default:
        line << "exception ";
        line.hex(record.ExceptionCode);
        return;
    }
}

LONG CALLBACK on_first_chance(EXCEPTION_POINTERS* exception)
{
    const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
    if (!current_call.active || !is_fault(record.ExceptionCode)) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    static volatile LONG reported = 0;
    if (InterlockedExchange(&reported, 1) != 0) {
        TerminateProcess(GetCurrentProcess(), 1);  // a second fault, while reporting the first
    }
    line_buffer line;
    describe_call(line);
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
    if (!current_call.active) {
        // The bench's own fault: back to whoever handled it before (the
        // sanitizers, or the default core dump), which the returning
        // instruction faults into again.
        sigaction(signal_number, &previous_actions[index], nullptr);
        return;
    }
    line_buffer line;
    describe_call(line);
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
    if (cleanup_folder[0] != 0) {
        remove_tree(AT_FDCWD, cleanup_folder, 0);
    }
    if (cleanup_lock[0] != 0) {
        unlink(cleanup_lock);
    }
    _exit(1);
}

#endif

}  // namespace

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
    copy_path(cleanup_folder, folder);
    copy_path(cleanup_lock, lock_file);
}

void clear_fault_cleanup()
{
    cleanup_folder[0] = 0;
    cleanup_lock[0] = 0;
}

module_call::module_call(const std::string& module, const std::string& gauge, const char* phase)
    : previous_(current_call)
{
    module_call_state state;
    state.active = true;
    std::strncpy(state.module, module.c_str(), sizeof state.module - 1);
    std::strncpy(state.gauge, gauge.c_str(), sizeof state.gauge - 1);
    state.phase = phase;
    current_call = state;
}

module_call::~module_call()
{
    current_call = previous_;
}

}  // namespace bench
