#include "TzBackup.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "tz/core/TzBSelf.h"
#include "tz/kb/TzApp.h"
#include "tz/platform/File.h"
#include "tz/platform/PathMap.h"
#include "tz/platform/UiQueue.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kCopyAll = " /s/v/n/y";
constexpr const char* kCopyModified = " /s/m/v/n/y";
constexpr const char* kAllFiles = "*.* ";

struct Stamp {
    std::uintmax_t size = 0;
    long long time = 0;
    bool operator==(const Stamp&) const = default;
};
using Manifest = std::map<std::string, Stamp>;

// A folder of a job: drive form mapped, native form as it is.
fs::path Native(const std::string& folder) {
    const std::string native = tz::NativePath(folder);
    return fs::path(native.empty() ? folder : native);
}

bool IsWithin(const fs::path& inner, const fs::path& outer) {
    auto o = outer.begin();
    auto i = inner.begin();
    for (; o != outer.end(); ++o, ++i) {
        if (o->empty()) continue;  // a closing separator
        if (i == inner.end() || *i != *o) return false;
    }
    return true;
}

Manifest ReadManifest(const fs::path& file) {
    Manifest manifest;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        Stamp stamp;
        std::string rel;
        if (fields >> stamp.size >> stamp.time && fields.get() == '\t' && std::getline(fields, rel))
            manifest[rel] = stamp;
    }
    return manifest;
}

bool WriteManifest(const fs::path& file, const Manifest& manifest, std::string& error) {
    std::string bytes;
    for (const auto& [rel, stamp] : manifest)
        bytes += std::to_string(stamp.size) + "\t" + std::to_string(stamp.time) + "\t" + rel + "\n";
    return tz::SaveFileAtomic(file.string(), bytes, &error);
}

bool SameBytes(const fs::path& a, const fs::path& b) {
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    if (!x || !y) return false;
    char bx[65536], by[65536];
    while (true) {
        x.read(bx, sizeof bx);
        y.read(by, sizeof by);
        if (x.gcount() != y.gcount() || !std::equal(bx, bx + x.gcount(), by)) return false;
        if (!x) return !y.read(by, 1) || y.gcount() == 0;
    }
}

class Copier {
public:
    explicit Copier(const TzBackupJob& job) : m_job(job) {}

