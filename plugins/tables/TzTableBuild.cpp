#include "TzTableBuild.h"

#include <strings.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <numeric>

#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/core/TzL.h"
#include "tz/kb/TopicFormat.h"
#include "tz/kb/TopicScan.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzEntries.h"
#include "tz/kb/TzPList.h"
#include "tz/kb/TzPath.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/File.h"
#include "tz/platform/Pages.h"
#include "tz/platform/PathMap.h"
#include "tz/platform/PlainName.h"

namespace {

// As strcasecmp(text, name) == 0 for a text that may hold a NUL: compared
// up to it.
bool SameNoCase(std::string_view text, const char* name) {
    const size_t nul = text.find('\0');
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    return text.size() == std::strlen(name) && strncasecmp(text.data(), name, text.size()) == 0;
}

// The node names the link table never takes as ordinary nodes.
bool IsReservedNode(std::string_view name) {
    // Most names are none of the three lengths (a NUL ends a name early, so
    // only a name that holds one may be longer).
    if (name.size() != 3 && name.size() != 9 && name.size() != 10 && name.find('\0') == std::string_view::npos)
        return false;
    for (const char* reserved : {"Alias List", "NodeIndex", "TOC"})
        if (SameNoCase(name, reserved)) return true;
    return false;
}

// A list that grows into room reserved at once has the next stretch of that
// room mapped ahead of its entries (see tz::PrepareWrite): `prepared` is how
// far the room is mapped, in bytes.
template <class List>
void PrepareAhead(const List& list, size_t& prepared) {
    constexpr size_t kStretch = size_t(1) << 20;
    using Item = typename List::value_type;
    const size_t used = list.size() * sizeof(Item);
    if (used + kStretch / 2 < prepared) return;
    const size_t from = std::max(prepared, used);
    const size_t to = std::min(list.capacity() * sizeof(Item), from + kStretch);
    if (to <= from) return;
    tz::PrepareWrite(reinterpret_cast<const char*>(list.data()) + from, to - from);
    prepared = to;
}

}  // namespace

bool TzNoCaseLess::operator()(const std::string& a, const std::string& b) const {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

bool TzTableBuild::AddName(const std::string& name) {
    // A name held already was listable when it came (the check does not
    // depend on case), so it is looked up first: most pointers name a topic
    // met before, most often in a spelling met before, which is found
    // without comparing names.
    // A name without blanks at either end is looked up as it is, one with
    // them through a reused buffer.
    const bool blanks = !name.empty() && (name.front() == ' ' || name.back() == ' ');
    if (blanks) {
        const size_t first = name.find_first_not_of(' ');
        if (first == std::string::npos)
            m_stripped.clear();
        else
            m_stripped.assign(name, first, name.find_last_not_of(' ') - first + 1);
    }
    if (m_heldSpellings.count(blanks ? m_stripped : name)) return false;
    std::string stripped = blanks ? m_stripped : name;
    if (m_files.count(stripped)) {
        m_heldSpellings.insert(std::move(stripped));
        return false;
    }
    if (!CTzF::IsListableName(stripped)) return false;
    if (m_files.size() >= kMaxFileId) {
        m_idsRanOut = true;
        return false;
    }
    m_heldSpellings.insert(stripped);
    TzBuiltFile file;
    file.fileId = static_cast<uint16_t>(m_files.size() + 1);
    file.name = stripped;
    m_files.emplace(stripped, file);
    m_pending.emplace(stripped, file.fileId);
    m_yields.emplace_back();
    return true;
}

TzDirSnapshot TzDirSnapshot::Of(CTzD& paths) {
    std::vector<std::string> dirs;
    paths.TzLock();
    const int count = paths.GetDirCount();
    dirs.reserve(count > 0 ? count : 0);
    for (int n = 1; n <= count; ++n)
        if (const std::string* dir = paths.GetDirAt(n)) dirs.push_back(*dir);
    paths.TzUnLock();
    return TzDirSnapshot(std::move(dirs));
}

const std::string& TzDirSnapshot::At(int n) const {
    static const std::string none;
    return n >= 1 && n <= Count() ? m_dirs[n - 1] : none;
}

namespace {
bool IsAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}
std::string AsciiLower(const std::string& text) {
    std::string lowered(text);
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    return lowered;
}
}  // namespace

