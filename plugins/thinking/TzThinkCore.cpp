#include "TzThinkCore.h"

#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "TzWorker.h"
#include "tz/core/TzBSelf.h"
#include "tz/core/TzD.h"
#include "tz/core/TzL.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzEList.h"
#include "tz/kb/TzItemNames.h"
#include "tz/kb/TzLStr.h"
#include "tz/kb/TzNode.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzPList.h"
#include "tz/kb/TzPath.h"
#include "tz/platform/Format.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/Text.h"

namespace {

using namespace tz::think;

constexpr uint8_t kFoundPointerKind = 0x41;
constexpr const char* kCrLf = "\r\n";

std::string Column(const std::string& line, size_t pos, size_t length) {
    return pos < line.size() ? line.substr(pos, length) : std::string();
}

// "<phrase> is found in %3d <what>."
std::string FoundLine(const std::string& phrase, unsigned count, const char* what) {
    char number[16];
    std::snprintf(number, sizeof number, "%3u", count);
    return phrase + " is found in " + number + " " + what + ".";
}

CTzBSelf* StateRecord(CTzApp& app) { return dynamic_cast<CTzBSelf*>(app.GetComponent("TzBMgr")); }

// The path table knows group "Thk" with subject "Abt".
bool KnowsThinkSubject(CTzD& paths) {
    CTzPath found;
    return paths.FindDirOfPath(&found, kSubject) == 1 && tz::EqualNoCase(found.m_group, kGroup);
}

void AddCounterKeys(CTzStatPak& counters) {
    for (const char* key : {"Topics", "Subjects", "Groups"}) counters.AddKey(key);
}

}  // namespace

// ---------------------------------------------------------------- list lines

TzListLine TzParseListLine(const std::string& line) {
    TzListLine out;
    out.lid = tz::TrimmedLeft(Column(line, 0, 5), " ");
    out.fileName = tz::TrimmedRight(Column(line, 17, 12), " ");
    out.subject = tz::TrimmedRight(Column(line, 30, 8), " ");
    out.group = tz::TrimmedRight(Column(line, 39, 8), " ");
    out.nodeName = tz::TrimmedRight(Column(line, 48, std::string::npos), " ");
    return out;
}

bool TzThinkSkips(const TzListLine& line, const std::string& referenceFile) {
    if (tz::EqualNoCase(line.fileName, referenceFile)) return true;
    for (const char* hub : kHubTopics)
        if (tz::EqualNoCase(line.fileName, hub)) return true;
    return tz::EqualNoCase(line.group, kGroup) && tz::EqualNoCase(line.subject, kSubject);
}

