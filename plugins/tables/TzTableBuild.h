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
// once, in one read, and only one topic's text is held at a time: the file
// build keeps what the link and pointer steps take of it (node names and
// kinds, pointer keys), which grows with the tables, not with the text.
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
    int Find(const std::string& dir) const;
    // The number of a directory of this snapshot (as Probe or At gave it), 0
    // for another string.
    int NumberOf(const std::string& dir) const;
    // As CTzD::ProbeDirectories: the directory holding the plain file name,
    // the active one tried first, then all in order; a hit becomes the
    // active one. Null when none holds it.
    const std::string* Probe(const std::string& fileName);
    // The number of file names the folders hold (listed at the first call).
    size_t FileCount();
    // Whether the folder (a directory of this snapshot, as Probe or At gave
    // it) held a rewrite journal when it was listed: only its topics are
    // looked for a journal as they are read.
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
};

class TzTableBuild {
public:
    TzTableBuild(TzDirSnapshot paths, TzBuildHooks hooks);
    ~TzTableBuild();

    // The file table from the root topic's name; false when stopped or the
    // name is empty. Every topic it reads is read once, in one read: what
    // the link and pointer steps need of it is taken from the same bytes.
    bool BuildFileList(const std::string& rootName);
    // The link table of every entry read by the file build; false when
    // stopped or a read topic could not be opened again.
    bool BuildLinkList(uint32_t linkOptions);
    // The pointer list from the raw lines of every listed topic; false when
    // stopped or there is no file. It takes the keys the file build kept:
    // once per file build.
    bool BuildPointerList();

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
    struct ScannedNode {
        uint32_t offset, length;  // the name as the start line spells it, in m_names
        NodeUse use;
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
    class Reader;
    // Room reserved per file of the folders for the lists that grow with the
    // read topics.
    static constexpr size_t kNodesPerTopic = 32;
    static constexpr size_t kBytesPerName = 16;
    static constexpr size_t kKeysPerTopic = 16;

    bool Stopped() const { return m_hooks.stopped && m_hooks.stopped(); }
    void Status(const std::string& text) const {
        if (m_hooks.status) m_hooks.status(text);
    }
    // Adds a listed name ('1', directory 0) as CTzF::AddFile would; false
    // when the name is refused or already held.
    bool AddName(const std::string& name);
    void ReadTopic(TzBuiltFile& file);
    // The path table's number of the directory a topic read in dir lies in.
    int DirIdOf(const std::string& dir, const std::string& name);
    // The nodes and keys of the topic's bytes.
    void Gather(const TzBuiltFile& file, TopicYield& yield);
    void GatherWalked(const TzBuiltFile& file, TopicYield& yield, size_t keysBegin);
    void ScanTopic(TzBuiltFile& file, uint16_t dirId, bool gather);
    std::string_view NameOf(const ScannedNode& node) const { return {m_names.data() + node.offset, node.length}; }
    // The topic's yield, read at its directory when the file build could
    // not take it; false when it cannot be read there.
    bool YieldOf(const TzBuiltFile& file, TopicYield& yield);
    const std::string& DirOf(const TzBuiltFile& file) const;
    void EnterLinks(const TzBuiltFile& file, const TopicYield& yield, uint32_t linkOptions);

    TzDirSnapshot m_paths;
    TzBuildHooks m_hooks;
    std::unique_ptr<Reader> m_reader;
    std::string m_bytes;  // the topic being read: one at a time
    tz::TopicWalk m_walk;  // its one walk
    std::vector<std::string> m_targets;  // the walk's file pointer targets, by node
    tz::TopicScan m_scan;  // its lines, for a topic whose nodes nest
    std::map<std::string, TzBuiltFile, TzNoCaseLess> m_files;
    std::unordered_set<std::string> m_heldSpellings;  // names as pointers spelled them, each held in m_files
    std::string m_stripped;  // AddName's name without its blanks
    std::set<std::string, TzNoCaseLess> m_pending;  // flag '1', not yet read
    std::vector<TopicYield> m_yields;               // by file id - 1
    std::string m_names;                            // the scanned nodes' names, one after another
    std::vector<ScannedNode> m_nodes;
    std::vector<std::string> m_keys;  // pointer-list keys, topic by topic in line order
    size_t m_preparedNodes = 0, m_preparedNames = 0, m_preparedKeys = 0;  // room mapped ahead (bytes)
    std::unordered_map<const std::string*, int> m_dirIds;
    std::vector<CTzLLE> m_links;
    std::vector<CTzItem> m_pointers;
    // EnterLinks' working lists, kept to be reused topic after topic.
    std::vector<char> m_refused;
    std::vector<uint32_t> m_sources;
    std::vector<uint32_t> m_order;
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