// Directories of ASCII bytes alone that strcasecmp finds equal are equal
// with their ASCII letters lowered: they are looked up by that, each hit
// confirmed by strcasecmp; the others (and any name with another byte) are
// compared one by one.
int TzDirSnapshot::Find(const std::string& dir) {
    if (!m_indexed) {
        m_indexed = true;
        for (size_t i = 0; i < m_dirs.size(); ++i) {
            if (IsAscii(m_dirs[i]))
                m_byLowered[AsciiLower(m_dirs[i])].push_back(static_cast<int>(i));
            else
                m_otherDirs.push_back(static_cast<int>(i));
        }
    }
    const char* const name = dir.c_str();
    int found = -1;
    if (IsAscii(dir)) {
        if (const auto at = m_byLowered.find(AsciiLower(dir)); at != m_byLowered.end())
            for (const int i : at->second)
                if (strcasecmp(m_dirs[i].c_str(), name) == 0) {
                    found = i;
                    break;
                }
        for (const int i : m_otherDirs) {
            if (found >= 0 && i > found) break;
            if (strcasecmp(m_dirs[i].c_str(), name) == 0) {
                found = i;
                break;
            }
        }
    } else {
        for (size_t i = 0; i < m_dirs.size() && found < 0; ++i)
            if (strcasecmp(m_dirs[i].c_str(), name) == 0) found = static_cast<int>(i);
    }
    return found + 1;
}

namespace {
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}
}  // namespace

// How many folders a build keeps open at a time: an eighth of the process's
// descriptors (8 to 4096), 256 when the limit is not known.
static size_t KeptFolders() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        return std::clamp<size_t>(static_cast<size_t>(limit.rlim_cur) / 8, 8, 4096);
    return 256;
}

// The folders are listed once, at the first probe: a name's holders are then
// found without opening a file. The answer is the one probing would give,
// the folders being as they were listed. Each folder is listed through the
// descriptor its topics are read with later, which stays open for them (up
// to KeptFolders; the reader opens the others itself).
//
// A rewrite that died leaves its journal beside the topic, and a topic with a
// journal is put back before it is read. Every topic is looked for its
// journal as it is read, as an open does, also in a folder that held none
// when it was listed: a rewrite may begin while the build runs. The folders
// that held one at the listing are read by the build thread alone.
void TzDirSnapshot::ListFolders() {
    m_listed = true;
    const std::string journal = tz::RewriteJournalPath("");
    const size_t kept = KeptFolders();
    size_t open = 0;
    m_journals.assign(m_dirs.size(), 0);
    m_open.resize(m_dirs.size());
    for (size_t i = 0; i < m_dirs.size(); ++i) {
        auto folder = std::make_unique<TzFolderFiles>();
        if (!folder->Open(m_dirs[i])) continue;
        const int number = static_cast<int>(i + 1);
        folder->List([&](std::string_view name, bool regular) {
            if (name.size() > journal.size() && name.substr(name.size() - journal.size()) == journal)
                m_journals[i] = 1;
            if (!regular) return;
            std::vector<int>& holders = m_holders[Lower(std::string(name))];
            if (holders.empty() || holders.back() != number) holders.push_back(number);
        });
        if (open < kept) {
            m_open[i] = std::move(folder);
            ++open;
        }
    }
}

int TzDirSnapshot::NumberOf(const std::string& dir) const {
    const std::less<const std::string*> before;
    if (m_dirs.empty() || before(&dir, m_dirs.data()) || !before(&dir, m_dirs.data() + m_dirs.size())) return 0;
    return static_cast<int>(&dir - m_dirs.data()) + 1;
}

bool TzDirSnapshot::HoldsJournal(const std::string& dir) const {
    // Before the listing, or for a folder not of this snapshot, every read
    // looks for a journal.
    const int number = NumberOf(dir);
    return !m_listed || number == 0 || m_journals[number - 1] != 0;
}

TzFolderFiles* TzDirSnapshot::ListedFolder(const std::string& dir) {
    const int number = NumberOf(dir);
    return number == 0 || static_cast<size_t>(number) > m_open.size() ? nullptr : m_open[number - 1].get();
}

size_t TzDirSnapshot::FileCount() {
    if (m_active == 0) return 0;
    if (!m_listed) ListFolders();
    return m_holders.size();
}

