#include "TzBackup.h"

#include <algorithm>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "tz/core/TzBSelf.h"
#include "tz/core/TzKbCopy.h"
#include "tz/kb/TzApp.h"
#include "tz/platform/File.h"
#include "tz/platform/PathMap.h"
#include "tz/platform/UiQueue.h"
#include "tz/platform/Text.h"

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

Manifest ReadManifest(const std::string& bytes) {
    Manifest manifest;
    std::istringstream in(bytes);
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

std::string ManifestBytes(const Manifest& manifest) {
    std::string bytes;
    for (const auto& [rel, stamp] : manifest)
        bytes += std::to_string(stamp.size) + "\t" + std::to_string(stamp.time) + "\t" + rel + "\n";
    return bytes;
}

// Copies the job's files into the target tree, which is written without
// following a link (TzTargetTree). A link in the source is not copied: the
// backup holds the knowledge base's own files, never what a link points to.
class Copier {
public:
    explicit Copier(const TzBackupJob& job) : m_job(job) {}

    TzBackupResult Run() {
        TzBackupResult result;
        if (!Prepare(result.error)) return result;
        const Manifest previous = m_job.modifiedOnly ? ReadManifest(m_tree.ReadFile(kTzBackupManifest)) : Manifest();
        Manifest now;
        std::error_code ec;
        auto copyOne = [&](const fs::directory_entry& entry) {
            const fs::file_status status = entry.symlink_status(ec);
            if (ec) return Fail("cannot read " + entry.path().string() + ": " + ec.message(), result);
            const fs::path rel = entry.path().lexically_relative(m_from);
            if (fs::is_symlink(status)) {
                result.skipped.push_back(rel.generic_string() + " is a link; not copied");
                return true;
            }
            if (!fs::is_regular_file(status)) return true;
            const Stamp stamp{entry.file_size(ec), entry.last_write_time(ec).time_since_epoch().count()};
            if (ec) return Fail("cannot read " + entry.path().string() + ": " + ec.message(), result);
            now[rel.generic_string()] = stamp;
            auto old = previous.find(rel.generic_string());
            if (m_job.modifiedOnly && old != previous.end() && old->second == stamp) return true;
            return CopyFile(entry.path(), rel, result);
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
        // Files left alone are not in the target: the manifest stays as it
        // was, so that the next backup tries them again.
        if (!result.refused.empty())
            return Fail(std::to_string(result.refused.size()) + " entries of the target were left alone", result), result;
        // A /m backup to a target keeps counting from the files it knew.
        for (const auto& [rel, stamp] : previous) now.try_emplace(rel, stamp);
        std::string message;
        if (m_tree.WriteFile(kTzBackupManifest, ManifestBytes(now), message) != TzTargetTree::Put::Written)
            return Fail(message, result), result;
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
        const fs::path to = fs::weakly_canonical(Native(m_job.target), ec);
        if (ec || IsWithin(to, m_from)) {
            error = "the target " + m_job.target + " lies inside the source " + m_job.source;
            return false;
        }
        std::string why;
        if (m_tree.Open(to, why)) return true;
        error = "cannot make " + m_job.target + ": " + why;
        return false;
    }

    bool Fail(const std::string& error, TzBackupResult& result) {
        result.error = error;
        return false;
    }

    // A file refused in the target (a link or another entry in its place)
    // is left alone and the copy goes on; a failure ends the backup.
    bool CopyFile(const fs::path& from, const fs::path& rel, TzBackupResult& result) {
        std::string message;
        switch (m_tree.CopyFile(from, rel, m_job.replace, message)) {
            case TzTargetTree::Put::Kept: return true;
            case TzTargetTree::Put::Refused: result.refused.push_back(message); return true;
            case TzTargetTree::Put::Failed: return Fail(message, result);
            case TzTargetTree::Put::Written: break;
        }
        if (m_job.verify && !m_tree.SameBytes(from, rel)) return Fail("the copy of " + from.string() + " differs", result);
        ++result.copied;
        return true;
    }

    const TzBackupJob& m_job;
    fs::path m_from;
    TzTargetTree m_tree;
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
    for (const std::string& line : result.skipped) m_app->LogMsg("LBS136 Backup from " + m_job.source + ": " + line + ".", 3);
    for (const std::string& line : result.refused)
        m_app->LogMsg("LBX136 Backup to " + m_job.target + ": " + line + ".", 2);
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
    const std::string switches = tz::Lowered(command.substr(head.size()));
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
