// The safe save of topics into one folder, one by one: 1,000 and 10,000
// topics of a folder each saved once (tz::SaveFileAtomic), against a
// baseline in the same run that saves the same bytes the same safe way with
// plain calls (temporary file, fsync, rename, fsync of the folder) and does
// nothing else ("ratio"). "growth" is the time at 10,000 topics over the
// time at 1,000 of the same row: a save whose cost does not depend on the
// folder's size gives about 10 (the target is under 12). "save_us" is the
// time of one save. The folders are made in the temporary folder (TMPDIR).
// With TZ_BENCH_SHORT set the sizes are 100 and 1,000, in /dev/shm where it
// exists: a sync costs nothing there, so the run is quick and the growth is
// that of the work a save does besides writing.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "BenchMeasure.h"
#include "tz/platform/File.h"

namespace {

const bool kShort = std::getenv("TZ_BENCH_SHORT") != nullptr;
const int kSmall = kShort ? 100 : 1000;
const int kLarge = kSmall * 10;

// The time of each row at the small size, for the growth at the large one.
double Growth(const std::string& row, int topics, double seconds) {
    static std::map<std::string, double> small;
    if (topics == kSmall) small[row] = seconds;
    const auto it = small.find(row);
    return topics == kLarge && it != small.end() && it->second > 0 ? seconds / it->second : 0;
}

// A fresh empty folder of the bench's own, removed with the object.
class Folder {
public:
    Folder() {
        std::error_code error;
        const std::filesystem::path base = kShort && std::filesystem::is_directory("/dev/shm", error)
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        std::string tmpl = (base / "savefolder-XXXXXX").string();
        if (::mkdtemp(tmpl.data())) m_path = tmpl;
    }
    ~Folder() {
        std::error_code ignored;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

std::string TopicName(const std::string& folder, int n) {
    char name[32];
    std::snprintf(name, sizeof name, "/T%05d.htx", n);
    return folder + name;
}

// A small topic, as a node editor's save writes one.
const std::string& TopicBytes() {
    static const std::string bytes = [] {
        std::string text;
        for (int n = 0; n < 8; ++n)
            text += ";start(Node " + std::to_string(n) + ")\r\n;title() A node\r\nSome text of the node.\r\n;end(Node " +
                    std::to_string(n) + ")\r\n;===========================\r\n";
        return text;
    }();
    return bytes;
}

// The baseline: the same safe save with plain calls and nothing else.
bool PlainSafeSave(const std::string& path, const std::string& folder, const std::string& bytes) {
    std::string temp = path + ".tmpXXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) && ::fsync(fd) == 0;
    ::close(fd);
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ok = ok && dir >= 0 && ::fsync(dir) == 0;
    if (dir >= 0) ::close(dir);
    return ok;
}

// Writes `topics` topics into a fresh folder, then saves each of them once,
// one by one; the seconds of the saves.
template <class Save>
double SaveAll(int topics, Save&& save) {
    Folder folder;
    if (folder.Path().empty()) return -1;
    for (int n = 0; n < topics; ++n) {
        std::FILE* f = std::fopen(TopicName(folder.Path(), n).c_str(), "wb");
        if (!f) return -1;
        std::fwrite(TopicBytes().data(), 1, TopicBytes().size(), f);
        std::fclose(f);
    }
    const auto start = std::chrono::steady_clock::now();
    for (int n = 0; n < topics; ++n)
        if (!save(TopicName(folder.Path(), n), folder.Path())) return -1;
    return bench::Seconds(start);
}

void BM_SaveTopicsOfOneFolder(benchmark::State& state) {
    const int topics = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const double seconds =
            SaveAll(topics, [](const std::string& path, const std::string&) { return tz::SaveFileAtomic(path, TopicBytes()); });
        const double plain = SaveAll(topics, [](const std::string& path, const std::string& folder) {
            return PlainSafeSave(path, folder, TopicBytes());
        });
        if (seconds < 0 || plain < 0) return state.SkipWithError("a save failed");
        state.SetIterationTime(seconds);
        state.counters["ratio"] = plain > 0 ? seconds / plain : 0;
        state.counters["growth"] = Growth("save", topics, seconds);
        state.counters["save_us"] = seconds * 1e6 / topics;
        state.counters["topics"] = topics;
    }
}
BENCHMARK(BM_SaveTopicsOfOneFolder)
    ->Arg(kSmall)
    ->Arg(kLarge)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
