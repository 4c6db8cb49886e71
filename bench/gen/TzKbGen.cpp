#include "TzKbGen.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kSeparator = ";===========================";
constexpr const char* kDate = "05/01/24";
constexpr int kFoldersPerGroup = 10;
constexpr int kTextNodes = 11;   // "Part 01" to "Part 11"
constexpr int kNestedPart = 6;   // the text node that holds a nested node
constexpr int kPointerPart = 3;  // the node other topics' file pointers name

// A small generator whose sequence is fixed by its seed on every platform
// (splitmix64).
class Random {
public:
    explicit Random(uint64_t seed) : m_state(seed) {}
    uint64_t Next() {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
    int Between(int low, int high) { return low + Below(high - low + 1); }

private:
    uint64_t m_state;
};

constexpr const char* kWords[] = {
    "soil",    "compost", "water",   "spring",  "autumn",  "winter",  "summer",  "seed",    "root",   "leaf",
    "stem",    "flower",  "fruit",   "prune",   "mulch",   "frost",   "shade",   "sun",     "bed",    "border",
    "hedge",   "lawn",    "path",    "wall",    "trellis", "climber", "shrub",   "tree",    "bulb",   "tuber",
    "sow",     "plant",   "harvest", "store",   "dig",     "rake",    "hoe",     "feed",    "weed",   "stake",
    "cutting", "graft",   "bud",     "bloom",   "pest",    "slug",    "aphid",   "mildew",  "rust",   "blight",
    "early",   "late",    "deep",    "light",   "heavy",   "sandy",   "clay",    "rich",    "poor",   "young",
    "old",     "strong",  "weak",    "the",     "a",       "with",    "after",   "before",  "under",  "over"};
constexpr int kWordCount = sizeof(kWords) / sizeof(kWords[0]);

// Words up to about `length` characters (never 77 or more, so that no line
// is split when a document is saved).
std::string Words(Random& random, int length) {
    std::string text;
    while (static_cast<int>(text.size()) < length) {
        const char* word = kWords[random.Below(kWordCount)];
        if (!text.empty()) text += ' ';
        text += word;
    }
    if (!text.empty()) text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

std::string Number(int value, int width) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
    return buffer;
}

// Lines of a topic file, each ended by CR LF.
class Text {
public:
    void Line(const std::string& line) {
        m_bytes += line;
        m_bytes += "\r\n";
    }
    void Start(const std::string& name) { Line(";start(" + name + ")"); }
    void End(const std::string& name) {
        Line(";end(" + name + ")");
        Line(kSeparator);
    }
    void Title(const std::string& title) { Line(";title() " + title); }
    std::string& Bytes() { return m_bytes; }

private:
    std::string m_bytes;
};

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) throw std::runtime_error("cannot write " + path.string());
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !written) throw std::runtime_error("cannot write " + path.string());
}

struct Folder {
    std::string group;
    std::string subject;
    bool groupOwn = false;     // the group's own folder
    std::vector<int> topics;   // topic numbers, from 0
};

std::vector<Folder> PlanFolders(int folderCount, int topics) {
    std::vector<Folder> folders(static_cast<size_t>(folderCount));
    std::vector<int> subjectFolders;
    for (int f = 0; f < folderCount; ++f) {
        Folder& folder = folders[static_cast<size_t>(f)];
        folder.group = "Grp" + Number(f / kFoldersPerGroup + 1, 4);
        folder.groupOwn = f % kFoldersPerGroup == 0;
        folder.subject = folder.groupOwn ? folder.group : "Sub" + Number(f + 1, 5);
        if (!folder.groupOwn) subjectFolders.push_back(f);
    }
    if (subjectFolders.empty()) subjectFolders.push_back(0);
    for (int t = 0; t < topics; ++t)
        folders[static_cast<size_t>(subjectFolders[static_cast<size_t>(t) % subjectFolders.size()])].topics.push_back(t);
    return folders;
}

