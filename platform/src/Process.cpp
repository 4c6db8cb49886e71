#include "tz/platform/Process.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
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
        result.error = std::strerror(errno);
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

}  // namespace

TzProcessResult TzStartProcess(const std::vector<std::string>& argv, bool wait) {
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
        return result;
    }
    result.started = true;
    result.pid = pid;
    if (wait)
        WaitFor(result);
    else
        ReapLater(pid);
    return result;
}

TzProcessResult TzOpenWithDesktop(const std::string& documentOrAddress) {
    return TzStartProcess({"xdg-open", documentOrAddress}, false);
}
