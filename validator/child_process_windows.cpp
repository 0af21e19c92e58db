#include "child_process.h"

#include <stdexcept>
#include <thread>
#include <windows.h>

namespace validator {
namespace {

// Quotes one argument the way the C runtime splits a command line.
std::wstring quoted(const std::wstring& argument)
{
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
            out.append(backslashes * 2 + 1, L'\\');
        } else {
            out.append(backslashes, L'\\');
        }
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, L'\\');
    out.push_back(L'"');
    return out;
}

std::wstring widen(const std::string& text)
{
    return std::filesystem::path(text).wstring();
}

}  // namespace

struct child_process::platform {
    PROCESS_INFORMATION process{};
    HANDLE output = nullptr;
    bool waited = false;
    DWORD status = 0;
};

child_process::child_process(const std::filesystem::path& program, const std::vector<std::string>& arguments)
    : platform_(std::make_unique<platform>())
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inherit, 0)) {
        throw std::runtime_error("cannot make a pipe (error " + std::to_string(GetLastError()) + ")");
    }
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    HANDLE nothing = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                                 nullptr);
    std::wstring command = quoted(program.wstring());
    for (const std::string& argument : arguments) {
        command += L" " + quoted(widen(argument));
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nothing;
    startup.hStdOutput = write_end;
    startup.hStdError = write_end;
    BOOL started = CreateProcessW(program.wstring().c_str(), command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                  nullptr, nullptr, &startup, &platform_->process);
    DWORD error = GetLastError();
    CloseHandle(write_end);
    if (nothing != INVALID_HANDLE_VALUE) {
        CloseHandle(nothing);
    }
    if (!started) {
        CloseHandle(read_end);
        throw std::runtime_error("cannot start " + program.string() + " (error " + std::to_string(error) + ")");
    }
    platform_->output = read_end;
}

child_process::~child_process()
{
    if (!platform_->waited) {
        kill();
        wait();
    }
    CloseHandle(platform_->output);
    CloseHandle(platform_->process.hProcess);
    CloseHandle(platform_->process.hThread);
}

child_process::read_status child_process::read_line(std::string& line, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        if (take_pending_line(line)) {
            return read_status::line;
        }
        if (ended_) {
            return read_status::ended;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return read_status::timed_out;
        }
        DWORD available = 0;
        if (!PeekNamedPipe(platform_->output, nullptr, 0, nullptr, &available, nullptr)) {
            ended_ = true;  // the worker has closed its end
            continue;
        }
        if (available == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        char chunk[4096];
        DWORD got = 0;
        if (!ReadFile(platform_->output, chunk, std::min<DWORD>(available, sizeof chunk), &got, nullptr) || got == 0) {
            ended_ = true;
        } else {
            pending_.append(chunk, got);
        }
    }
}

void child_process::kill()
{
    if (!platform_->waited) {
        TerminateProcess(platform_->process.hProcess, 0xdead);
    }
}

int child_process::wait()
{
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
    const char* what = value == 0xc0000005u   ? " (access violation)"
                       : value == 0xc00000fdu ? " (stack overflow)"
                       : value == 0xc0000094u ? " (integer division by zero)"
                       : value == 0xc000001du ? " (illegal instruction)"
                       : value == 0xc0000409u ? " (stack buffer overrun)"
                                              : "";
    std::snprintf(text, sizeof text, "exception 0x%08x%s", value, what);
    return text;
}

std::filesystem::path current_executable()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace validator
