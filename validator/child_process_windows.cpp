/*
 * Runs a worker through CreateProcessW and reads its output and optional report channel through
 * anonymous pipes. start() builds the command line, names the handles the child may inherit and
 * keeps the read ends; read_more() peeks at the pipes in turn and sleeps briefly when both are
 * silent, since a blocking read could outlast the deadline. What it reads goes into the streams
 * that read_line takes its lines from. On the worker's side report_channel turns the number from
 * the command line back into a handle. Exit statuses travel as int and are compared as unsigned,
 * because exception codes have the top bits set.
 */
#include "child_process.h"
#include "path_text.h"

#include <charconv>
#include <stdexcept>
#include <thread>
#include <windows.h>

namespace validator {
namespace {

// Quotes one argument the way the C runtime splits a command line.
std::wstring quoted(const std::wstring& argument)
{
    // An empty argument must be quoted too, or it would vanish from the command line and shift
    // those behind it.
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            // Backslashes count as escapes only before a quote, so n of them become 2n + 1: one
            // backslash and a quote come out as three backslashes and the quote.
            out.append(backslashes * 2 + 1, L'\\');
        } else {
            // Before any other character they are literal and go out as they came.
            out.append(backslashes, L'\\');
        }
        backslashes = 0;
        out.push_back(c);
    }
    // Trailing backslashes now stand before the closing quote and are doubled, so that they do not
    // escape it.
    out.append(backslashes * 2, L'\\');
    out.push_back(L'"');
    return out;
}

std::wstring widen(const std::string& text)
{
    return path_of(text).wstring();  // the validator's text is UTF-8
}

// Inheritable pipe: the parent's read end is made private, the write end is
// what the child gets.
void make_pipe(HANDLE& read_end, HANDLE& write_end, const char* what)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    if (!CreatePipe(&read_end, &write_end, &inherit, 0)) {
        throw std::runtime_error(std::string("cannot make a pipe for ") + what + " (error " +
                                 std::to_string(GetLastError()) + ")");
    }
    // A child holding a read end would keep the pipe alive after the parent let go, and its writes
    // would not fail.
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
}

void close_all(std::initializer_list<HANDLE> handles)
{
    for (HANDLE handle : handles) {
        // Both empty forms occur here: pipe ends never made are null, while a failed CreateFileW
        // gives INVALID_HANDLE_VALUE.
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
        }
    }
}

// Only the handles named here reach the child, not every inheritable handle
// of this process (a worker started at the same moment by another thread
// would otherwise get copies of this one's pipe ends and keep them open).
class inherited_handles {
public:
    // The attribute list keeps a pointer to the handle array, not a copy, so the handles are moved
    // into a member that lives as long as the list.
    explicit inherited_handles(std::vector<HANDLE> handles) : handles_(std::move(handles))
    {
        SIZE_T size = 0;
        // This call is expected to fail; it only tells how many bytes a list with one attribute
        // takes.
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        buffer_.resize(size);
        auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer_.data());
        if (size == 0 || !InitializeProcThreadAttributeList(list, 1, 0, &size)) {
            return;
        }
        if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                       handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
            // The destructor looks only at list_, which is still null here, so the initialized
            // list is released on the spot.
            DeleteProcThreadAttributeList(list);
            return;
        }
        list_ = list;
    }
    ~inherited_handles()
    {
        if (list_ != nullptr) {
            DeleteProcThreadAttributeList(list_);
        }
    }
    inherited_handles(const inherited_handles&) = delete;
    inherited_handles& operator=(const inherited_handles&) = delete;
    // Null when the system cannot restrict them: then every inheritable handle goes.
    LPPROC_THREAD_ATTRIBUTE_LIST list() const { return list_; }

private:
    std::vector<HANDLE> handles_;
    std::vector<char> buffer_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

}  // namespace

struct child_process::platform {
    PROCESS_INFORMATION process{};
    HANDLE read_ends[2] = {nullptr, nullptr};  // by channel
    bool waited = false;
    DWORD status = 0;
};

child_process::child_process(const std::filesystem::path& program, const std::vector<std::string>& arguments)
    : child_process(program, arguments, "")
{
}

