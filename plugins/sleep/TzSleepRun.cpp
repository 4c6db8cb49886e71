#include "TzSleepRun.h"

#include <strings.h>

#include <memory>
#include <thread>
#include <unordered_map>
#include <vector>

#include "TzSleepExports.h"
#include "TzSleepScan.h"
#include "TzTopicOps.h"
#include "tz/core/TzBSelf.h"
#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/core/TzFocus.h"
#include "tz/core/TzMFrame.h"
#include "tz/core/TzUser.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzEList.h"
#include "tz/kb/TzEntries.h"
#include "tz/kb/TzLog.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzNode.h"
#include "tz/kb/TzPList.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/Format.h"
#include "tz/platform/MessageBox.h"

namespace {

constexpr const char* kWorkArea = "WorkArea.htx";
constexpr const char* kSummaryNode = "TzB Summary";
constexpr const char* kShareNode = "Share Level Exception";
constexpr const char* kTablesDll = "TzBDLL03";

bool EqualNoCase(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

bool IsIndexTopic(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot != std::string::npos && EqualNoCase(name.substr(dot + 1), "KI1");
}

// The file table's names in table order, read under its lock: the run walks
// this snapshot, so a table changed meanwhile never moves under it.
std::vector<std::string> FileNames(CTzF& files) {
    std::vector<std::string> names;
    if (files.TzLock() != 0) return names;
    CTzF::Position pos{};
    for (int n = files.GetCount(); n > 0; --n) {
        const CTzFLE* e = files.GetNext(pos);
        if (!e) break;
        names.push_back(e->m_strName);
    }
    files.TzUnLock();
    return names;
}

int FileCount(CTzF& files) {
    if (files.TzLock() != 0) return 0;
    const int count = files.GetCount();
    files.TzUnLock();
    return count;
}

CTzBSelf* TableManager(CTzApp& app) { return dynamic_cast<CTzBSelf*>(app.GetComponent("TzBMgr")); }

bool ContentModified(CTzApp& app) {
    CTzBSelf* state = TableManager(app);
    return state && state->TestFlags(TZB_CONTENT_MODIFIED);
}

std::string DateTime(CTzApp& app) {
    std::string text;
    app.GetDateTimeText(text);
    return text;
}

uint32_t ProfileOptions(CTzApp& app) {
    return static_cast<uint32_t>(app.GetProfileInt(kTzSleepSection, kTzSleepKey, 0));
}

void Step(const std::string& name) { TzSleep().ShowLine(IDC_TZ_SLEEP_STEP, name); }

void StepLine(int step) {
    if (TzSleepProduction()) TzSleepLog(TzFormat("LNS123 start ScanAllFiles step %d.", step), 1);
}

std::unique_ptr<CTzSDoc> RunDocument() {
    auto doc = std::make_unique<CTzSDoc>();
    doc->SetMode(8, 1);
    doc->SetMode8(false);
    return doc;
}

// Writes a report node of the work area and links it from the node that
// was current there; true when written.
bool WriteWorkAreaNode(CTzSDoc& doc, const std::string& node, const std::string& text, bool fromFirstNode) {
    if (!doc.ChangeFileNode(kWorkArea, {})) return false;
    const std::string* current = doc.GetNodeName();
    const std::string back = current ? *current : std::string();
    if (!WriteGeneratedNode(doc, node, text)) return false;
    if (fromFirstNode) doc.ChangeFileNode(kWorkArea, {});
    else doc.ChangeFileNode(kWorkArea, back);
    const std::string* linkFrom = doc.GetNodeName();
    CTzNode* cnode = doc.GetCNode();
    if (!cnode || !linkFrom) return true;
    std::string nodeText;
    CTzEList links;
    cnode->GetTextLinks(nodeText, links);
    if (!links.Lookup(node)) doc.AppendToNode(*linkFrom, "\n -^" + node + "^");
    return true;
}

// The normalise decision: allowed only on an unmodified, complete base.
bool NormaliseAllowed(CTzApp& app, bool filesMissing, std::string& reason) {
    if (ContentModified(app)) {
        reason = "TzB has been modified.";
        return false;
    }
    CTzD* paths = app.GetPathTable();
    if (filesMissing || !paths || !paths->IsPathTableValid()) {
        reason = "TzB is incomplete.";
        return false;
    }
    return true;
}

bool RebuildPointerList(CTzApp& app) {
    auto* plist = dynamic_cast<CTzPList*>(app.GetComponent("TzPList"));
    const bool built = plist && plist->BuildList(false);
    TzSetPointerListFresh(built);
    return built;
}

// Takes and releases the table manager's lock: waits for a running build.
void WaitForBuild(CTzBSelf* state) {
    if (state && state->TzLock() == 0) state->TzUnLock();
}

}  // namespace

std::string TzSleepSummary(const CTzStatPak& stats, const std::string& stamp, bool log) {
    const auto n = [&](const char* key) { return static_cast<int>(stats.GetCount(key)); };
    std::vector<std::string> lines;
    lines.push_back(TzFormat("LNS138 TzB Summary built by system at %s", stamp.c_str()));
    lines.push_back(TzFormat("LNS138 %d Nodes and %d Pointers examined in %d Files.", n("KN"), n("KP"), n("FR")));
    lines.push_back(TzFormat("LNS138 Modify %d TOCs, %d APs, %d ALs, %d Indexes, %d BNs", n("TOC"), n("AP"), n("AL"),
                             n("IDX"), n("BNC")));
    lines.push_back(TzFormat("LNS138 %d Special Pointers found.", n("SSP")));
    lines.push_back(TzFormat("LNS138 %d Pointers found, %d of %d changed.", n("KP"), n("CPL"), n("RPL")));
    lines.push_back(TzFormat("LNS138 %d Serial Pointers found, %d of %d changed.", n("SP"), n("CSP"), n("RSP")));
    lines.push_back(TzFormat("LNS138 %d Pointers Created, %d Pointers Modified.", n("CP"), n("MP")));
    lines.push_back(TzFormat("LNS138 Recommend %d Title Changes, %d Titles Modified.", n("CT"), n("MT")));
    if (n("FR") > 0)
        lines.push_back(TzFormat("LNS138 Average TzB File IQ = %.1f ",
                                 tz::topicops::TopicIQ(n("KN") / n("FR"), n("KP") / n("FR"))));
    if (n("TE") > 0)
        lines.push_back(TzFormat("LNS138 Normalize TzB examined %d Topics removing %d Pointers from %d Topics.",
                                 n("TE"), n("ND"), n("TN")));
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += "\r\n";
        text += lines[i];
        if (log && i > 0) TzSleepLog(lines[i], 3);
    }
    return text;
}

