// What the benches on generated knowledge bases share: the base of a size
// (generated once and kept), the application over it and the table rebuild
// from the topics. Their baselines and ratios are in BenchMeasure.h.
//
// Generated bases are kept in the folder TZ_BENCH_KB names, else in the
// build folder's "bench-kb" (TZ_BENCH_CACHE_DIR), else in /tmp, one folder a
// base: "kb-v<generator version>-t<topics>-f<folders>-s<seed>". A base is
// made the first time a bench asks for it, into a folder of its own that is
// renamed when complete, so that a stopped run leaves no half base behind.
// The benches add their tables ("TzF.FL1", "TzL.LL1", ...) to the base.
#pragma once

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "BenchMeasure.h"
#include "TzKbGen.h"
#include "TzKbTestApp.h"
#include "tz/kb/TopicFormat.h"
#include "tz/kb/TopicScan.h"
#include "tz/kb/TzNode.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/File.h"
#include "tz/platform/PathMap.h"

namespace bench {

namespace fs = std::filesystem;

// Raised whenever the generator's output changes, so that kept bases are
// made anew.
constexpr int kGenVersion = 1;
constexpr uint64_t kSeed = 1;

inline fs::path CacheDir() {
    if (const char* dir = std::getenv("TZ_BENCH_KB"); dir && *dir) return dir;
#ifdef TZ_BENCH_CACHE_DIR
    return TZ_BENCH_CACHE_DIR;
#else
    return fs::temp_directory_path() / "tz-bench-kb";
#endif
}

// Where a bench makes the working copies it removes again: the temporary
// folder, or in the short mode (TZ_BENCH_SHORT: a run that only checks that
// the benches run to their end) memory, where disk syncs cost nothing.
inline fs::path ScratchDir() {
    std::error_code error;
    if (std::getenv("TZ_BENCH_SHORT") && fs::is_directory("/dev/shm", error)) return "/dev/shm";
    return fs::temp_directory_path();
}

// The folder of the generated base (holding KB1/), made when missing.
inline fs::path GeneratedBase(int topics, int folders, uint64_t seed = kSeed) {
    const fs::path root = CacheDir() / ("kb-v" + std::to_string(kGenVersion) + "-t" + std::to_string(topics) + "-f" +
                                        std::to_string(folders) + "-s" + std::to_string(seed));
    if (fs::exists(root / "KB1" / "TzB.PTH")) return root;
    const fs::path partial = root.string() + ".part-" + std::to_string(::getpid());
    fs::remove_all(partial);
    TzKbGenerate({.topics = topics, .seed = seed, .folders = folders}, partial);
    fs::remove_all(root);
    fs::rename(partial, root);
    return root;
}

// ---------------------------------------------------------------- the base

inline bool IsTopicFile(const fs::path& path) {
    const std::string ext = path.extension().string();
    return strcasecmp(ext.c_str(), ".top") == 0 || strcasecmp(ext.c_str(), ".htx") == 0;
}

// The names of a folder's topic files; false when the folder cannot be read.
inline bool ListTopicFolder(int folder, std::vector<std::string>& names) {
    const int listed = ::dup(folder);
    DIR* dir = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!dir) {
        if (listed >= 0) ::close(listed);
        return false;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        bool regular = entry->d_type == DT_REG;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {  // as std::filesystem tells it: followed
            struct stat st {};
            regular = ::fstatat(folder, entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
        }
        if (regular && IsTopicFile(name)) names.push_back(name);
    }
    ::closedir(dir);
    return true;
}

// The file and link tables rebuilt from the topics, as the sample base's
// tables are rebuilt (app/tests/SampleTablesTest.cpp): every topic file of
// every folder of the path table (folders in table order, files in name
// order) into the file table, valid ('3'); then the node names of each topic
// into the link table, topic by topic in the file table's order: nodes with
// text '2', table, web, program and show pointers '8', file pointers into
// their own topic '8'. Both tables are stored. False when a folder or topic
// cannot be read or a topic cannot be added.
//
// The topics are read folder by folder, each by its name in the folder
// (TzFolderFiles: the file layer's journal rule holds), and their nodes come
// from the statement scan of their bytes (tz::TopicScan: what the topic
// document's scan gives, without building the document).
inline bool RebuildTables(CTzD& paths, CTzF& files, CTzL& links) {
    files.RemoveAll();
    links.RemoveAll();
    const int dirs = paths.GetDirCount();
    for (int dir = 1; dir <= dirs; ++dir) {
        const int folder = ::open(tz::NativePath(*paths.GetDirAt(dir)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        std::vector<std::string> names;
        const bool listed = folder >= 0 && ListTopicFolder(folder, names);
        if (folder >= 0) ::close(folder);
        if (!listed) return false;
        std::sort(names.begin(), names.end(),
                  [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
        for (const std::string& name : names) {
            CTzFLE e;
            e.m_strName = name;
            e.m_nDID = static_cast<uint16_t>(dir);
            e.m_cFlag = '3';
            if (!files.AddFile(e)) return false;
        }
    }

    // The file table's entries by folder; the links each topic gives.
    struct Topic {
        std::string name;
        uint32_t fid;
        std::vector<std::pair<std::string, char>> links;
    };
    std::vector<Topic> topics(static_cast<size_t>(files.GetCount()));
    std::vector<std::vector<size_t>> byFolder(static_cast<size_t>(dirs) + 1);
    for (size_t index = 0; index < topics.size(); ++index) {
        const CTzFLE* file = files.GetFileAt(static_cast<int>(index));
        if (!file || file->m_nDID < 1 || file->m_nDID > dirs) return false;
        topics[index].name = file->m_strName;
        topics[index].fid = file->m_nFID;
        byFolder[file->m_nDID].push_back(index);
    }

    std::string bytes;
    tz::TopicScan scan;
    TzFolderFiles folder;
    for (int dir = 1; dir <= dirs; ++dir) {
        if (byFolder[dir].empty()) continue;
        if (!folder.Open(*paths.GetDirAt(dir))) return false;
        for (const size_t index : byFolder[dir]) {
            Topic& topic = topics[index];
            if (!folder.ReadAll(topic.name, bytes)) return false;
            scan.Reset(bytes);
            uint32_t position = 0;
            tz::TopicScanNode node;
            do {
                if (!scan.Next(position, node) || node.kind == 0) break;
                char flag = 0;
                switch (node.kind & tz::TZPTR_KINDS) {
                    case 0: flag = '2'; break;
                    case tz::TZPTR_FILE:
                        if (strcasecmp(scan.PointerFile(node).c_str(), topic.name.c_str()) == 0) flag = '8';
                        break;
                    default: flag = '8';
                }
                if (node.kind == tz::kTopicScanText) flag = '2';
                if (flag != 0) topic.links.emplace_back(node.name, flag);
            } while (position != 0);
        }
    }

    for (const Topic& topic : topics) {
        for (const auto& [name, flag] : topic.links) {
            CTzLLE e;
            e.m_strName = name;
            e.m_nFID = topic.fid;
            e.m_cFlag = flag;
            links.AddLink(e);
        }
    }
    return files.StoreFileList() && links.StoreLinkList();
}

// The application over one generated base at a time, mapped as drive C:,
// with the path table loaded (and made valid), the file and link tables built
// and stored once and loaded, and a pointer list. Switching to another base
// drops the tables first. Nothing is left modified when it goes.
class GeneratedKb {
public:
    GeneratedKb() : m_previousMapping(tz::DriveMapping('C')) {}
    ~GeneratedKb() {
        Close();
        tz::SetDriveMapping('C', m_previousMapping);
    }
    GeneratedKb(const GeneratedKb&) = delete;
    GeneratedKb& operator=(const GeneratedKb&) = delete;

    // The base of this size, generated when missing; false when its tables
    // cannot be built.
    bool Use(int topics, int folders) {
        const fs::path root = GeneratedBase(topics, folders);
        if (root == m_root && m_app) return true;
        Close();
        m_root = root;
        m_topics = topics;
        tz::SetDriveMapping('C', root.string());
        m_app = std::make_unique<CTzKbUserApp>();
        m_app->WriteProfileString("StartUp", "AutoSave", "FALSE");
        if (m_app->LoadTables() != 1) return false;
        Paths().SavePathTable();
        Paths().ValidatePathTable();
        m_app->MakeLinkTable();
        m_app->MakePointerList();
        if (!fs::exists(Kb("TzF.FL1")) || !fs::exists(Kb("TzL.LL1"))) {
            if (!RebuildTables(Paths(), Files(), Links())) return false;
        }
        Files().RemoveAll();
        Links().RemoveAll();
        return Files().LoadFileList() && Links().LoadLinkList();
    }

    CTzD& Paths() { return *m_app->m_paths; }
    CTzF& Files() { return *m_app->m_files; }
    CTzL& Links() { return *m_app->m_links; }
    CTzPList& PointerList() { return *m_app->m_plist; }
    int Topics() const { return m_topics; }
    // A file below the knowledge base's folder, native.
    fs::path Kb(const std::string& rel) const { return m_root / "KB1" / rel; }

    // The native paths of the topic files of the file table.
    std::vector<std::string> TopicPaths() {
        std::vector<std::string> paths;
        for (int index = 0; index < Files().GetCount(); ++index) {
            const CTzFLE* file = Files().GetFileAt(index);
            paths.push_back(tz::NativePath(*Paths().GetDirAt(file->m_nDID) + file->m_strName));
        }
        return paths;
    }
    // The subject folders, native.
    std::vector<std::string> Folders() {
        std::vector<std::string> folders;
        for (int n = 1; n <= Paths().GetDirCount(); ++n) folders.push_back(tz::NativePath(*Paths().GetDirAt(n)));
        return folders;
    }

private:
    // Saves what the benches changed (the tables of a generated base are
    // the benches' own), so that no table is left modified.
    void Close() {
        if (!m_app) return;
        if (m_app->m_plist && m_app->m_plist->IsModified()) m_app->m_plist->SaveModified();
        if (m_app->m_links && m_app->m_links->IsModified()) m_app->m_links->StoreLinkList();
        if (m_app->m_files && m_app->m_files->IsModified()) m_app->m_files->StoreFileList();
        m_app.reset();
    }

    std::string m_previousMapping;
    fs::path m_root;
    int m_topics = 0;
    std::unique_ptr<CTzKbUserApp> m_app;
};

}  // namespace bench