child_process::child_process(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                             const std::string& channel_option)
    : has_report_channel_(!channel_option.empty())
{
    // The initializer list has already set has_report_channel_, which start() relies on.
    start(program, arguments, channel_option);
}

void child_process::start(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                          const std::string& channel_option)
{
    platform_ = std::make_unique<platform>();
    HANDLE output_read = nullptr;
    HANDLE output_write = nullptr;
    make_pipe(output_read, output_write, "the output");
    HANDLE report_read = nullptr;
    HANDLE report_write = nullptr;
    if (has_report_channel_) {
        try {
            make_pipe(report_read, report_write, "the report channel");
        } catch (...) {
            close_all({output_read, output_write});
            throw;
        }
    }
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE nothing = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                                 nullptr);
    // The program's own path comes first because the child takes its argv[0] from the command
    // line.
    std::wstring command = quoted(program.wstring());
    for (const std::string& argument : arguments) {
        command += L" " + quoted(widen(argument));
    }
    std::vector<HANDLE> passed = {output_write};
    // An invalid handle in the list would make CreateProcessW fail, so the null device is passed
    // only when it was opened.
    if (nothing != INVALID_HANDLE_VALUE) {
        passed.push_back(nothing);
    }
    if (has_report_channel_) {
        // An inherited handle has the same value in the child, so its decimal number on the
        // command line is enough to find it again.
        passed.push_back(report_write);
        command += L" " + quoted(widen(channel_option)) + L" " +
                   std::to_wstring(static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(report_write)));
    }
    // Must outlive the CreateProcessW call, which reads the list through startup.
    inherited_handles inherited(passed);
    STARTUPINFOEXW startup{};
    // The size and the EXTENDED_STARTUPINFO_PRESENT flag below must agree: both describe the
    // extended structure when there is a list, and the plain one when there is none.
    startup.StartupInfo.cb = inherited.list() != nullptr ? sizeof startup : sizeof startup.StartupInfo;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = nothing;
    startup.StartupInfo.hStdOutput = output_write;
    startup.StartupInfo.hStdError = output_write;
    startup.lpAttributeList = inherited.list();
    DWORD flags = CREATE_NO_WINDOW | (inherited.list() != nullptr ? EXTENDED_STARTUPINFO_PRESENT : 0);
    // CreateProcessW may write into the command line, hence the mutable buffer. Inheritance has to
    // be TRUE for the handle list to work as well.
    BOOL started = CreateProcessW(program.wstring().c_str(), command.data(), nullptr, nullptr, TRUE, flags, nullptr,
                                  nullptr, &startup.StartupInfo, &platform_->process);
    // Taken before the handles are closed, since CloseHandle may replace the last error.
    DWORD error = GetLastError();
    // While the parent held a write end, the pipe would not break when the worker ends, and
    // read_more() would not see the end.
    close_all({output_write, report_write, nothing});
    if (!started) {
        // No destructor runs when the constructor throws, so the read ends are released here.
        close_all({output_read, report_read});
        throw std::runtime_error("cannot start " + program.string() + " (error " + std::to_string(error) + ")");
    }
    platform_->read_ends[static_cast<int>(channel::output)] = output_read;
    platform_->read_ends[static_cast<int>(channel::report)] = report_read;
    // A channel that was not asked for counts as ended, so its null handle is not peeked at.
    streams_[static_cast<int>(channel::report)].ended = !has_report_channel_;
}

child_process::~child_process()
{
    // wait() has no time limit, so a worker that may still be running is killed first.
    if (!platform_->waited) {
        kill();
        wait();
    }
    close_all({platform_->read_ends[0], platform_->read_ends[1], platform_->process.hProcess,
               platform_->process.hThread});
}

