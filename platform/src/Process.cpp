#include "tz/platform/Process.h"

#include <spawn.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <string>
#include <thread>

extern char** environ;

namespace {

// Waits for a started child; fills in its exit code.
void WaitFor(TzProcessResult& result) {
    int status = 0;
    pid_t done;
    do {
        done = waitpid(result.pid, &status, 0);
    } while (done < 0 && errno == EINTR);
    if (done < 0) {
        result.errorNumber = errno;
        result.error = std::strerror(result.errorNumber);
        return;
    }
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.exitCode = 128 + WTERMSIG(status);
}

// A child that nobody waits for is reaped by a thread of its own, so that it
// does not stay behind as a zombie for the rest of the run.
void ReapLater(pid_t pid) {
    std::thread([pid] {
        int status;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

// Starts argv without waiting; the caller reaps the child.
TzProcessResult Spawn(const std::vector<std::string>& argv) {
    TzProcessResult result;
    if (argv.empty() || argv.front().empty()) {
        result.error = "no program given";
        return result;
    }
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    pid_t pid = 0;
    // posix_spawnp reports a program that cannot be found or run as its
    // result, so a missing program never looks like a started one.
    const int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    if (rc != 0) {
        result.error = std::strerror(rc);
        result.errorNumber = rc;
        return result;
    }
    result.started = true;
    result.pid = pid;
    return result;
}

}  // namespace

TzProcessResult TzStartProcess(const std::vector<std::string>& argv, bool wait) {
    TzProcessResult result = Spawn(argv);
    if (!result.started) return result;
    if (wait)
        WaitFor(result);
    else
        ReapLater(result.pid);
    return result;
}

TzProcessResult TzOpenWithDesktop(const std::string& documentOrAddress, std::chrono::milliseconds judge) {
    TzProcessResult result = Spawn({"xdg-open", documentOrAddress});
    if (!result.started) return result;
    const auto end = std::chrono::steady_clock::now() + judge;
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(result.pid, &status, WNOHANG);
        if (done == result.pid) {
            result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            if (result.exitCode != 0) {
                result.started = false;
                result.error = "the desktop's opener ended with status " + std::to_string(result.exitCode);
            }
            return result;
        }
        if (done < 0 && errno != EINTR) return result;  // not ours to wait for
        if (std::chrono::steady_clock::now() >= end) {
            ReapLater(result.pid);
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

namespace {
bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

std::string TzFindProgram(const std::string& program) {
    if (program.empty()) return {};
    if (program.find('/') != std::string::npos) return IsExecutableFile(program) ? program : std::string{};
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        std::string folder = folders.substr(start, end - start);
        if (folder.empty()) folder = ".";
        std::string candidate = folder + "/" + program;
        if (IsExecutableFile(candidate)) return candidate;
        start = end + 1;
    }
    return {};
}

std::vector<std::string> TzSplitCommandLine(const std::string& commandLine) {
    std::vector<std::string> argv;
    size_t i = 0;
    const size_t n = commandLine.size();
    while (i < n && IsBlank(commandLine[i])) ++i;
    if (i < n && commandLine[i] == '"') {
        const size_t close = commandLine.find('"', i + 1);
        if (close != std::string::npos) {
            argv.push_back(commandLine.substr(i + 1, close - i - 1));
            i = close + 1;
        }
    }
    while (i < n) {
        while (i < n && IsBlank(commandLine[i])) ++i;
        const size_t start = i;
        while (i < n && !IsBlank(commandLine[i])) ++i;
        if (i > start) argv.push_back(commandLine.substr(start, i - start));
    }
    return argv;
}

// ---------------------------------------------------------------------------
// TzChildProcess

TzChildProcess::~TzChildProcess() { LetGo(); }

void TzChildProcess::LetGo() {
    if (m_pid > 0 && Running()) ReapLater(m_pid);
    m_pid = 0;
}

TzProcessResult TzChildProcess::Start(const std::vector<std::string>& argv) {
    LetGo();
    TzProcessResult result = Spawn(argv);
    if (result.started) m_pid = result.pid;
    return result;
}

bool TzChildProcess::Running() {
    if (m_pid <= 0) return false;
    int status = 0;
    pid_t done;
    do {
        done = waitpid(m_pid, &status, WNOHANG);
    } while (done < 0 && errno == EINTR);
    if (done == 0) return true;
    m_pid = 0;  // reaped, or not ours to wait for any more
    return false;
}

bool TzChildProcess::Terminate(unsigned waitMs) {
    if (!Running()) return true;
    kill(m_pid, SIGTERM);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (Running()) {
        if (std::chrono::steady_clock::now() >= end) {
            kill(m_pid, SIGKILL);
            int status = 0;
            while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
            }
            m_pid = 0;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}