std::string Part(int topic, int part) { return "t" + Number(topic, 5) + " Part " + Number(part, 2); }
std::string Inner(int topic) { return Part(topic, kNestedPart) + " Inner"; }
std::string TableFile(int folder) { return "D" + Number(folder + 1, 5) + ".dbf"; }

// The topics a topic's file pointer and alias lead to.
int OtherTopic(int topic, int topics) { return static_cast<int>((int64_t(topic) * 7919 + 1) % topics); }
int AliasTopic(int topic, int topics) { return static_cast<int>((int64_t(topic) * 104729 + 3) % topics); }

void PointerNode(Text& text, const std::string& name, const std::string& title, const std::string& status,
                 const std::string& pointer) {
    text.Start(name);
    text.Title(title);
    if (!status.empty()) text.Line(";status:" + status);
    text.Line(pointer);
    text.End(name);
}

std::string LinkNode(int topic, int k) { return "t" + Number(topic, 5) + " Link " + Number(k + 1, 2); }
int LinkTarget(int topic, int k, const TzKbGenOptions& o) {
    const int step = std::max(1, o.topics / std::max(1, o.links));
    return static_cast<int>((int64_t(topic) + 1 + int64_t(k) * step) % o.topics);
}
bool HasMarker(int topic, int part, const TzKbGenOptions& o) {
    return o.builders && o.markerEvery > 0 && (int64_t(topic) * kTextNodes + part - 1) % o.markerEvery == 0;
}

// The bytes of topic t of the folder f; `nodes` counts its nodes, the
// summary its pointers and markers.
std::string TopicBytes(int t, int f, const TzKbGenOptions& o, int& nodes, TzKbGenSummary& summary) {
    const int topics = o.topics;
    const uint64_t seed = o.seed;
    const int links = o.builders ? std::max(0, o.links) : 0;
    Random random(seed ^ (uint64_t(t) + 1) * 0xD1B54A32D192ED03ull);
    Text text;
    const std::string root = TzKbGenTopicNode(t);
    const std::string prefix = "t" + Number(t, 5);
    const std::vector<std::string> pointers = {prefix + " Other", prefix + " Own",   prefix + " Alias",
                                               prefix + " Show",  prefix + " Table", prefix + " Web",
                                               prefix + " Program"};

    text.Start(root);
    text.Title(Words(random, 30));
    text.Line(std::string(";cdate:") + kDate);
    text.Line(std::string(";bdate:") + kDate);
    text.Line(";author:&Owner");
    if (t % 3 == 0) text.Line(";win() autowrap=Y");
    for (int i = 0; i < 2; ++i) text.Line(Words(random, 60) + ".");
    text.Line("");
    for (int part = 1; part <= kTextNodes; ++part) text.Line(" -^" + Part(t, part) + "^");
    for (const std::string& name : pointers) text.Line(" -^" + name + "^");
    for (int k = 0; k < links; ++k) text.Line(" -^" + LinkNode(t, k) + "^");
    text.End(root);
    nodes = 1;

    for (int part = 1; part <= kTextNodes; ++part) {
        const std::string name = Part(t, part);
        text.Start(name);
        text.Title(Words(random, 28));
        text.Line(std::string(";cdate:") + kDate);
        const int lines = random.Between(6, 12);
        if (HasMarker(t, part, o)) {
            text.Line(TzKbGenMarker);
            ++summary.markers;
        }
        for (int i = 0; i < lines; ++i) {
            text.Line(Words(random, random.Between(40, 66)));
            if (part == kNestedPart && i == lines / 2) {
                text.Start(Inner(t));
                text.Title(Words(random, 24));
                text.Line(Words(random, 60));
                text.Line(Words(random, 50));
                text.Line(";end(" + Inner(t) + ")");
                ++nodes;
            }
        }
        text.Line("See ^" + Part(t, part % kTextNodes + 1) + "^ next, or back to ^" + root + "^.");
        text.End(name);
        ++nodes;
    }

    const int other = OtherTopic(t, topics);
    const int alias = AliasTopic(t, topics);
    PointerNode(text, pointers[0], "Part three of topic " + Number(other, 5), "",
                ";file() " + TzKbGenTopicFile(other) + " " + Part(other, kPointerPart));
    PointerNode(text, pointers[1], "Back to the first part", "NoAutoDelete",
                ";file() " + TzKbGenTopicFile(t) + " " + Part(t, 1));
    PointerNode(text, pointers[2], "Topic " + Number(alias, 5) + " under another name", "Special",
                ";file() " + TzKbGenTopicFile(alias) + " " + TzKbGenTopicNode(alias));
    PointerNode(text, pointers[3], "The nested node shown", "", ";show() " + TzKbGenTopicFile(t) + " " + Inner(t));
    PointerNode(text, pointers[4], "A record of the folder's table", "",
                ";dbf() " + TableFile(f) + " " + Number(1 + t % 5, 3));
    PointerNode(text, pointers[5], "The topic on the web", "",
                ";htm() https://www.example.org/" + prefix + " Web page of topic " + Number(t, 5));
    PointerNode(text, pointers[6], "Notes in the editor", "", ";run() NotePad " + prefix + ".txt");
    nodes += static_cast<int>(pointers.size());
    for (int k = 0; k < links; ++k) {
        const int target = LinkTarget(t, k, o);
        PointerNode(text, LinkNode(t, k), "Linked topic " + Number(target, 5), "",
                    ";file() " + TzKbGenTopicFile(target) + " " + TzKbGenTopicNode(target));
    }
    nodes += links;
    summary.filePointers += 1 + links;
    ++summary.ownPointers;
    ++summary.aliases;
    ++summary.showPointers;
    ++summary.tablePointers;
    ++summary.webPointers;
    ++summary.programPointers;
    return std::move(text.Bytes());
}