int TzScanAllFilesWorker(TzWork& work) { return ScanAllFiles(static_cast<TzSleepControl&>(work.Block())); }

int ScanAllFiles(TzSleepControl& control) {
    TzSleepModule& sleep = TzSleep();
    sleep.WaitWhileHeld(1);
    CTzApp* app = TzGetApp();
    CTzF* files = app ? app->GetFileTable() : nullptr;
    CTzBSelf* state = nullptr;
    int result = -1;
    bool lockHeld = false;

    // 1. Checks.
    std::string refusal = "LNS123 ScanAllFiles process error.";
    bool ok = app && files && !control.Stopped();
    uint32_t options = control.options.load();
    bool u3 = false;
    CTzUser* user = nullptr;
    int fileCount = 0;
    if (ok) {
        options |= ProfileOptions(*app) | TZ_SLEEP_SERIAL_POINTERS;
        control.options.store(options);
        state = TableManager(*app);
        ok = state != nullptr;
    }
    if (ok && state->TestFlags(TZB_CONTENT_MODIFIED)) {
        refusal = "LNS123 TzB needs to be BackedUp prior to this function!.";
        ok = false;
    }
    if (ok) {
        u3 = app->IsU3Device();
        user = app->GetUser();
        ok = user != nullptr;
    }
    if (ok && (fileCount = FileCount(*files)) <= 0) {
        refusal = "LNX123 File List One is empty.";
        ok = false;
    }

    std::string stopLine;
    if (!ok) {
        TzSleepLog(refusal, 10);
    } else {
        result = 0;
        // 2. Running (the start claimed the stop word); the focus list and
        // the statistics.
        TzSetPointerListFresh(false);
        if (CTzFocus* focus = user->GetFocus()) focus->ExportFocus();
        std::unique_ptr<CTzStatPak> stats = TzMakeSleepStats();

        // 3. The table build; its worker holds the table manager's lock once
        // the export has returned, so the run's lock waits for it.
        Step("BuildKBTables");
        bool buildsOk = true;
        if (user->IsSystemMember() || (options & TZ_SLEEP_NORMALIZE_TZB))
            buildsOk = app->CallDll(kTablesDll, "BuildKBTables", nullptr) > 0;
        lockHeld = state->TzLock() == 0;

        // 4. Every topic.
        Step("Read all Files");
        auto doc = RunDocument();
        const std::vector<std::string> names = FileNames(*files);
        int scanned = 0;
        bool missing = false;
        bool stopped = false;
        // Two walks, so that each topic is saved once: the first runs the
        // pointer repairs of every topic and plans the alias pointers they
        // create in other topics; the second writes each topic's generated
        // nodes and title pointers together with the alias pointers planned
        // for it. The batch adds what is left (topics the second walk did
        // not store) with one save per topic.
        TzAliasBatch aliases(stats.get());
        std::vector<char> opened(names.size(), 0);
        std::unordered_map<std::size_t, std::vector<std::string>> badLines;  // topic -> its pointers' lines
        for (std::size_t n = 0; n < names.size(); ++n) {
            const std::string& name = names[n];
            std::this_thread::yield();
            if ((stopped = control.Stopped())) break;
            if (IsIndexTopic(name)) continue;
            if (!doc->ChangeFileNode(name, {})) {
                missing = true;
                continue;
            }
            opened[n] = 1;
            ++scanned;
            std::this_thread::yield();
            if ((stopped = control.Stopped())) break;
            std::vector<std::string> lines;
            ScanTopicPointers(*doc, control, stats.get(), lines);
            if (!lines.empty()) badLines.emplace(n, std::move(lines));
            std::this_thread::yield();
            if ((stopped = control.Stopped())) break;
        }
        for (std::size_t n = 0; n < names.size() && !stopped; ++n) {
            if (!opened[n]) continue;
            std::this_thread::yield();
            if ((stopped = control.Stopped())) break;
            if (!doc->ChangeFileNode(names[n], {})) continue;
            std::vector<std::string> lines;
            if (const auto it = badLines.find(n); it != badLines.end()) lines = std::move(it->second);
            ScanTopicNodes(*doc, control, stats.get(), std::move(lines));
            std::this_thread::yield();
            if ((stopped = control.Stopped())) break;
        }
        aliases.Flush();
        if (stopped) {
            result = -10;
        } else {
            // 5. The normalise decision; the one-shot bit goes in every case.
            std::string reason = "User did not request.";
            bool allowed = NormaliseAllowed(*app, missing, reason);
            if (!(options & TZ_SLEEP_NORMALIZE_TZB)) {
                reason = "Not requested by user.";
                allowed = false;
            }
            if (allowed) {
                Step("NormalizeTzB");
                TzSleepLog("LNS123 NormalizeTzB was run.", 3);
            } else {
                TzSleepLog("LNS123 NormalizeTzB was not run: " + reason, 3);
            }
            app->WriteProfileInt(kTzSleepSection, kTzSleepKey,
                                 static_cast<int>(ProfileOptions(*app) & ~TZ_SLEEP_NORMALIZE_TZB));

            // 6. The normalise pass, on a pointer list built in this run.
            if (allowed) {
                sleep.WaitWhileHeld(2);
                RebuildPointerList(*app);
                for (const std::string& name : names) {
                    if (control.Stopped()) break;
                    if (IsIndexTopic(name)) continue;
                    if (!doc->ChangeFileNode(name, {})) continue;
                    sleep.ShowLine(IDC_TZ_SLEEP_FILE, name);
                    std::this_thread::yield();
                    if (control.Stopped()) break;
                    if (u3 && sleep.Pause(1000)) break;
                    if (stats->GetCount("TN") > 9) break;
                    NormalizeTopicPointers(*doc, control, stats.get());
                    std::this_thread::yield();
                }
                if (control.Stopped()) result = -10;
            }

            // 7. The summary.
            StepLine(7);
            stats->AddCount("FR", static_cast<uint32_t>(scanned));
            std::string text = TzSleepSummary(*stats, DateTime(*app), true);
            text += "\r\n" + TzFormat("LNS123 ScanAllFiles is stopped; %d of %d Files processed.", scanned, fileCount);
            std::string logStatus;
            if (CTzLog* log = app->GetLog()) log->GetStatus(logStatus);
            TzSleepLog(logStatus, 0);
            std::string kbStatus;
            app->GetTzBStatus(kbStatus);
            text += "\r\n" + logStatus + "\r\n" + kbStatus;
            WriteWorkAreaNode(*doc, kSummaryNode, text, false);
            if (lockHeld) state->TzUnLock();
            lockHeld = false;

            // 8. The index.
            StepLine(8);
            if (state->TestFlags(TZB_STRUCTURE_MODIFIED) || state->TestFlags(TZB_DESCRIPTION_MODIFIED)) {
                Step("BuildKBIndex");
                buildsOk = app->CallDll(kTablesDll, "BuildKBIndex", nullptr) > 0 && buildsOk;
            }

            // 9. The pointer list, once the builds have let the lock go.
            StepLine(9);
            WaitForBuild(state);
            Step("Build Pointer List");
            buildsOk = RebuildPointerList(*app) && buildsOk;
            WaitForBuild(state);

            // 10. The tables' save.
            StepLine(10);
            Step("SaveTzBTables");
            buildsOk = state->SaveTzBTables() && buildsOk;
            const std::string closing =
                buildsOk ? "LNS123 Sleep Mode is complete."
                         : "LNE123 Sleep Mode ended, but a table, index or pointer list build or the save failed.";
            TzSleepLog(closing, buildsOk ? 3 : 2);
            if ((options & TZ_SLEEP_INTERACTIVE) && app->GetMainFrame())
                TzMessageBox(closing, MB_OK, "Run Sleep functions");
        }
    }

    // 11. The end; the stop word goes back to 0 as the worker returns.
    StepLine(11);
    sleep.running.store(false);
    if (lockHeld && state) state->TzUnLock();
    TzStopSleepMode(nullptr);
    return result;
}