void TzSortListLines(std::vector<std::string>& lines) {
    struct Keyed {
        std::string key;
        std::string line;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(lines.size());
    // Fixed-width columns: the concatenation compares column by column.
    for (std::string& line : lines) {
        std::string key = tz::Lowered(Column(line, 39, 8));
        key.resize(8, '\0');
        std::string subject = tz::Lowered(Column(line, 30, 8));
        subject.resize(8, '\0');
        std::string file = tz::Lowered(Column(line, 17, 12));
        file.resize(12, '\0');
        std::string flag = tz::Lowered(Column(line, 10, 1));
        flag.resize(1, '\0');
        keyed.push_back({key + subject + file + flag, std::move(line)});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    for (size_t i = 0; i < lines.size(); ++i) lines[i] = std::move(keyed[i].line);
}

bool TzIsReferenceName(const std::string& reference) {
    return tz::IsPlaceName(reference, tz::kMaxTopicNameLength);
}

// ---------------------------------------------------------------- the subject

void TzEnsureThinkSubject(CTzApp& app) {
    CTzBSelf* state = StateRecord(app);
    CTzD* paths = app.GetPathTable();
    if (!state || !paths) return;
    if (KnowsThinkSubject(*paths)) {
        state->SetFlags(0, TZB_THINK_SUBJECT_EXISTS);
        return;
    }
    state->SetFlags(TZB_THINK_SUBJECT_EXISTS, 0);
    if (TzMessageBox("OES126 Create new Group/Subject = 'Thk/Abt'?", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    CTzNetMsg request;
    request.m_nType = 1;
    request.m_strText = "Path";
    request.m_strPeer = "Adm";
    std::string drive;
    app.GetParmValue("TzBDrive", drive);
    std::string prefix;
    app.GetParmValue("TzBPrefix", prefix);
    request.m_List1 = {app.GetProfileString("Configuration", "DefaultDrive", drive),
                       app.GetProfileString("TzBase", "TzBaseID", app.GetTzBaseID()), kGroup, kSubject, prefix};
    app.CallDll("TzBDLL02", "TzBAddGroup", &request);
    app.CallDll("TzBDLL03", "BuildTzBTables", nullptr);
    state->SetFlags(0, TZB_THINK_SUBJECT_EXISTS);
}

// ---------------------------------------------------------------- the reference topic

namespace {

bool CreateReference(CTzApp& app, const std::string& reference) {
    CTzBSelf* state = StateRecord(app);
    CTzD* paths = app.GetPathTable();
    if (!state || !paths) return false;
    CTzPath found;
    if (paths->FindDirOfPath(&found, kSubject) != 1 || !tz::EqualNoCase(found.m_group, kGroup)) {
        state->SetFlags(TZB_THINK_SUBJECT_EXISTS, 0);
        const std::string text = "OES127 Logic error: Subject 'Abt' not in Path Table.";
        TzLog(text, 2);
        TzMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // The drive, prefix and base of the folder the path table holds.
    CTzPath path = found;
    path.m_title = reference;
    path.m_extension = "htx";
    path.BuildTzBPath();
    CTzSDoc doc;
    if (!doc.CreateTopic(path)) return false;
    if (!doc.ChangeFileNode(path.m_fileName, reference) || !doc.LockThisFile(reference)) return false;
    if (!doc.ReplaceNode(reference, std::string(kWorkareaText) + kCrLf) || !doc.SaveFile(true)) {
        doc.UnLockThisFile(reference);
        return false;
    }
    TzLog("OES127 Create " + path.m_fileName + " was run.", 3);
    return true;
}

}  // namespace

bool TzPrepareReference(CTzApp& app, const std::string& reference, bool nodeMode) {
    if (!TzIsReferenceName(reference)) {
        TzMessageBox(tz::InvalidNameText("OES127", "Reference", reference), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    const std::string file = reference + ".htx";
    CTzSDoc scratch;
    const bool exists = scratch.ChangeFile(file, {});
    if (exists) {
        return TzMessageBox("OES127 File " + file + " already exist, continue?", MB_YESNO | MB_ICONQUESTION) == IDYES;
    }
    if (!nodeMode &&
        TzMessageBox("OES127 File " + file + " does not exist: build now?.", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    return CreateReference(app, reference);
}

// ---------------------------------------------------------------- the pass

TzThinker::TzThinker(CTzApp* app) : m_app(app) {}

void TzThinker::AddLine(const std::string& line) { m_report.append(line).append(kCrLf); }

void TzThinker::Show(TzProgressSink* sink) {
    if (sink) sink->SetStatus(m_report);
}

std::string TzThinker::Now() {
    std::string text;
    if (m_app) m_app->GetDateTimeText(text);
    return text;
}

bool TzThinker::LockReference() {
    for (int attempt = 0;; ++attempt) {
        if (m_doc.LockThisFile({})) return true;
        if (attempt >= m_lockRetries) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// ---------------------------------------------------------------- weighing

namespace {

constexpr size_t kLinkDisplayLimit = 99;
constexpr const char* kLongRule =
    "------------------------------------------------------------------------------- ";
// The count of a weight summary line, after its fixed words (so a time
// text of any length is passed over).
long SummaryCount(const std::string& line) {
    static const std::string kWords = " ClusterNode count is ";
    const size_t at = line.find(kWords);
    return at == std::string::npos ? 0 : std::strtol(line.c_str() + at + kWords.size(), nullptr, 10);
}

}  // namespace

std::vector<std::string> TzHeaviestLinkLines(const std::vector<TzWeighedLink>& links, size_t limit) {
    std::vector<tz::topicops::TzWeighed> weighed;
    weighed.reserve(links.size());
    for (const TzWeighedLink& link : links) weighed.push_back({link.link, link.weight});
    return tz::topicops::HeaviestWeightLines(weighed, limit);
}

void TzSortWeightLines(std::vector<std::string>& lines) {
    std::stable_sort(lines.begin(), lines.end(),
                     [](const std::string& a, const std::string& b) { return SummaryCount(a) < SummaryCount(b); });
}

std::vector<std::string> TzExtractKeywords(const std::string& text, const CTzEList* stopWords, size_t& words) {
    std::vector<std::string> keywords;
    words = 0;
    CTzLStr buffer(text);
    std::string word;
    int position = 0;
    int line = 0;
    int column = 0;
    for (;;) {
        buffer.GetNextWord(word, position, line, column);
        if (word.empty()) break;
        ++words;
        if (word.size() >= 2 && !(stopWords && stopWords->Lookup(word))) keywords.push_back(word);
    }
    return keywords;
}

size_t TzThinker::MapNodeLinksEx() {
    const std::string* start = m_doc.GetNodeName();
    if (!start || start->empty()) return 0;
    const std::string name = *start;
    return tz::topicops::ClusterWeight(m_topics.Get(m_doc), name);
}

void TzThinker::WeighLinkedNodes(const std::string& phrase) {
    m_doc.SetMode8(false);
    m_doc.LocateNode(phrase);
    const std::string file = m_doc.GetFileName();
    const std::string* current = m_doc.GetNodeName();
    const std::string node = current && !current->empty() ? *current : phrase;
    std::string report = "WeighLinkedNodes for " + node + " starting at " + Now() + kCrLf;

    if (!m_doc.ChangeFileNode(file, node) || m_doc.LocateNode(node) == 0 || !m_doc.GetCurrentNode()) return;
    CTzEList list;
    std::string text;
    m_doc.GetCurrentNode()->GetTextLinks(text, list);
    std::vector<TzWeighedLink> links;
    CTzEList::Position pos;
    for (CTzItem* item = list.GetNext(pos); item; item = pos ? list.GetNext(pos) : nullptr)
        links.push_back({item->m_strKey, 0});

    size_t total = 0;
    for (TzWeighedLink& link : links) {
        if (link.link.empty()) continue;
        if (!m_doc.ChangeFileNode(file, node)) break;
        if (m_doc.FindPointer(link.link, true) == 0 || !m_doc.GetCurrentNode()) continue;
        std::string targetFile;
        std::string targetNode;
        uint8_t kind = 0;
        m_doc.GetCurrentNode()->GetPointer(targetFile, targetNode, kind);
        if ((kind & 0x1F) != 1 || targetNode.empty() || !m_doc.ChangeFileNode(targetFile, targetNode)) continue;
        link.weight = MapNodeLinksEx();
        total += link.weight;
    }

    report += TzFormat("Display of Links is limithed to %zu entries", kLinkDisplayLimit) + kCrLf;
    report += std::string(kCrLf) + " Cnt  Node Name" + kCrLf + kCrLf;
    for (const std::string& line : TzHeaviestLinkLines(links, kLinkDisplayLimit)) report += line + kCrLf;
    report += kCrLf;
    const std::string time = Now();
    report += TzFormat("At %s Total ClusterNode count for %s is %zu ", time.c_str(), node.c_str(), total) + kCrLf;
    if (m_doc.ChangeFileNode(file, node) && m_doc.LocateNode(node) != 0) m_doc.AppendToNode(node, report);
    m_weights += TzFormat(" - At %s ClusterNode count is %5zu for^%s^", time.c_str(), total, phrase.c_str()) + kCrLf;
}

// ---------------------------------------------------------------- the node pass

void TzThinker::AddNodeLog(const std::string& line, TzProgressSink* sink) {
    m_nodeLog.append(line).append(kCrLf);
    if (sink) sink->SetStatus(m_nodeLog);
}

void TzThinker::ExtractKeywords(const std::string& text, std::vector<std::string>& keywords, TzProgressSink* sink) {
    CTzBSelf* state = m_app ? StateRecord(*m_app) : nullptr;
    size_t words = 0;
    keywords = TzExtractKeywords(text, state ? state->GetStopWords() : nullptr, words);
    const std::string line = TzFormat("ExtractKeywords Results: %zu Words/%zu Keywords.", words, keywords.size());
    TzLog(line, 3);
    AddNodeLog(line, sink);
}

void TzThinker::Thinking(const TzThinkCriteria& c, TzProgressSink* sink) {
    if (!m_app || !m_app->GetLinkTable()) return;
    m_app->LogTiming("S", "Thinking", 3);
    m_topics.Clear();
    m_weights.clear();
    AddNodeLog("OES128 Please wait for Results were recorded message.", nullptr);
    AddNodeLog("OES128 Please do not start a second copy to same Reference.", nullptr);
    AddNodeLog(kLongRule, nullptr);
    AddNodeLog("Thinking About " + c.nodeName + " started at " + Now(), sink);
    m_referenceFile = c.reference + ".htx";
    const std::string text = c.nodeText.substr(0, c.nodeText.find('\0'));

    m_doc.WriteToWorkArea(c.nodeName, text, m_referenceFile);
    std::vector<std::string> keywords;
    ExtractKeywords(text, keywords, sink);
    for (const std::string& keyword : keywords) {
        AddNodeLog("Think About " + keyword + " starting at " + Now(), sink);
        ThinkAboutWord(keyword, c);
    }
    AddNodeLog("Thinking About " + c.nodeName + " completed at " + Now(), sink);
    AddNodeLog(kLongRule, nullptr);
    m_nodeLog += text;
    if (!text.empty() && text.back() != '\n') m_nodeLog += kCrLf;

    std::vector<std::string> lines;
    for (size_t start = 0; start < m_weights.size();) {
        const size_t end = m_weights.find(kCrLf, start);
        lines.push_back(m_weights.substr(start, end == std::string::npos ? std::string::npos : end - start));
        start = end == std::string::npos ? m_weights.size() : end + 2;
    }
    TzSortWeightLines(lines);
    for (const std::string& line : lines) m_nodeLog.append(line).append(kCrLf);

    if (m_doc.ChangeFileNode(m_referenceFile, c.reference) && m_doc.LocateNode(c.reference) != 0)
        m_doc.AppendToNode(c.reference, m_nodeLog);
    AddNodeLog({}, nullptr);
    AddNodeLog("Thinking Results were recorded in " + m_referenceFile + " at " + Now() + ".", sink);

    std::string name = TzFormat("%-27s", ("^" + c.nodeName + "^").c_str());
    AppendWorkArea(" - Thinking About" + name + "Results recorded in^" + c.reference + "^at " + Now() + ".");
    m_app->LogTiming("E", "Thinking", 3);
}

bool TzThinker::Search(const std::string& phrase, const TzThinkCriteria& c) {
    CTzNetMsg request;
    request.m_nType = NETMSG_EXTENDED | (uint32_t(c.securityLevel) << 16) | (uint32_t(c.scope) << 24);
    request.m_strText = phrase;
    request.m_List2 = {c.group, c.subject, c.topicFile};
    CTzStatPak counters;
    AddCounterKeys(counters);
    m_app->GetLinkTable()->GetNodeList(&request, &counters);
    std::vector<std::string> lines = request.m_List1;
    TzSortListLines(lines);

    AddLine("Think About " + phrase + " complete at " + Now());
    AddLine({});
    AddLine(FoundLine(phrase, unsigned(lines.size()), "Nodes"));
    for (const char* key : {"Groups", "Subjects", "Topics"}) AddLine(FoundLine(phrase, counters.GetCount(key), key));

    const bool opened = m_doc.ChangeFileNode(m_referenceFile, {});
    AddLine({});
    AddLine(kHeaderLine);
    AddLine(kRuleLine);
    const bool locked = opened && LockReference();
    std::vector<CTzSDoc::PointerAdd> pointers;
    for (const std::string& line : lines) {
        const TzListLine fields = TzParseListLine(line);
        if (TzThinkSkips(fields, m_referenceFile)) continue;
        const std::string link = fields.nodeName + ";;" + fields.lid;
        AddLine(line.substr(0, 47) + "^" + link + "^");
        if (opened) pointers.push_back({link, fields.fileName, fields.nodeName, kFoundPointerKind});
    }
    if (locked) {
        if (!pointers.empty()) m_doc.AddPointers(pointers);
        m_doc.UnLockThisFile();
    }
    AddLine(kRuleLine);
    AddLine(kHeaderLine);
    if (opened && !locked) {
        const std::string text = "OES129 " + m_referenceFile + " stays locked by another user: no pointers were added.";
        TzLog(text, 2);
        AddLine(text);
    }

    request.m_List1.clear();
    CTzStatPak refCounters;
    AddCounterKeys(refCounters);
    if (auto* plist = dynamic_cast<CTzPList*>(m_app->GetComponent("TzPList"))) {
        if (!plist->GetPointerList(&request, &refCounters)) {
            TzMessageBox("VBS261 Failed to Locate Node.", MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
    }
    lines = request.m_List1;
    TzSortListLines(lines);
    AddLine({});
    AddLine("References to " + phrase + " complete at " + Now());
    AddLine({});
    AddLine(FoundLine(phrase, unsigned(lines.size()), "Nodes"));
    for (const char* key : {"Groups", "Subjects", "Topics"})
        AddLine(FoundLine(phrase, refCounters.GetCount(key), key));
    AddLine({});
    AddLine(kHeaderLine);
    AddLine(kRuleLine);
    for (const std::string& line : lines)
        if (!TzThinkSkips(TzParseListLine(line), m_referenceFile)) AddLine(line);
    AddLine(kRuleLine);
    AddLine(kHeaderLine);
    return true;
}

void TzThinker::ThinkAbout(const TzThinkCriteria& c, TzProgressSink* sink) {
    if (!m_app || !m_app->GetLinkTable()) return;
    m_app->LogTiming("S", "ThinkAbout", 3);
    m_topics.Clear();
    m_referenceFile = c.reference + ".htx";
    m_report.clear();
    AddLine("OES129 Please wait for Results were recorded message.");
    AddLine("OES129 Please do not start a second copy to same Reference.");
    AddLine(" ");
    AddLine("Think About " + c.phrase + " starting at " + Now());
    Show(sink);
    if (!Search(c.phrase, c)) return;

    m_doc.WriteToWorkArea(c.phrase, m_report, m_referenceFile);
    WeighLinkedNodes(c.phrase);
    AddLine({});
    m_report += m_weights;
    if (!m_weights.empty() && m_doc.ChangeFileNode(m_referenceFile, c.reference))
        m_doc.AppendToNode(c.reference, m_weights);
    const std::string time = Now();
    AddLine("Results were recorded in " + m_referenceFile + " at " + time + ".");
    Show(sink);
    AddSummary(c.phrase, c.reference);
    m_app->LogTiming("E", "ThinkAbout", 3);
}

void TzThinker::AddSummary(const std::string& phrase, const std::string& reference) {
    std::string name = "'" + phrase + "'";
    if (name.size() < 25) name.resize(25, ' ');
    AppendWorkArea(" - Thinking About " + name + " Results recorded in^" + reference + "^at " + Now() + ".");
}

void TzThinker::AppendWorkArea(const std::string& line) {
    // A work-area topic without the node gets it, with this first line.
    const bool appended = m_doc.ChangeFileNode(kWorkAreaTopic, kWorkAreaNode)
                              ? m_doc.AppendToNode(kWorkAreaNode, line + kCrLf)
                              : m_doc.WriteToWorkArea(kWorkAreaNode, line + kCrLf, kWorkAreaTopic);
    if (!appended) TzLog(std::string("OES129 Summary not recorded in ") + kWorkAreaTopic + ".", 10);
}

void TzThinker::ThinkAboutWord(const std::string& keyword, const TzThinkCriteria& c) {
    if (!m_app || !m_app->GetLinkTable()) return;
    m_app->LogTiming("S", "ThinkAboutWord", 3);
    m_referenceFile = c.reference + ".htx";
    m_report.clear();
    AddLine("Think About " + keyword + " starting at " + Now());
    if (!Search(keyword, c)) return;
    AddLine({});
    m_doc.WriteToWorkArea(keyword, m_report, m_referenceFile);
    AddLine("Results were recorded in " + m_referenceFile + ".");
    WeighLinkedNodes(keyword);
    m_app->LogTiming("E", "ThinkAboutWord", 3);
}
