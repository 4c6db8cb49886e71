// The table build's work, done aside from the program's tables: the file
// table grown from the first-page topic by following local file pointers,
// the link table of every read topic's nodes and pointers, and the pointer
// list read from the topics' raw lines. Nothing here touches the loaded
// tables; CTzTableSwap puts a completed build in their place.
//
// The file build is one work queue that gives the same table as sweeping the
// name-ordered table again and again until a sweep reads nothing: pending
// names are taken in name order, a name added behind the current one is read
// in the same pass, a name added before it in the next pass. File ids are
// given in the order names are added (count plus one). Each topic is read
// once, in one read, on one of a few worker threads that read and walk the
// pending topics the build will take next (a bounded window of them), each
// holding one topic's text at a time; the build thread takes their results
// in the build's own order, so the tables are the ones a single thread
// gives. The file build keeps what the link and pointer steps take of a
// topic (node names and kinds, pointer keys), which grows with the tables,
// not with the text.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "tz/kb/TopicScan.h"
#include "tz/kb/TzEList.h"
#include "tz/kb/TzEntries.h"
#include "tz/platform/File.h"
#include "tz/platform/WorkPool.h"

class CTzD;
class CTzF;
class CTzL;
class CTzPList;

struct TzNoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

struct TzBuiltFile {
    uint16_t fileId = 0;
    uint16_t dirId = 0;
    char flag = '1';
    std::string name;
};

// What the steps report and ask for while they run.
struct TzBuildHooks {
    std::function<bool()> stopped;                    // true: stop at once
    std::function<void(const std::string&)> status;   // progress line
    std::function<void(int)> percent;
};

// Link options of the user ("Nodes in Link List", "Pointers in Link List").
inline constexpr uint32_t TZ_LINK_NODES = 0x1000000;
inline constexpr uint32_t TZ_LINK_POINTERS = 0x2000000;

// The directories of the path table as they were when the build began: the
// build never reads the program's path table again, so a reload of it while
// the build runs changes nothing under the build's feet.
class TzDirSnapshot {
public:
    TzDirSnapshot() = default;
    explicit TzDirSnapshot(std::vector<std::string> dirs) : m_dirs(std::move(dirs)), m_active(m_dirs.empty() ? 0 : 1) {}
    // Copies the table's directories under its lock.
    static TzDirSnapshot Of(CTzD& paths);

    // Directory n (from 1); empty for 0 or past the end.
    const std::string& At(int n) const;
    int Count() const { return static_cast<int>(m_dirs.size()); }
    // Number of the directory equal to dir without regard to case; 0 when none.
    int Find(const std::string& dir);
    // The number of a directory of this snapshot (as Probe or At gave it), 0
    // for another string.
    int NumberOf(const std::string& dir) const;
    // As CTzD::ProbeDirectories: the directory holding the plain file name,
    // the active one tried first, then all in order; a hit becomes the
    // active one. Null when none holds it.
    const std::string* Probe(const std::string& fileName);
    // The directory Probe gives for the name whichever directory is active:
    // the only one that holds it. Null when none or several hold it.
    const std::string* SoleHolder(const std::string& fileName);
    // The number of file names the folders hold (listed at the first call).
    size_t FileCount();
    // Whether the folder (a directory of this snapshot, as Probe or At gave
    // it) held a rewrite journal when it was listed: its topics are read by
    // the build thread, not handed to the pool.
    bool HoldsJournal(const std::string& dir) const;
    // The folder as the listing opened it, kept open for the reads (the
    // first ones listed, up to a share of the descriptors); null for one not
    // kept.
    TzFolderFiles* ListedFolder(const std::string& dir);

private:
    void ListFolders();

    std::vector<std::string> m_dirs;
    int m_active = 0;
    bool m_listed = false;
    std::unordered_map<std::string, std::vector<int>> m_holders;  // lower-case name: folders holding it
    std::vector<char> m_journals;  // by folder: a rewrite journal was listed in it
    std::vector<std::unique_ptr<TzFolderFiles>> m_open;  // by folder: kept open since the listing
    std::string m_lowered;  // the probed name in lower case
    // Find's index: directories by their ASCII letters lowered (ASCII names
    // alone), and the others, each in folder order.
    bool m_indexed = false;
    std::unordered_map<std::string, std::vector<int>> m_byLowered;
    std::vector<int> m_otherDirs;

    // The holders of the name (lower-cased into m_lowered); null when none.
    const std::vector<int>* Holders(const std::string& fileName);
};

