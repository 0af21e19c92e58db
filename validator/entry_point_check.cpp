// The module loaded and unloaded as the bench loads it: the system's loader,
// the module's entry point called at load and again at unload. The bench
// stops at the first fault there ("its entry point faulted"), so a module
// whose entry point faults, or returns so that the loader faults after it,
// fails here too, though Windows' loader would swallow the fault and go on.
#include "checks.h"
#include "host_state_checks.h"
#include "module_file_check.h"

#include <cstdint>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <csignal>
#include <unistd.h>
#endif

namespace validator {
namespace {

// Written by the fault handler: no allocation, no locks.
struct entry_point_fault {
    const char* volatile phase = nullptr;  // "loading", "unloading" while the loader calls the module
    volatile bool faulted = false;
    char line[256] = {};
};
entry_point_fault watched;

void append(char* line, size_t& length, const char* text)
{
    for (; *text != '\0' && length + 1 < sizeof watched.line; ++text) {
        line[length++] = *text;
    }
    line[length] = '\0';
}

void append_hex(char* line, size_t& length, uintptr_t value)
{
    char digits[2 + 2 * sizeof value + 1] = "0x";
    for (size_t i = 0; i < 2 * sizeof value; ++i) {
        digits[2 + i] = "0123456789abcdef"[(value >> (4 * (2 * sizeof value - 1 - i))) & 0xF];
    }
    digits[sizeof digits - 1] = '\0';
    append(line, length, digits);
}

// "its entry point faulted while loading the module (access violation reading address 0x00000002 at 0x7bc4...)"
void record_fault(const char* what, uintptr_t address, const char* at_word, uintptr_t at)
{
    if (watched.faulted) {
        return;
    }
    size_t length = 0;
    append(watched.line, length, "its entry point faulted while ");
    append(watched.line, length, watched.phase);
    append(watched.line, length, " the module (");
    append(watched.line, length, what);
    append(watched.line, length, " address ");
    append_hex(watched.line, length, address);
    if (at_word != nullptr) {
        append(watched.line, length, at_word);
        append_hex(watched.line, length, at);
    }
    append(watched.line, length, ")");
    watched.faulted = true;
}

// The line goes to standard error at once as well: should the fault end
// the worker after all, the validator quotes it from there.
void tell_parent()
{
    static const char head[] = "gauge-validate: ";
#if defined(_WIN32)
    DWORD written = 0;
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    WriteFile(error, head, sizeof head - 1, &written, nullptr);
    WriteFile(error, watched.line, static_cast<DWORD>(std::strlen(watched.line)), &written, nullptr);
    WriteFile(error, "\n", 1, &written, nullptr);
#else
    ssize_t ignored = write(STDERR_FILENO, head, sizeof head - 1);
    ignored = write(STDERR_FILENO, watched.line, std::strlen(watched.line));
    ignored = write(STDERR_FILENO, "\n", 1);
    (void)ignored;
#endif
}

#if defined(_WIN32)

// First in line, before the loader's own handler that would swallow the
// fault: as the bench's handler sees it.
LONG CALLBACK on_first_chance(EXCEPTION_POINTERS* exception)
{
    const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
    if (watched.phase == nullptr || watched.faulted) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    const uintptr_t at = reinterpret_cast<uintptr_t>(record.ExceptionAddress);
    switch (record.ExceptionCode) {
    case EXCEPTION_ACCESS_VIOLATION: {
        const ULONG_PTR kind = record.NumberParameters >= 2 ? record.ExceptionInformation[0] : 0;
        record_fault(kind == 1 ? "access violation writing" : kind == 8 ? "access violation executing"
                                                                        : "access violation reading",
                     record.NumberParameters >= 2 ? record.ExceptionInformation[1] : 0, " at ", at);
        break;
    }
    case EXCEPTION_STACK_OVERFLOW: record_fault("stack overflow at", at, nullptr, 0); break;
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION: record_fault("illegal instruction at", at, nullptr, 0); break;
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED: record_fault("fault at", at, nullptr, 0); break;
    default: return EXCEPTION_CONTINUE_SEARCH;
    }
    tell_parent();
    return EXCEPTION_CONTINUE_SEARCH;
}

class fault_watch {
public:
    fault_watch() : handler_(AddVectoredExceptionHandler(1, on_first_chance)) {}
    ~fault_watch()
    {
        watched.phase = nullptr;
        RemoveVectoredExceptionHandler(handler_);
    }

private:
    void* handler_;
};

#else

constexpr int fault_signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};

// A fault cannot be stepped over natively: the worker ends with the line,
// which the validator quotes in this check's failure.
void on_fault(int signal_number, siginfo_t* info, void*)
{
    record_fault(signal_number == SIGSEGV  ? "segmentation fault at"
                 : signal_number == SIGBUS ? "bus error at"
                 : signal_number == SIGILL ? "illegal instruction at"
                                           : "arithmetic fault at",
                 reinterpret_cast<uintptr_t>(info->si_addr), nullptr, 0);
    tell_parent();
    _exit(3);
}

class fault_watch {
public:
    fault_watch()
    {
        static char stack_memory[64 * 1024];
        stack_t stack{};
        stack.ss_sp = stack_memory;
        stack.ss_size = sizeof stack_memory;
        sigaltstack(&stack, &previous_stack_);
        struct sigaction action {};
        action.sa_sigaction = on_fault;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        for (size_t i = 0; i < std::size(fault_signals); ++i) {
            sigaction(fault_signals[i], &action, &previous_[i]);
        }
    }
    ~fault_watch()
    {
        watched.phase = nullptr;
        for (size_t i = 0; i < std::size(fault_signals); ++i) {
            sigaction(fault_signals[i], &previous_[i], nullptr);
        }
        sigaltstack(&previous_stack_, nullptr);
    }

private:
    struct sigaction previous_[std::size(fault_signals)] {};
    stack_t previous_stack_{};
};

#endif

check_result check_entry_point(check_context& context)
{
    findings found;
    if (std::string refusal = module_file::module_load_refusal(context.module_file()); !refusal.empty()) {
        check_result skipped;
        skipped.status = check_status::skipped;
        skipped.message = "needs a module file the host may load: " + refusal;
        return skipped;
    }
    fresh_host();
    standin::sound_library_placement sound = sound_in_working_folder(context.sound_stand_in());
    sound.place_if_available();
    watched = entry_point_fault{};
    {
        fault_watch watch;
        context.step("load the module as the bench does, its entry point called");
        watched.phase = "loading";
        std::string problem;
        {
            try {
                standin::gauge_module module(context.module_file());
                context.step("unload the module, its entry point called again");
                watched.phase = "unloading";
            } catch (const std::exception& error) {
                problem = error.what();
            }
        }
        watched.phase = nullptr;
        if (!problem.empty() && !watched.faulted) {
            found.fail("the host cannot load it: " + problem);
        }
    }
    if (watched.faulted) {
        found.fail(std::string(watched.line) + "; the bench stops on such a module");
    }
    found.summary("loaded and unloaded as the bench does: the entry point ran at load and at unload without a fault");
    return found.result("lifecycle.entry_point");
}

}  // namespace

std::vector<check_definition> entry_point_checks()
{
    return {
        {"lifecycle.entry_point", "loaded and unloaded as the bench does: the entry point runs without a fault",
         check_needs::file, check_entry_point},
    };
}

}  // namespace validator