// A page of pointer nodes, one to the first node of each file.
std::string PageBytes(const std::string& root, const std::string& title,
                      const std::vector<std::pair<std::string, std::string>>& targets, int& nodes) {
    Text text;
    text.Start(root);
    text.Title(title);
    text.Line(std::string(";cdate:") + kDate);
    text.Line(";author:&Owner");
    text.Line(title + ".");
    text.Line("");
    for (const auto& [node, file] : targets) text.Line(" -^" + node + "^");
    text.End(root);
    for (const auto& [node, file] : targets) PointerNode(text, node, node, "", ";file() " + file);
    nodes = 1 + static_cast<int>(targets.size());
    return std::move(text.Bytes());
}

std::string TableBytes(int f, Random& random) {
    std::string bytes;
    for (int record = 1; record <= 5; ++record)
        bytes += "0<>0<>" + Number(record, 3) + "<>" + kDate + "<>09:00:00<>Item<>" + Words(random, 20) + " " +
                 Number(f + 1, 5) + "<>03/01/24<>\r\n";
    return bytes;
}

}  // namespace

int TzKbGenFolders(int topics) { return std::max(2, static_cast<int>(int64_t(topics) * 11 / 100)); }

std::string TzKbGenTopicFile(int topic) { return "T" + Number(topic, 5) + ".htx"; }
std::string TzKbGenTopicNode(int topic) { return "Topic " + Number(topic, 5); }
std::string TzKbGenLastNode(int topic) { return "t" + Number(topic, 5) + " Program"; }