    TzBackupResult Run() {
        TzBackupResult result;
        if (!Prepare(result.error)) return result;
        const Manifest previous = m_job.modifiedOnly ? ReadManifest(m_to / kTzBackupManifest) : Manifest();
        Manifest now;
        std::error_code ec;
        auto copyOne = [&](const fs::directory_entry& entry) {
            if (!entry.is_regular_file(ec)) return true;
            const fs::path rel = entry.path().lexically_relative(m_from);
            const Stamp stamp{entry.file_size(ec), entry.last_write_time(ec).time_since_epoch().count()};
            if (ec) return Fail("cannot read " + entry.path().string() + ": " + ec.message(), result);
            now[rel.generic_string()] = stamp;
            auto old = previous.find(rel.generic_string());
            if (m_job.modifiedOnly && old != previous.end() && old->second == stamp) return true;
            return CopyFile(entry.path(), m_to / rel, result);
        };
        if (m_job.subfolders) {
            for (auto it = fs::recursive_directory_iterator(m_from, ec); !ec && it != fs::recursive_directory_iterator();
                 it.increment(ec))
                if (!copyOne(*it)) return result;
        } else {
            for (auto it = fs::directory_iterator(m_from, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
                if (!copyOne(*it)) return result;
        }
        if (ec) return Fail("cannot read " + m_from.string() + ": " + ec.message(), result), result;
        // A /m backup to a target keeps counting from the files it knew.
        for (const auto& [rel, stamp] : previous) now.try_emplace(rel, stamp);
        if (!WriteManifest(m_to / kTzBackupManifest, now, result.error)) return result;
        result.ok = true;
        return result;
    }

private:
    bool Prepare(std::string& error) {
        if (m_job.source.empty() || m_job.target.empty()) {
            error = "no source or no target";
            return false;
        }
        std::error_code ec;
        m_from = fs::weakly_canonical(Native(m_job.source), ec);
        if (ec || !fs::is_directory(m_from, ec)) {
            error = "the source " + m_job.source + " is no folder";
            return false;
        }
        m_to = fs::weakly_canonical(Native(m_job.target), ec);
        if (ec || IsWithin(m_to, m_from)) {
            error = "the target " + m_job.target + " lies inside the source " + m_job.source;
            return false;
        }
        fs::create_directories(m_to, ec);
        if (ec) error = "cannot make " + m_job.target + ": " + ec.message();
        return !ec;
    }

    bool Fail(const std::string& error, TzBackupResult& result) {
        result.error = error;
        return false;
    }

    bool CopyFile(const fs::path& from, const fs::path& to, TzBackupResult& result) {
        std::error_code ec;
        if (fs::exists(to, ec) && !m_job.replace) return true;
        fs::create_directories(to.parent_path(), ec);
        if (!ec) fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
        if (ec) return Fail("copy of " + from.string() + " failed: " + ec.message(), result);
        if (m_job.verify && !SameBytes(from, to)) return Fail("the copy of " + from.string() + " differs", result);
        ++result.copied;
        return true;
    }

    const TzBackupJob& m_job;
    fs::path m_from, m_to;
};

// One backup on its worker thread; reports to the user-interface thread,
// which handles the result and lets the object go.
class Worker : public TzUiTarget {
public:
    Worker(CTzApp* app, TzBackupJob job, bool knowledgeBase)
        : m_app(app), m_job(std::move(job)), m_knowledgeBase(knowledgeBase) {}

    void Start() {
        m_thread = std::thread([this] {
            m_result = TzRunBackupCopy(m_job);
            PostMessage(kDone, 0, 0);
        });
    }
    void Join() {
        if (m_thread.joinable()) m_thread.join();
    }
    void Report(const TzBackupResult& result) const;

    void OnMessage(unsigned message, TzWParam, TzLParam) override;

    static constexpr unsigned kDone = 0x8400;

private:
    CTzApp* m_app;
    TzBackupJob m_job;
    bool m_knowledgeBase;
    TzBackupResult m_result;
    std::thread m_thread;
};

std::mutex g_workersMutex;
std::list<std::unique_ptr<Worker>> g_workers;

void Worker::Report(const TzBackupResult& result) const {
    if (!m_app) return;
    if (!result.ok) {
        m_app->LogMsg("LBX132 Backup to " + m_job.target + " failed: " + result.error, 2);
        return;
    }
    m_app->LogMsg("LBS132 Backup to " + m_job.target + " complete, " + std::to_string(result.copied) + " files copied.",
                  3);
    if (!m_knowledgeBase) return;
    if (auto* self = dynamic_cast<CTzBSelf*>(m_app->GetComponent("TzBMgr"))) self->SetFlags(TZB_CONTENT_MODIFIED, 0);
}

void Worker::OnMessage(unsigned message, TzWParam, TzLParam) {
    if (message != kDone) return;
    Join();
    Report(m_result);
    std::unique_ptr<Worker> self;
    {
        std::lock_guard lock(g_workersMutex);
        for (auto it = g_workers.begin(); it != g_workers.end(); ++it)
            if (it->get() == this) {
                self = std::move(*it);
                g_workers.erase(it);
                break;
            }
    }
    // self goes here, after the thread has ended.
}

}  // namespace

std::string TzBackupCommand(const std::string& sourceText, const std::string& target, bool copyAll) {
    return "XCOPY " + sourceText + target + (copyAll ? kCopyAll : kCopyModified);
}

bool TzParseBackupCommand(const std::string& command, const std::string& sourceText, const std::string& target,
                          TzBackupJob& job) {
    const std::string head = "XCOPY " + sourceText + target;
    const std::string tail = sourceText.size() >= 4 ? sourceText.substr(sourceText.size() - 4) : std::string();
    if (target.empty() || tail != kAllFiles || command.compare(0, head.size(), head) != 0) return false;
    job = TzBackupJob();
    job.source = sourceText.substr(0, sourceText.size() - 4);
    job.target = target;
    if (job.source.empty()) return false;
    std::string switches = command.substr(head.size());
    for (char& c : switches) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    job.subfolders = switches.find("/s") != std::string::npos;
    job.modifiedOnly = switches.find("/m") != std::string::npos;
    job.verify = switches.find("/v") != std::string::npos;
    job.replace = switches.find("/y") != std::string::npos;
    return true;
}

TzBackupResult TzRunBackupCopy(const TzBackupJob& job) { return Copier(job).Run(); }

void TzStartBackup(CTzApp* app, const TzBackupJob& job, bool knowledgeBase) {
    auto worker = std::make_unique<Worker>(app, job, knowledgeBase);
    if (!TzGetUiLoop()) {
        worker->Report(TzRunBackupCopy(job));
        return;
    }
    Worker* started = worker.get();
    {
        std::lock_guard lock(g_workersMutex);
        g_workers.push_back(std::move(worker));
    }
    started->Start();
}

int TzBackupsPending() {
    std::lock_guard lock(g_workersMutex);
    return static_cast<int>(g_workers.size());
}

void TzJoinBackups() {
    std::list<std::unique_ptr<Worker>> workers;
    {
        std::lock_guard lock(g_workersMutex);
        workers.swap(g_workers);
    }
    for (auto& worker : workers) worker->Join();
}