class TzTableBuild {
public:
    // The topics are read and walked on up to `threads` pool threads beside
    // the build thread, no more than the cores beside the build thread's
    // (none: on the build thread alone); the tables are the same.
    TzTableBuild(TzDirSnapshot paths, TzBuildHooks hooks, size_t threads = DefaultThreads());
    // Four.
    static size_t DefaultThreads();
    ~TzTableBuild();

    // The file table from the root topic's name; false when stopped, when
    // the name is empty or when the file ids ran out (IdsRanOut). Every topic it reads is read once, in one read: what
    // the link and pointer steps need of it is taken from the same bytes.
    bool BuildFileList(const std::string& rootName);
    // The link table of every entry read by the file build; false when
    // stopped or a read topic could not be opened again.
    bool BuildLinkList(uint32_t linkOptions);
    // The pointer list from the raw lines of every listed topic; false when
    // stopped or there is no file. It takes the keys the file build kept:
    // once per file build.
    bool BuildPointerList();

    // File ids are 16 bits: a build that met more names than there are ids
    // (kMaxFileId) stops, and gives no id twice.
    static constexpr size_t kMaxFileId = 0xFFFF;
    bool IdsRanOut() const { return m_idsRanOut; }

    // The file table in name order.
    std::vector<TzBuiltFile> Files() const;
    // The link entries in the order they were entered (link ids not given),
    // and the pointer-list items (key, file id, flag 1) in topic order.
    const std::vector<CTzLLE>& Links() const { return m_links; }
    const std::vector<CTzItem>& Pointers() const { return m_pointers; }
    // The same lists handed over whole, for the swap: the build keeps none.
    std::vector<CTzLLE> TakeLinks() { return std::move(m_links); }
    std::vector<CTzItem> TakePointers() { return std::move(m_pointers); }

private:
    // What the link step makes of a node the statement scan found.
    enum class NodeUse : uint8_t {
        Text,         // an ordinary node: entered with "Nodes in Link List"
        OwnFile,      // a file pointer into its own topic
        OtherFile,    // a file pointer elsewhere: with "Pointers in Link List"
        Always,       // a table, web, program or show pointer
    };
    // A node as the link step takes it. The name it is entered under is the
    // one spelled, without blanks at either end; `refused` when that is
    // empty or reserved. Nodes of a topic whose entered names are equal
    // without regard to case (strcasecmp) share their `group`.
    struct ScannedNode {
        uint32_t offset, length;  // the name as the start line spells it, in m_names
        uint32_t trimFrom = 0, trimLength = 0;  // the entered name within it
        uint32_t group = 0;
        NodeUse use = NodeUse::Text;
        bool refused = false;
    };
    // What one read of a topic gave the link and pointer steps: ranges of
    // m_nodes and m_keys. Taken only when the topic was read where those
    // steps would read it (the path table's directory of its number); else
    // they read it themselves.
    struct TopicYield {
        bool taken = false;
        uint32_t nodesBegin = 0, nodesEnd = 0;
        uint32_t keysBegin = 0, keysEnd = 0;
    };
    // What a topic's bytes give the build, apart from where it was read: the
    // names its local file pointers add, in order, and the nodes and keys the
    // link and pointer steps take (node names one after another in `names`).
    struct Harvest {
        std::vector<std::string> targets;
        std::string names;
        std::vector<ScannedNode> nodes;
        std::vector<std::string> keys;
    };
    class Harvester;
    class Reader;
    struct Job;
    // Room reserved per file of the folders for the lists that grow with the
    // read topics.
    static constexpr size_t kNodesPerTopic = 32;
    static constexpr size_t kBytesPerName = 16;
    static constexpr size_t kKeysPerTopic = 16;
    // Topics read ahead of the build thread and not yet taken by it, at most.
    static constexpr size_t kWindow = 256;
    // Names the build takes next handed to the pool at once, past the window.
    static constexpr size_t kNear = 32;