int TzScanOneTopic(CTzNetMsg* msg) {
    CTzApp* app = TzGetApp();
    if (!app) return -6;
    // 1. A needed backup skips the topic scan.
    const bool backupNeeded = ContentModified(*app);
    if (backupNeeded) TzSleepLog("LNS124 TzB needs to be BackedUp prior to this function!.", 10);

    // 2. The open topic.
    auto doc = RunDocument();
    std::string refusal = "LNS124 ScanOneTopic Logic error.";
    CTzMFrame* frame = app->GetMainFrame();
    CTzNDocLink* ndoc = frame ? frame->GetActiveNodeDoc() : nullptr;
    CTzSDoc* active = ndoc ? ndoc->GetSDoc() : nullptr;
    const std::string file = active ? active->GetFileName() : std::string();
    bool ok = !file.empty() && active->GetCNode();
    CTzF* files = app->GetFileTable();
    if (ok && (!files || FileCount(*files) <= 0)) {
        refusal = "LNS124 File List One is empty.";
        ok = false;
    }
    if (ok && !doc->ChangeFileNode(file, {})) {
        refusal = "LNS124 Unable to locate current file.";
        ok = false;
    }
    if (!ok) {
        TzSleepLog(refusal, 10);
        return -6;
    }

    // 3. and 4. The options and the question.
    const uint32_t options = ProfileOptions(*app) | (msg ? msg->m_nType : 0);
    TzSleep().savedOptions.store(options);
    const std::string question =
        TzFormat("LNS124 %sBuildStdNodes for %s?", backupNeeded ? "Unable to " : "", file.c_str());
    if ((options & TZ_SLEEP_INTERACTIVE) && frame && TzMessageBox(question, MB_OKCANCEL, "ScanOneTopic.") != IDOK) {
        TzSleep().savedOptions.store(0);
        return -6;
    }

    // 5. The scan, with a control block of its own.
    TzSleepLog("LNS124 ScanOneTopic is running.", 3);
    std::unique_ptr<CTzStatPak> stats = TzMakeSleepStats();
    TzSleepControl control;
    control.options.store(options);
    if (!backupNeeded) ScanTopic(*doc, control, stats.get());

    // 6. The normalise decision; "SleepOpt" stays as it is.
    std::string reason = "User did not request.";
    const bool allowed = (options & TZ_SLEEP_NORMALIZE_TZB) && NormaliseAllowed(*app, false, reason);
    if (allowed) {
        TzSleepLog("LNS124 NormalizeTzB was run.", 3);
        if (doc->ChangeFileNode(file, {})) NormalizeTopicPointers(*doc, control, stats.get());
    } else {
        TzSleepLog("LNS124 NormalizeTzB was not run: " + reason + ".", 3);
    }

    // 7. The summary, logged only.
    stats->AddCount("FR", 1);
    TzSleepSummary(*stats, DateTime(*app), true);
    TzSleepLog(TzFormat("LNS124 ScanOneTopic is stopped; %d File processed.", 1), 3);
    if (frame) TzMessageBox("LNS124 ScanOneTopic is complete.", MB_OK, "ScanOneTopic.");
    TzSleep().savedOptions.store(0);
    return 6;
}