const std::vector<int>* TzDirSnapshot::Holders(const std::string& fileName) {
    if (m_active == 0 || !tz::IsPlainName(fileName)) return nullptr;
    if (!m_listed) ListFolders();
    m_lowered.assign(fileName);  // reused: no allocation once it is long enough
    for (char& c : m_lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto found = m_holders.find(m_lowered);
    return found == m_holders.end() ? nullptr : &found->second;
}

const std::string* TzDirSnapshot::Probe(const std::string& fileName) {
    const std::vector<int>* holders = Holders(fileName);  // in folder order
    if (!holders) return nullptr;
    if (std::find(holders->begin(), holders->end(), m_active) == holders->end()) m_active = holders->front();
    return &m_dirs[m_active - 1];
}

const std::string* TzDirSnapshot::SoleHolder(const std::string& fileName) {
    const std::vector<int>* holders = Holders(fileName);
    return holders && holders->size() == 1 ? &m_dirs[holders->front() - 1] : nullptr;
}

// Reads topics whole, each in one read, within its folder's descriptor.
// Topics are read in name order, which visits the folders in no order at
// all, so every folder opened stays open for the whole build: the ones the
// listing kept open, and up to as many more that the reader opens itself
// (past that one folder gives way to the next; together at most a quarter of
// the process's descriptors). A folder's path is walked once, not once for
// each of its topics. Folders
// are known by the address of their name in the build's directory snapshot,
// which does not change while the build runs. A folder that cannot be
// opened so is read through the file layer's own open, as a topic document
// would read it.
class TzTableBuild::Reader {
public:
    explicit Reader(TzDirSnapshot& paths) : m_paths(paths), m_kept(KeptFolders()) {}

    // Each read looks for the topic's journal as an open does, whatever the
    // listing saw: a rewrite may have begun since.
    bool Read(const std::string& dir, const std::string& name, std::string& bytes) {
        if (TzFolderFiles* folder = Folder(dir)) return folder->ReadAll(name, bytes);
        TzFile file;
        return file.Open(dir + name, TzFile::modeRead) && file.ReadAll(bytes);
    }

private:
    TzFolderFiles* Folder(const std::string& dir) {
        if (TzFolderFiles* listed = m_paths.ListedFolder(dir)) return listed;
        if (const auto held = m_folders.find(&dir); held != m_folders.end()) return held->second.get();
        auto folder = std::make_unique<TzFolderFiles>();
        if (!folder->Open(dir)) return nullptr;
        if (m_folders.size() >= m_kept) m_folders.erase(m_folders.begin());
        return m_folders.emplace(&dir, std::move(folder)).first->second.get();
    }

    TzDirSnapshot& m_paths;
    size_t m_kept;
    std::unordered_map<const std::string*, std::unique_ptr<TzFolderFiles>> m_folders;
};

// What the build takes of a topic's bytes, on whichever thread reads it: each
// thread has its own, and gives the same for the same bytes.
class TzTableBuild::Harvester {
public:
    std::string bytes;  // the topic being read: one at a time

    // The file pointers, nodes and keys of the topic named fileName, in
    // `bytes`: one walk over them, or the scans for a topic whose nodes nest.
    void Run(const std::string& fileName, Harvest& out) {
        out.targets.clear();
        out.names.clear();
        out.nodes.clear();
        out.keys.clear();
        CTzPList::KeyScan keys(out.keys);
        if (!m_walk.Run(bytes, &keys)) {
            out.keys.clear();
            m_scan.Reset(bytes);
            // The file pointers as the statement scan with file pointers
            // alone finds them.
            uint32_t position = 0;
            tz::TopicScanNode node;
            do {
                if (!m_scan.Next(position, node, tz::TZPTR_FILE) || node.kind == 0) break;
                if (node.kind != tz::TZPTR_FILE) continue;
                bool remote = false;
                std::string target = m_scan.PointerFile(node, &remote);
                if (!remote && target != fileName) out.targets.push_back(std::move(target));
            } while (position != 0);
            Scanned(fileName, out);
            return;
        }
        // The file pointers as the statement scan with file pointers alone
        // finds them; a node with text beside its pointer is not followed.
        const std::vector<tz::TopicWalkNode>& nodes = m_walk.Nodes();
        m_targets.resize(nodes.size());
        for (size_t n = 0; n < nodes.size(); ++n) {
            const tz::TopicWalkNode& node = nodes[n];
            if (node.fileKind != tz::TZPTR_FILE) continue;
            bool remote = false;
            m_targets[n] = tz::TopicScan::PointerFileOf(node.fileLine, node.filePointerKind, node.name, &remote);
            // The topic's own name, as the table holds it, adds nothing.
            if (!remote && m_targets[n] != fileName) out.targets.push_back(m_targets[n]);
        }
        // The nodes as the two scans give them.
        for (size_t n = 0; n < nodes.size(); ++n) {
            const tz::TopicWalkNode& node = nodes[n];
            // A file pointer with text has the kind of a node never ended.
            if (node.kind == 0 || node.kind == SDOC_KIND_NO_END) continue;
            NodeUse use = NodeUse::Always;
            if (node.kind == SDOC_SCAN_TEXT) {
                if (IsReservedNode(node.name)) continue;
                use = NodeUse::Text;
            } else if (node.kind == tz::TZPTR_FILE) {
                // Its first pointer is its first file pointer too: its
                // target was taken above.
                use = strcasecmp(m_targets[n].c_str(), fileName.c_str()) == 0 ? NodeUse::OwnFile : NodeUse::OtherFile;
            }
            Add(out, node.name, use);
        }
        if (!m_walk.KeysTaken()) {
            out.keys.clear();
            if (!bytes.empty()) CTzPList::ScanText(bytes, out.keys);
        }
        Group(out);
    }

    // The nodes of the topic in `bytes` as the link step takes them (the
    // statement scan with every pointer kind; unended nodes and reserved
    // names are never entered), and its pointer-list keys; no targets.
    void Scanned(const std::string& fileName, Harvest& out) {
        m_scan.Reset(bytes);
        uint32_t position = 0;
        tz::TopicScanNode node;
        do {
            if (!m_scan.Next(position, node) || node.kind == 0) break;
            if (node.kind == SDOC_KIND_NO_END) continue;
            NodeUse use = NodeUse::Always;
            if (node.kind == SDOC_SCAN_TEXT) {
                if (IsReservedNode(node.name)) continue;
                use = NodeUse::Text;
            } else if (node.kind == tz::TZPTR_FILE) {
                const bool own = strcasecmp(m_scan.PointerFile(node).c_str(), fileName.c_str()) == 0;
                use = own ? NodeUse::OwnFile : NodeUse::OtherFile;
            }
            Add(out, node.name, use);
        } while (position != 0);
        out.keys.clear();
        if (!bytes.empty()) CTzPList::ScanText(bytes, out.keys);
        m_scan.Reset({});
        Group(out);
    }

private:
    static void Add(Harvest& out, std::string_view name, NodeUse use) {
        ScannedNode& node = out.nodes.emplace_back();
        node.offset = static_cast<uint32_t>(out.names.size());
        node.length = static_cast<uint32_t>(name.size());
        node.use = use;
        out.names.append(name);
    }

    // The names the nodes are entered under, and their groups of equal
    // names: a stable sort of the names not refused, as strcasecmp orders
    // their C texts, each run of equal names one group.
    void Group(Harvest& out) {
        m_order.clear();
        for (uint32_t n = 0; n < out.nodes.size(); ++n) {
            ScannedNode& node = out.nodes[n];
            const std::string_view name(out.names.data() + node.offset, node.length);
            const size_t first = name.find_first_not_of(' ');
            if (first != std::string_view::npos) {
                node.trimFrom = static_cast<uint32_t>(first);
                node.trimLength = static_cast<uint32_t>(name.find_last_not_of(' ') - first + 1);
            }
            const std::string_view entered = name.substr(node.trimFrom, node.trimLength);
            node.refused = entered.empty() || IsReservedNode(entered);
            node.group = n;
            if (!node.refused) m_order.push_back(n);
        }
        if (m_order.size() < 2) return;
        if (GroupAscii(out)) return;
        const auto text = [&](uint32_t n) {
            const ScannedNode& node = out.nodes[n];
            return CText(std::string_view(out.names.data() + node.offset + node.trimFrom, node.trimLength));
        };
        const auto compare = [&](uint32_t a, uint32_t b) {
            const std::string_view x = text(a), y = text(b);
            const int c = strncasecmp(x.data(), y.data(), std::min(x.size(), y.size()));
            return c != 0 ? c : x.size() < y.size() ? -1 : x.size() > y.size() ? 1 : 0;
        };
        std::stable_sort(m_order.begin(), m_order.end(), [&](uint32_t a, uint32_t b) { return compare(a, b) < 0; });
        for (size_t k = 1; k < m_order.size(); ++k)
            if (compare(m_order[k - 1], m_order[k]) == 0) out.nodes[m_order[k]].group = out.nodes[m_order[k - 1]].group;
    }
    // Group for names of ASCII bytes alone (false, nothing done, when one
    // holds another byte): names equal without regard to case fold alike
    // letter by letter, so only names of one length and one hash of their
    // folded bytes are compared, each with the first of each group met.
    bool GroupAscii(Harvest& out) {
        m_hashed.clear();
        for (const uint32_t n : m_order) {
            const ScannedNode& node = out.nodes[n];
            const std::string_view name =
                CText(std::string_view(out.names.data() + node.offset + node.trimFrom, node.trimLength));
            uint64_t hash = 1469598103934665603ull;
            for (const char c : name) {
                const auto byte = static_cast<unsigned char>(c);
                if (byte >= 0x80) return false;
                hash = (hash ^ (byte >= 'A' && byte <= 'Z' ? byte | 0x20 : byte)) * 1099511628211ull;
            }
            m_hashed.push_back({hash ^ name.size(), n});
        }
        std::sort(m_hashed.begin(), m_hashed.end());
        for (size_t k = 1; k < m_hashed.size(); ++k) {
            if (m_hashed[k].first != m_hashed[k - 1].first) continue;
            // A run of one hash: each name joins the first of the run's
            // earlier names it equals (those come first: the run is in node
            // order).
            const size_t runStart = k - 1;
            size_t end = k;
            while (end < m_hashed.size() && m_hashed[end].first == m_hashed[runStart].first) ++end;
            for (size_t b = runStart + 1; b < end; ++b)
                for (size_t a = runStart; a < b; ++a) {
                    ScannedNode& later = out.nodes[m_hashed[b].second];
                    const ScannedNode& earlier = out.nodes[m_hashed[a].second];
                    if (earlier.group != m_hashed[a].second) continue;  // not the first of its group
                    const std::string_view x =
                        CText(std::string_view(out.names.data() + earlier.offset + earlier.trimFrom, earlier.trimLength));
                    const std::string_view y =
                        CText(std::string_view(out.names.data() + later.offset + later.trimFrom, later.trimLength));
                    if (x.size() == y.size() && strncasecmp(x.data(), y.data(), x.size()) == 0) {
                        later.group = earlier.group;
                        break;
                    }
                }
            k = end - 1;
        }
        return true;
    }

    // The text up to its first NUL, as a C text holds it.
    static std::string_view CText(std::string_view text) {
        const size_t nul = text.find('\0');
        return nul == std::string_view::npos ? text : text.substr(0, nul);
    }

    tz::TopicWalk m_walk;
    std::vector<uint32_t> m_order;       // Group's
    std::vector<std::pair<uint64_t, uint32_t>> m_hashed;  // GroupAscii's: hash, node
    std::vector<std::string> m_targets;  // the walk's file pointer targets, by node
    tz::TopicScan m_scan;                // the lines of a topic whose nodes nest
};

// A topic handed to the pool: read and harvested by a pool thread, unless
// the build thread withdraws it first.
struct TzTableBuild::Job {
    std::string name;
    const std::string* dir = nullptr;  // the folder's name in the snapshot
    TzFolderFiles* folder = nullptr;   // listed, without a journal, kept open
    bool read = false;
    bool failed = false;               // the pool thread gave up on it
    Harvest harvest;
    tz::TzWorkTicket ticket;           // last: withdrawn, or waited for, first

    // Reads and harvests the topic with the pool thread's harvester. A job
    // that fails (no memory) is left to the build thread, which reads the
    // topic again as it would have without the pool.
    void Run(Harvester& harvester) {
        try {
            failed = false;
            read = folder->ReadAll(name, harvester.bytes);
            if (read) harvester.Run(name, harvest);
        } catch (...) {
            failed = true;
        }
        // A large topic's buffer is not kept for the rest of the build.
        if (harvester.bytes.capacity() > kKeptBytes) std::string().swap(harvester.bytes);
    }

    static constexpr size_t kKeptBytes = size_t(1) << 20;
};

size_t TzTableBuild::DefaultThreads() { return 4; }

TzTableBuild::TzTableBuild(TzDirSnapshot paths, TzBuildHooks hooks, size_t threads)
    : m_paths(std::move(paths)),
      m_hooks(std::move(hooks)),
      m_threads(threads),
      m_reader(std::make_unique<Reader>(m_paths)),
      m_harvester(std::make_unique<Harvester>()) {}

TzTableBuild::~TzTableBuild() = default;

const std::string& TzTableBuild::DirOf(const TzBuiltFile& file) const { return m_paths.At(file.dirId); }

// The directory a topic document gives for dir + name is the same for every
// plain name in dir: it is worked out once a directory.
int TzTableBuild::DirIdOf(const std::string& dir, const std::string& name) {
    const auto [at, added] = m_dirIds.try_emplace(&dir, 0);
    if (added) {
        CTzPath parts;
        parts.SetTzBPath(dir + name);
        at->second = m_paths.Find(parts.m_directory);
    }
    return at->second;
}

void TzTableBuild::Gather(Harvest& harvest, TopicYield& yield) {
    yield.nodesBegin = static_cast<uint32_t>(m_nodes.size());
    const auto base = static_cast<uint32_t>(m_names.size());
    for (const ScannedNode& node : harvest.nodes) {
        m_nodes.push_back(node);
        m_nodes.back().offset += base;
    }
    m_names.append(harvest.names);
    yield.nodesEnd = static_cast<uint32_t>(m_nodes.size());
    yield.keysBegin = static_cast<uint32_t>(m_keys.size());
    for (std::string& key : harvest.keys) m_keys.push_back(std::move(key));
    yield.keysEnd = static_cast<uint32_t>(m_keys.size());
    yield.taken = true;
    PrepareAhead(m_nodes, m_preparedNodes);
    PrepareAhead(m_names, m_preparedNames);
    PrepareAhead(m_keys, m_preparedKeys);
}

void TzTableBuild::TakeHarvest(TzBuiltFile& file, const std::string& dir, Harvest& harvest) {
    Status(file.name);
    const auto dirId = static_cast<uint16_t>(DirIdOf(dir, file.name));
    for (const std::string& target : harvest.targets)
        if (AddName(target)) AddedAhead(target);
    file.flag = '3';
    file.dirId = dirId;
    // The link and pointer steps read the topic at its number's directory:
    // when that is where it was read, they take it from these bytes.
    if (m_paths.At(dirId) == dir) Gather(harvest, m_yields[file.fileId - 1]);
}

// Reads one listed topic: its local file pointers add names, and it takes
// its directory's number ('3'); a topic that does not open is marked '2'.
// A topic a worker has read is taken from it when it was read where the
// build would read it now.
void TzTableBuild::ReadTopic(TzBuiltFile& file) {
    const std::string* dir = m_paths.Probe(file.name);
    const size_t slot = file.fileId - 1u;
    if (slot < m_jobs.size() && m_jobs[slot]) {
        std::unique_ptr<Job> job = std::move(m_jobs[slot]);
        --m_inFlight;
        const bool claimed = job->ticket.Withdraw() || job->failed;
        if (!claimed && job->dir == dir) {
            if (job->read)
                TakeHarvest(file, *dir, job->harvest);
            else
                file.flag = '2';
        }
        const bool done = !claimed && job->dir == dir;
        m_spareJobs.push_back(std::move(job));
        if (done) return;
    }
    if (!dir || !m_reader->Read(*dir, file.name, m_harvester->bytes)) {
        file.flag = '2';
        return;
    }
    m_harvester->Run(file.name, m_harvest);
    TakeHarvest(file, *dir, m_harvest);
}

// The build takes pending names in name order from the one it reads on,
// and from the first again once it has passed the last: the read-ahead
// hands the pool the names it will take next, in that order, up to the
// window. Its place is the next name to look at (m_aheadNext, in the pass
// after the build's when m_aheadWrapped); a name added before that place is
// looked at next. Only topics that one folder holds, a folder kept open and
// without a journal, go to the pool; the build thread reads the others.
void TzTableBuild::ReadAhead(const std::string& from) {
    if (!m_pool) return;
    const TzNoCaseLess less;
    if (less(from, m_buildAt)) {
        // The build has begun its next pass: the read-ahead's place is in it.
        if (m_aheadWrapped)
            m_aheadWrapped = false;
        else
            m_aheadNext = from;
    }
    m_buildAt = from;
    if (!m_aheadWrapped && less(m_aheadNext, from)) m_aheadNext = from;
    // Refilled by half a window at a time, so that the workers find work
    // queued rather than wait for each topic alone.
    if (m_inFlight > kWindow / 2) return;
    auto next = m_pending.lower_bound(m_aheadNext);
    while (m_inFlight < kWindow) {
        if (next == m_pending.end()) {
            // Round to the next pass, when it holds a name before the build's.
            if (m_aheadWrapped || m_pending.empty() || !less(m_pending.begin()->first, from)) break;
            m_aheadWrapped = true;
            m_aheadNext.clear();
            next = m_pending.begin();
            continue;
        }
        // A whole round ahead of the build: nothing more to hand out.
        if (m_aheadWrapped && !less(next->first, from)) break;
        const std::string& name = next->first;
        const size_t slot = next->second - 1u;
        ++next;
        m_aheadNext = name;
        Dispatch(name, slot);
    }
    PostBatch();
}

// The read-ahead has passed by the names the build takes next (added behind
// it while its window was full): they go to the pool now, past the window.
void TzTableBuild::ReadNear(std::map<std::string, uint16_t, TzNoCaseLess>::const_iterator next) {
    if (!m_pool || next == m_pending.end() || Dispatched(next->second - 1u)) return;
    for (size_t n = 0; n < kNear && next != m_pending.end(); ++n, ++next) Dispatch(next->first, next->second - 1u);
    PostBatch();
}

void TzTableBuild::PostBatch() {
    if (m_batch.empty()) return;
    std::vector<std::function<void(unsigned)>> works;
    works.reserve(m_batch.size());
    for (Job* job : m_batch)
        works.push_back([job, harvesters = m_poolHarvesters.data()](unsigned thread) { job->Run(*harvesters[thread]); });
    std::vector<tz::TzWorkTicket> tickets = m_pool->Post(std::move(works));
    for (size_t k = 0; k < m_batch.size(); ++k) m_batch[k]->ticket = std::move(tickets[k]);
    m_batch.clear();
}

bool TzTableBuild::Dispatch(const std::string& name, size_t slot) {
    if (Dispatched(slot)) return false;
    const std::string* dir = m_paths.SoleHolder(name);
    TzFolderFiles* folder = dir && !m_paths.HoldsJournal(*dir) ? m_paths.ListedFolder(*dir) : nullptr;
    if (!folder) return false;
    std::unique_ptr<Job> job;
    if (m_spareJobs.empty()) {
        job = std::make_unique<Job>();
    } else {
        job = std::move(m_spareJobs.back());
        m_spareJobs.pop_back();
    }
    job->name = name;
    job->dir = dir;
    job->folder = folder;
    job->read = false;
    if (m_jobs.size() <= slot) m_jobs.resize(std::max(slot + 1, m_yields.size()));
    m_batch.push_back(job.get());
    m_jobs[slot] = std::move(job);
    ++m_inFlight;
    return true;
}

void TzTableBuild::AddedAhead(const std::string& name) {
    if (!m_pool) return;
    const TzNoCaseLess less;
    const bool nextPass = !less(m_buildAt, name);
    const bool before = nextPass == m_aheadWrapped ? less(name, m_aheadNext) : !nextPass;
    if (!before) return;
    m_aheadNext = name;
    m_aheadWrapped = nextPass;
}

bool TzTableBuild::YieldOf(const TzBuiltFile& file, TopicYield& yield) {
    if (yield.taken) return true;
    const std::string& dir = DirOf(file);
    if (!m_reader->Read(dir, file.name, m_harvester->bytes)) return false;
    m_harvest.targets.clear();
    m_harvest.names.clear();
    m_harvest.nodes.clear();
    m_harvest.keys.clear();
    m_harvester->Scanned(file.name, m_harvest);
    Gather(m_harvest, yield);
    return true;
}

bool TzTableBuild::BuildFileList(const std::string& rootName) {
    m_files.clear();
    m_heldSpellings.clear();
    m_pending.clear();
    m_yields.clear();
    m_names.clear();
    m_nodes.clear();
    m_keys.clear();
    m_dirIds.clear();
    m_preparedNodes = m_preparedNames = m_preparedKeys = 0;
    m_idsRanOut = false;
    if (rootName.empty() || !AddName(rootName)) return false;
    // The lists that grow topic by topic get their room at once, sized from
    // the files the folders hold: room only reserved is never touched, so a
    // generous guess costs address space, not memory, and the lists are not
    // copied again and again as they grow.
    if (const size_t files = m_paths.FileCount()) {
        m_yields.reserve(files);
        m_heldSpellings.reserve(files);
        m_nodes.reserve(files * kNodesPerTopic);
        m_names.reserve(files * kNodesPerTopic * kBytesPerName);
        m_keys.reserve(files * kKeysPerTopic);
    }
    // The pool lives for this build only: however it ends, the topics still
    // queued are withdrawn, the pool threads finish the topic they read and
    // are gone.
    struct PoolScope {
        TzTableBuild& build;
        ~PoolScope() {
            build.m_batch.clear();
            build.m_jobs.clear();
            build.m_spareJobs.clear();
            build.m_pool.reset();
            build.m_poolHarvesters.clear();
            build.m_inFlight = 0;
            std::string().swap(build.m_harvester->bytes);
        }
    } scope{*this};
    if (m_threads > 0 && m_paths.FileCount() > 0) {
        m_pool = std::make_unique<tz::TzWorkPool>(unsigned(m_threads), "tz table read");
        // A harvester for each pool thread; none when the pool has no thread.
        for (unsigned n = 0; n < m_pool->Threads(); ++n) m_poolHarvesters.push_back(std::make_unique<Harvester>());
        if (m_poolHarvesters.empty()) m_pool.reset();
    }
    m_aheadNext.clear();
    m_buildAt.clear();
    m_aheadWrapped = false;
    Status("Build File List");
    // One pass walks the table in name order: the entry that follows the
    // current one is fixed before the current one is read, so a name added
    // between them waits for the next pass, and one added further on is met
    // in this pass. Pending names are found by the index, not by the walk.
    while (!m_pending.empty()) {
        for (auto next = m_pending.begin(); next != m_pending.end();) {
            if (Stopped()) return false;
            const std::string at = next->first;
            m_pending.erase(next);
            const auto self = m_files.find(at);
            const auto follower = std::next(self);
            const bool last = follower == m_files.end();
            const std::string resume = last ? std::string() : follower->first;
            ReadAhead(at);
            ReadTopic(self->second);
            if (Stopped() || m_idsRanOut) return false;
            if (last) break;
            next = m_pending.lower_bound(resume);
            ReadNear(next);
        }
    }
    return true;
}

// Enters one topic's nodes as the link options ask. A name that is empty or
// reserved once trimmed, or that the topic already entered (without regard
// to case), is refused, logged and counted invalid; the first one stays.
void TzTableBuild::EnterLinks(const TzBuiltFile& file, const TopicYield& yield, uint32_t linkOptions) {
    m_groupEntered.assign(yield.nodesEnd - yield.nodesBegin, 0);
    std::vector<uint32_t> refused;  // logged after the topic's entries, in order
    for (uint32_t n = yield.nodesBegin; n < yield.nodesEnd; ++n) {
        const ScannedNode& node = m_nodes[n];
        bool enter = true;
        char flag = '8';
        switch (node.use) {
        case NodeUse::Text:
            flag = '2';
            enter = (linkOptions & TZ_LINK_NODES) != 0;
            break;
        case NodeUse::OwnFile: enter = (linkOptions & (TZ_LINK_POINTERS | TZ_LINK_NODES)) != 0; break;
        case NodeUse::OtherFile: enter = (linkOptions & TZ_LINK_POINTERS) != 0; break;
        case NodeUse::Always: break;
        }
        if (!enter) continue;
        if (node.refused || m_groupEntered[node.group]) {
            refused.push_back(n);
            continue;
        }
        m_groupEntered[node.group] = 1;
        CTzLLE& link = m_links.emplace_back();
        link.m_nFID = file.fileId;
        link.m_cFlag = flag;
        link.m_strName.assign(NameOf(node).substr(node.trimFrom, node.trimLength));
    }
    for (const uint32_t n : refused)
        TzLog("KCX119 Exception adding LLE for '" + std::string(NameOf(m_nodes[n])) + "' in '" + file.name + "'.", 30);
}

bool TzTableBuild::BuildLinkList(uint32_t linkOptions) {
    m_links.clear();
    m_links.reserve(m_nodes.size());
    tz::PrepareWrite(m_links);
    bool result = true;
    size_t listed = 0;
    const size_t total = m_files.size();
    for (auto& [key, file] : m_files) {
        if (Stopped()) return false;
        ++listed;
        TopicYield& yield = m_yields[file.fileId - 1];
        if (file.flag != '3') {
            TzLog("KCX119 Exception processing FLE for '" + file.name + "'.", 30);
            continue;
        }
        if (!YieldOf(file, yield)) {
            TzLog("KCX119 Exception processing FLE for '" + file.name + "'.", 30);
            result = false;
            continue;
        }
        EnterLinks(file, yield, linkOptions);
        if (m_hooks.percent) m_hooks.percent(total ? static_cast<int>(listed * 100 / total) : 0);
    }
    return result;
}

bool TzTableBuild::BuildPointerList() {
    m_pointers.clear();
    if (m_files.empty()) return false;
    Status("Build Pointer List");
    m_pointers.reserve(m_keys.size());
    tz::PrepareWrite(m_pointers);
    for (auto& [key, file] : m_files) {
        if (Stopped()) return false;
        if (DirOf(file).empty()) continue;
        TopicYield& yield = m_yields[file.fileId - 1];
        if (!YieldOf(file, yield) || yield.keysBegin == yield.keysEnd) continue;
        Status(file.name);
        for (uint32_t k = yield.keysBegin; k < yield.keysEnd; ++k)
            m_pointers.emplace_back(std::move(m_keys[k]), file.fileId, 1);
        yield.keysBegin = yield.keysEnd;  // moved out
    }
    return !Stopped();
}

std::vector<TzBuiltFile> TzTableBuild::Files() const {
    std::vector<TzBuiltFile> out;
    out.reserve(m_files.size());
    for (const auto& [key, file] : m_files) out.push_back(file);
    return out;
}

// Each table's entries are made before its lock is taken; under the lock the
// table takes them in one step (sorted once, indexed once).
void TzSwapFileTable(CTzF& files, const std::vector<TzBuiltFile>& built) {
    std::vector<CTzFLE> entries(built.size());
    for (size_t n = 0; n < built.size(); ++n) {
        entries[n].m_nFID = built[n].fileId;
        entries[n].m_nDID = built[n].dirId;
        entries[n].m_cFlag = built[n].flag;
        entries[n].m_strName = built[n].name;
    }
    files.TzLock();
    files.ReplaceAll(std::move(entries));
    files.TzUnLock();
}

void TzSwapLinkTable(CTzL& links, std::vector<CTzLLE> built) {
    links.TzLock();
    links.ReplaceAll(std::move(built));
    links.TzUnLock();
}

void TzSwapPointerList(CTzPList& list, std::vector<CTzItem> built, const std::string& builtText) {
    list.TzLock();
    list.SetAllowDuplicates(true);
    list.ReplaceAll(std::move(built));
    list.SetBuiltText(builtText);
    list.TzUnLock();
}