    bool Stopped() const { return m_hooks.stopped && m_hooks.stopped(); }
    void Status(const std::string& text) const {
        if (m_hooks.status) m_hooks.status(text);
    }
    // Adds a listed name ('1', directory 0) as CTzF::AddFile would; false
    // when the name is refused or already held, or when no file id is left
    // for it (m_idsRanOut set).
    bool AddName(const std::string& name);
    void ReadTopic(TzBuiltFile& file);
    // Enters what the topic's bytes gave, read in dir: the names its file
    // pointers add, its directory's number ('3'), and its nodes and keys.
    void TakeHarvest(TzBuiltFile& file, const std::string& dir, Harvest& harvest);
    // Appends the harvest's nodes and keys to m_nodes and m_keys as the
    // topic's yield.
    void Gather(Harvest& harvest, TopicYield& yield);
    // Hands the pool pending topics that come next, in the order the build
    // will want them, until the window is full.
    void ReadAhead(const std::string& from);
    // Hands the pool the names from next on, when the build's next one is not
    // with it yet.
    void ReadNear(std::map<std::string, uint16_t, TzNoCaseLess>::const_iterator next);
    // Hands the pool the pending topic (file id slot + 1) unless it has it or
    // the build thread must read it; false then.
    bool Dispatch(const std::string& name, size_t slot);
    // Hands the pool the jobs dispatched since it was last handed any.
    void PostBatch();
    bool Dispatched(size_t slot) const { return slot < m_jobs.size() && m_jobs[slot]; }
    // A name just added: the read-ahead looks at it next when it lies before
    // the read-ahead's place.
    void AddedAhead(const std::string& name);
    // The path table's number of the directory a topic read in dir lies in.
    int DirIdOf(const std::string& dir, const std::string& name);
    // The topic's yield, read at its directory when the file build could
    // not take it; false when it cannot be read there.
    bool YieldOf(const TzBuiltFile& file, TopicYield& yield);
    const std::string& DirOf(const TzBuiltFile& file) const;
    void EnterLinks(const TzBuiltFile& file, const TopicYield& yield, uint32_t linkOptions);
    std::string_view NameOf(const ScannedNode& node) const { return {m_names.data() + node.offset, node.length}; }

    TzDirSnapshot m_paths;
    TzBuildHooks m_hooks;
    size_t m_threads;
    std::unique_ptr<Reader> m_reader;
    std::unique_ptr<Harvester> m_harvester;  // the build thread's own
    Harvest m_harvest;                       // and its result
    std::unique_ptr<tz::TzWorkPool> m_pool;  // while the file build runs
    std::vector<std::unique_ptr<Harvester>> m_poolHarvesters;  // by pool thread
    std::vector<std::unique_ptr<Job>> m_jobs;  // by file id - 1: handed to the pool, not yet taken
    std::vector<std::unique_ptr<Job>> m_spareJobs;
    std::vector<Job*> m_batch;  // the read-ahead's jobs, handed over together
    size_t m_inFlight = 0;
    std::string m_aheadNext;  // the read-ahead goes on from this name
    std::string m_buildAt;    // the name the build reads now
    bool m_aheadWrapped = false;  // the read-ahead is a pass ahead of the build
    bool m_idsRanOut = false;     // a name met found no file id left
    std::map<std::string, TzBuiltFile, TzNoCaseLess> m_files;
    std::unordered_set<std::string> m_heldSpellings;  // names as pointers spelled them, each held in m_files
    std::string m_stripped;  // AddName's name without its blanks
    std::map<std::string, uint16_t, TzNoCaseLess> m_pending;  // flag '1', not yet read: its file id
    std::vector<TopicYield> m_yields;               // by file id - 1
    std::string m_names;                            // the scanned nodes' names, one after another
    std::vector<ScannedNode> m_nodes;
    std::vector<std::string> m_keys;  // pointer-list keys, topic by topic in line order
    size_t m_preparedNodes = 0, m_preparedNames = 0, m_preparedKeys = 0;  // room mapped ahead (bytes)
    std::unordered_map<const std::string*, int> m_dirIds;
    std::vector<CTzLLE> m_links;
    std::vector<CTzItem> m_pointers;
    // EnterLinks' groups already entered for the topic, kept to be reused.
    std::vector<char> m_groupEntered;
};

// Puts a completed build into the program's tables, each under its own lock
// (file, link, pointer list; the caller holds the state record's): the old
// entries go and the built ones come in with the same ids, keys and order.
// The tables are marked modified, so they are saved next. The caller takes
// the tables from the application at the moment of the swap, never earlier.
// The built links and items are moved in, not copied.
void TzSwapFileTable(CTzF& files, const std::vector<TzBuiltFile>& built);
void TzSwapLinkTable(CTzL& links, std::vector<CTzLLE> built);
void TzSwapPointerList(CTzPList& list, std::vector<CTzItem> built, const std::string& builtText);