bool child_process::read_more(std::chrono::steady_clock::time_point deadline)
{
    if (std::chrono::steady_clock::now() >= deadline) {
        return false;
    }
    // Set when a stream got bytes or ended; either gives the caller something new to look at, so
    // the sleep is left out.
    bool any = false;
    for (int which = 0; which < 2; ++which) {
        stream& from = streams_[which];
        if (from.ended) {
            continue;
        }
        DWORD available = 0;
        // Peeking does not block, and it still succeeds while a closed pipe holds unread bytes, so
        // the last output is not lost.
        if (!PeekNamedPipe(platform_->read_ends[which], nullptr, 0, nullptr, &available, nullptr)) {
            from.ended = true;  // the worker has closed its end
            any = true;
            continue;
        }
        if (available == 0) {
            continue;
        }
        char chunk[4096];
        DWORD got = 0;
        // Asks for no more than is there, so the read returns at once. Of 10000 waiting bytes it
        // takes 4096 and leaves the rest to later calls.
        if (!ReadFile(platform_->read_ends[which], chunk, std::min<DWORD>(available, sizeof chunk), &got, nullptr) ||
            got == 0) {
            from.ended = true;
        } else {
            from.pending.append(chunk, got);
        }
        any = true;
    }
    // Keeps the caller's loop from spinning. The deadline is tested on entry only, so it can be
    // overrun by about one such pause.
    if (!any) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void child_process::kill()
{
    if (!platform_->waited) {
        // The code given here becomes the exit status: a killed worker shows as 57005, which
        // exited_normally() takes for a normal exit.
        TerminateProcess(platform_->process.hProcess, 0xdead);
    }
}

int child_process::wait()
{
    // The status is kept, so a second call returns it without touching the process again.
    if (!platform_->waited) {
        WaitForSingleObject(platform_->process.hProcess, INFINITE);
        GetExitCodeProcess(platform_->process.hProcess, &platform_->status);
        platform_->waited = true;
    }
    return static_cast<int>(platform_->status);
}

bool child_process::exited_normally(int status, int& code)
{
    auto value = static_cast<uint32_t>(status);
    // Codes from 0xc0000000 up are exceptions. As an int, 0xc0000005 is -1073741819, so the
    // comparison needs the unsigned value. `code` stays untouched when this returns false.
    if (value >= 0xc0000000u) {
        return false;
    }
    code = status;
    return true;
}

std::string child_process::describe_exit(int status)
{
    auto value = static_cast<uint32_t>(status);
    if (value < 0xc0000000u) {
        return "exit status " + std::to_string(status);
    }
    char text[64];
    // A code not listed here is shown by its number alone. The longest text, for the division, has
    // 47 characters and fits the buffer.
    const char* what = value == 0xc0000005u   ? " (access violation)"
                       : value == 0xc00000fdu ? " (stack overflow)"
                       : value == 0xc0000094u ? " (integer division by zero)"
                       : value == 0xc000001du ? " (illegal instruction)"
                       : value == 0xc0000409u ? " (stack buffer overrun)"
                                              : "";
    std::snprintf(text, sizeof text, "exception 0x%08x%s", value, what);
    return text;
}

report_channel::report_channel(const std::string& number)
{
    unsigned long long value = 0;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    auto handle = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(value));
    DWORD flags = 0;
    // Refuses trailing characters, zero and numbers that are not open handles in this process.
    if (error != std::errc() || end != number.data() + number.size() || value == 0 ||
        !GetHandleInformation(handle, &flags)) {
        throw std::runtime_error("no report channel numbered \"" + number + "\"");
    }
    // Programs the checked module might start get no copy of it.
    SetHandleInformation(handle, HANDLE_FLAG_INHERIT, 0);
    handle_ = static_cast<intptr_t>(value);
}

report_channel::~report_channel()
{
    CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

long report_channel::write_some(const char* data, size_t size)
{
    DWORD written = 0;
    // Minus one makes write_line stop; a smaller count than asked for makes it send the rest.
    if (!WriteFile(reinterpret_cast<HANDLE>(handle_), data, static_cast<DWORD>(size), &written, nullptr)) {
        return -1;
    }
    return static_cast<long>(written);
}

std::filesystem::path current_executable()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A path that does not fit returns the full buffer size, so the buffer doubles, from 260
        // to 520 and on. A length below it leaves out the closing null; a failed call gives 0 and
        // thus an empty path.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace validator