TzKbGenSummary TzKbGenerate(const TzKbGenOptions& options, const fs::path& out) {
    if (options.topics < 1 || options.folders < 0) throw std::runtime_error("topics must be 1 or more");
    const int folderCount = options.folders > 0 ? options.folders : TzKbGenFolders(options.topics);
    const std::vector<Folder> folders = PlanFolders(folderCount, options.topics);
    const fs::path kb = out / "KB1";
    Random random(options.seed);
    TzKbGenSummary summary;
    summary.folders = folderCount;

    std::string pathTable = "; Path table of a generated knowledge base: one subject folder per line.\r\n";
    std::string subjects;
    std::vector<std::pair<std::string, std::string>> groupPages;
    for (size_t f = 0; f < folders.size(); ++f) {
        const Folder& folder = folders[f];
        pathTable += "C:\\KB1\\" + folder.group + "\\HTX\\" + folder.subject + "\\\r\n";
        // The two draws are taken one after the other: inside one expression
        // their order would be the compiler's choice, and so would the bytes.
        const int share = folder.groupOwn ? 0 : 1 + random.Below(3);
        const std::string description = Words(random, 30);
        subjects += "0<>0<>" + Number(static_cast<int>(f) + 1, 3) + "<>" + kDate + "<>09:00:00<>Subject<>" +
                    folder.subject + "<>" + description + "<>" + folder.group + "<>" + std::to_string(share) + "<>\r\n";
        if (folder.groupOwn) groupPages.emplace_back(folder.group, folder.group + ".top");
    }
    summary.groups = static_cast<int>(groupPages.size());
    fs::create_directories(kb);
    WriteBytes(kb / "TzB.PTH", pathTable);
    WriteBytes(kb / "TzBSub.acf", subjects);

    auto writeTopic = [&](const fs::path& file, const std::string& bytes, int nodes) {
        WriteBytes(file, bytes);
        ++summary.topics;
        summary.nodes += nodes;
        summary.bytes += bytes.size();
    };
    size_t groupStart = 0;
    for (size_t f = 0; f <= folders.size(); ++f) {
        // A group ends: its page lists the topics of its subject folders.
        if (f == folders.size() || (f > 0 && folders[f].groupOwn)) {
            const Folder& own = folders[groupStart];
            std::vector<std::pair<std::string, std::string>> targets;
            for (size_t g = groupStart; g < f; ++g)
                for (int t : folders[g].topics) targets.emplace_back(TzKbGenTopicNode(t), TzKbGenTopicFile(t));
            int nodes = 0;
            const fs::path dir = kb / own.group / "HTX" / own.subject;
            const std::string page = PageBytes(own.group, "The topics of " + own.group, targets, nodes);
            writeTopic(dir / (own.group + ".top"), page, nodes);
            if (groupStart == 0) {
                const std::string home = PageBytes("Home", "The knowledge base's first page", groupPages, nodes);
                writeTopic(dir / "Home.top", home, nodes);
            }
            groupStart = f;
        }
        if (f == folders.size()) break;
        const Folder& folder = folders[f];
        const fs::path dir = kb / folder.group / "HTX" / folder.subject;
        fs::create_directories(dir);
        if (folder.topics.empty()) continue;
        Random tableRandom(options.seed ^ (uint64_t(f) + 1) * 0x9E3779B97F4A7C15ull);
        WriteBytes(dir / TableFile(static_cast<int>(f)), TableBytes(static_cast<int>(f), tableRandom));
        for (int t : folder.topics) {
            int nodes = 0;
            const std::string bytes = TopicBytes(t, static_cast<int>(f), options, nodes, summary);
            writeTopic(dir / TzKbGenTopicFile(t), bytes, nodes);
        }
    }
    return summary;
}

std::string TzKbGenBigTopic(int nodes, uint64_t seed) {
    Random random(seed);
    Text text;
    for (int i = 0; i < nodes; ++i) {
        const std::string name = "Node" + std::to_string(i);
        text.Start(name);
        text.Title(Words(random, 28));
        text.Line(std::string(";cdate:") + kDate);
        text.Line(Words(random, 60));
        text.Line("A second line with ^Node" + std::to_string((i + 1) % nodes) + "^ in it.");
        text.End(name);
    }
    return std::move(text.Bytes());
}
