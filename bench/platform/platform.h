#pragma once

// What the bench asks of the operating system, declared once: each platform
// file holds only its own part. No Windows or POSIX header beyond this room.

#include <atomic>
#include <filesystem>

namespace bench::platform {

unsigned long this_process();
// False only for a process surely gone: a number that may be in use again,
// or one this process cannot look at, may live.
bool process_may_live(unsigned long process);
// Whether a folder belongs to the user running this program (Windows: the
// temporary folder is the user's own, so every folder in it counts).
bool owned_by_this_user(const std::filesystem::path& folder);
// "windows" or "linux", as a folder's owner file names the system that made it.
const char* system_name();

// This program's own file; empty when the system will not say.
std::filesystem::path program_file();
bool under_wine();

// Where a module's bare LoadLibrary finds its libraries from now on (Windows:
// the system folder and this one, not the program's own folder; natively the
// working folder), and the end of it.
void search_libraries_in(const std::filesystem::path& folder);
void stop_searching_libraries_in(const std::filesystem::path& folder);

// Ctrl+C, Ctrl+Break, closing the console, SIGINT and SIGTERM set `flag`
// instead of ending the program; a peer closing a connection while it is
// written to does not end it either.
void catch_interrupts(std::atomic<bool>& flag);

}  // namespace bench::platform
