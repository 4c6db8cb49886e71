// The baselines the benches compare with, run in the same process over the
// same bytes: a plain read() loop into a buffer sized from the file's length
// (not a stream iterator, which is many times slower and hides the gap),
// counting lines, the heap in use, and a program such as grep started from an argument vector
// (no shell); and the "ratio" counter of a step to its baseline.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

// ---------------------------------------------------------------- baselines

// Reads the whole file with read() into a buffer sized from its length, as a
// program that only wants the bytes does; the bytes read.
inline size_t ReadWhole(const std::string& native) {
    const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat st {};
    size_t done = 0;
    if (::fstat(fd, &st) == 0) {
        const size_t size = static_cast<size_t>(st.st_size);
        auto buffer = std::make_unique_for_overwrite<char[]>(size + 1);
        while (done < size) {
            const ssize_t n = ::read(fd, buffer.get() + done, size - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        benchmark::DoNotOptimize(buffer.get());
    }
    ::close(fd);
    return done;
}

// A file's size and a buffer of that size, allocated (and touched) once, out
// of any timed loop; Read() is one read() of the whole file into it: the
// baseline of a step that must at least read the file's bytes.
class FileReader {
public:
    explicit FileReader(const std::string& native) : m_native(native) {
        struct stat st {};
        if (::stat(native.c_str(), &st) == 0) m_size = static_cast<size_t>(st.st_size);
        m_buffer = std::make_unique<char[]>(m_size + 1);
    }
    size_t Size() const { return m_size; }
    // The bytes read.
    size_t Read() const {
        const int fd = ::open(m_native.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return 0;
        const ssize_t n = ::read(fd, m_buffer.get(), m_size);
        ::close(fd);
        benchmark::DoNotOptimize(m_buffer.get());
        return n > 0 ? static_cast<size_t>(n) : 0;
    }

private:
    std::string m_native;
    size_t m_size = 0;
    std::unique_ptr<char[]> m_buffer;
};

// Reads the whole file with read() in chunks into one buffer of 1 MiB kept
// from call to call, as a program that streams the bytes does: the time is
// that of copying the bytes alone. ReadWhole's buffer of the file's size is
// new memory on each call once the file is larger than the allocator keeps
// (32 MiB), and touching new pages can cost more than the copy itself on a
// virtual machine, so the time of ReadWhole grows faster than the file. The
// bytes read.
inline size_t ReadStreamed(const std::string& native) {
    constexpr size_t kChunk = size_t(1) << 20;
    thread_local std::unique_ptr<char[]> buffer = std::make_unique<char[]>(kChunk);
    const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    size_t done = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.get(), kChunk);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
        benchmark::DoNotOptimize(buffer.get());
    }
    ::close(fd);
    return done;
}

// Reads the file as ReadWhole does and counts its lines.
inline size_t CountLines(const std::string& native) {
    const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat st {};
    size_t lines = 0;
    if (::fstat(fd, &st) == 0) {
        const size_t size = static_cast<size_t>(st.st_size);
        auto buffer = std::make_unique_for_overwrite<char[]>(size + 1);
        size_t done = 0;
        while (done < size) {
            const ssize_t n = ::read(fd, buffer.get() + done, size - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        lines = static_cast<size_t>(std::count(buffer.get(), buffer.get() + done, '\n'));
    }
    ::close(fd);
    return lines;
}

// Runs the program from the argument vector (no shell), reads its output
// to the end and throws it away, and waits for it; its exit status, -1 when
// it did not start. The output goes through a pipe, not to /dev/null: GNU
// grep stops at the first match when its output is /dev/null, even with -c,
// so a baseline measured that way would not read the files.
inline int RunQuietly(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (started == 0) {
        char sink[65536];
        while (::read(out[0], sink, sizeof sink) > 0) {
        }
    }
    ::close(out[0]);
    if (started != 0) return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The heap's bytes in use, as malloc counts them: the difference across an
// operation is what it left allocated.
inline double HeapInUse() { return static_cast<double>(mallinfo2().uordblks); }
// The same with the blocks malloc maps on their own (large ones) counted too.
inline double HeapAndMappedInUse() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

// ---------------------------------------------------------------- timing

inline double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The mean time of f over at least `runs` runs and at least 0.2 s.
template <class F>
double MeanSeconds(F f, int runs) {
    const auto start = std::chrono::steady_clock::now();
    int done = 0;
    while (done < std::max(runs, 1) || Seconds(start) < 0.2) {
        f();
        ++done;
    }
    return Seconds(start) / done;
}

// Runs the measured step in the benchmark loop (manual time: only the step
// counts), then the baseline as often, and sets the counters "ratio" (step
// time over baseline time) and "base_ms". The benchmark is to be registered
// with UseManualTime().
template <class Step, class Base>
void MeasureRatio(benchmark::State& state, Step step, Base base) {
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        step();
        const double seconds = Seconds(start);
        state.SetIterationTime(seconds);
        total += seconds;
    }
    const int64_t runs = std::max<int64_t>(state.iterations(), 1);
    const double baseline = MeanSeconds(base, static_cast<int>(runs));
    state.counters["ratio"] = baseline > 0 ? total / static_cast<double>(runs) / baseline : 0;
    state.counters["base_ms"] = baseline * 1e3;
}

// As MeasureRatio, with `prepare` run before each step outside the timing
// (to put back the state the step starts from); the baseline is timed whole.
template <class Prepare, class Step, class Base>
void MeasureRatioPrepared(benchmark::State& state, Prepare prepare, Step step, Base base) {
    double total = 0;
    for (auto _ : state) {
        prepare();
        const auto start = std::chrono::steady_clock::now();
        step();
        const double seconds = Seconds(start);
        state.SetIterationTime(seconds);
        total += seconds;
    }
    const int64_t runs = std::max<int64_t>(state.iterations(), 1);
    const double baseline = MeanSeconds(base, static_cast<int>(runs));
    state.counters["ratio"] = baseline > 0 ? total / static_cast<double>(runs) / baseline : 0;
    state.counters["base_ms"] = baseline * 1e3;
}

}  // namespace bench