int TzScanAllPointers(CTzNetMsg* msg) {
    CTzApp* app = TzGetApp();
    CTzF* files = app ? app->GetFileTable() : nullptr;
    auto doc = RunDocument();
    std::string result = "LNS127 ScanAllPointers process error.";
    if (!files || !doc) {
        TzSleepLog(result, 10);
        if (msg) msg->m_strText = result;
        return -7;
    }
    result.clear();
    TzSleepLog("LNS127 ScanAllPointers is Starting.", 3);

    int entries = 0, found = 0, nodes = 0, pointers = 0;
    std::vector<std::string> exceptions;
    for (const std::string& name : FileNames(*files)) {
        ++entries;
        if (!doc->ChangeFileNode(name, {})) continue;
        ++found;
        TzLinePos pos{};
        int kind = 0;
        while (const std::string* statement = doc->ScanStatements(pos, kind, 95)) {
            if (statement->empty()) break;
            if (kind == 64) {
                ++nodes;
                continue;
            }
            if (kind != 1) continue;
            ++pointers;
            const std::string pointerName = *statement;
            std::string message;
            uint32_t bits = 0;
            if (tz::topicops::CheckNodeRules(*doc, message, bits, TZRULE_OPT_SECURITY)) continue;
            if (bits & TZRULE_INCOMPLETE) {
                TzSleepLog("LNE122 System Logic error during Pointer Validation.", 2);
                break;
            }
            if (bits & TZRULE_SECURITY) exceptions.push_back(TzFormat("%s ~", name.c_str()) + pointerName + "~ " + message);
        }
    }

    if (!exceptions.empty()) {
        const std::string dashes = "--- " + std::string(56, '-');
        std::string text = TzFormat("    Share Level Exceptions built by system at %s", DateTime(*app).c_str());
        text += "\r\n" + dashes;
        for (std::size_t i = 0; i < exceptions.size(); ++i)
            text += "\r\n" + TzFormat("%.3d %s", static_cast<int>(i + 1), exceptions[i].c_str());
        text += "\r\n" + dashes + "\r\n";
        WriteWorkAreaNode(*doc, kShareNode, text, true);
        result = TzFormat("LNS127 Please review %d Share Level Exceptions in Workarea.", static_cast<int>(exceptions.size()));
    } else {
        result = "LNS127 No Share Level Exceptions found.";
        if (doc->ChangeFileNode(kWorkArea, {})) RemoveGeneratedNode(*doc, kShareNode);
    }

    if (msg) msg->m_strText = result;
    TzSleepLog(result, 3);
    TzSleepLog(TzFormat("LNS127 TzF has %d entries, %d found, %d Nodes, %d Pointers", entries, found, nodes, pointers), 3);
    TzSleepLog("LNS127 ScanAllPointers is complete.", 3);
    return 7;
}
