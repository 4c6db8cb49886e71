// The main frame's operations for the core, the plug-ins and the views:
// finding and opening views and documents, the pending open name, outside
// programs and the reference manager.
#include "tz/ui/frame/TzMFrameWnd.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tz/core/TzNet.h"
#include "tz/core/TzRefDll.h"
#include "tz/core/TzSettingsLabels.h"
#include "tz/core/TzUser.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/Document.h"
#include "tz/gui/View.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzOptions.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/PathMap.h"
#include "tz/platform/Process.h"
#include "tz/ui/frame/TzCFrame.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/platform/Text.h"

namespace {
// The first view of exactly that class: a view class built on another (the
// browse view on the node view) is not taken for it.
CView* FirstViewOfClass(CDocument* doc, const CRuntimeClass* viewClass) {
    if (!doc || !viewClass) return nullptr;
    for (CView* view : doc->GetViews()) {
        if (view->GetRuntimeClass() == viewClass) return view;
    }
    return nullptr;
}

CView* BringForward(CView* view) {
    if (!view) return nullptr;
    if (CFrameWnd* frame = view->GetParentFrame()) {
        frame->ActivateFrame();
        frame->ShowWindow(SW_RESTORE);
    }
    return view;
}
}  // namespace

// ---------------------------------------------------------------------------
// Views and documents

CView* CTzMFrameWnd::ActivateViewOfClass(CTzNDocLink* doc, const CRuntimeClass* viewClass) {
    return BringForward(FirstViewOfClass(dynamic_cast<CDocument*>(doc), viewClass));
}

CView* CTzMFrameWnd::OpenViewOfClass(CDocTemplate* tmpl, CTzNDocLink* doc, const CRuntimeClass* viewClass) {
    auto* document = dynamic_cast<CDocument*>(doc);
    if (!tmpl || !document) return nullptr;
    CMDIChildWnd* frame = tmpl->CreateNewFrame(document);
    if (!frame) return nullptr;
    tmpl->InitialUpdateFrame(frame, document, true);
    return BringForward(FirstViewOfClass(document, viewClass));
}

const CRuntimeClass* CTzMFrameWnd::GetNodeViewClass() { return CRuntimeClass::FromName("CTzNView"); }
const CRuntimeClass* CTzMFrameWnd::GetChildFrameClass() { return TZ_RUNTIME_CLASS(CTzCFrame); }
const CRuntimeClass* CTzMFrameWnd::GetNodeDocClass() { return CRuntimeClass::FromName("CTzNDoc"); }

CTzNDocLink* CTzMFrameWnd::FindFirstNodeDoc() {
    for (CDocument* doc : AfxGetDocManager()->GetDocuments()) {
        if (auto* node = dynamic_cast<CTzNDocLink*>(doc)) return node;
    }
    return nullptr;
}

CTzNDocLink* CTzMFrameWnd::GetActiveNodeDoc() {
    CMDIChildWnd* child = MDIGetActive();
    CDocument* active = child ? child->GetActiveDocument() : nullptr;
    if (!active) return nullptr;
    if (auto* node = dynamic_cast<CTzNDocLink*>(active)) return node;
    return FindFirstNodeDoc();
}

CTzSDoc* CTzMFrameWnd::GetActiveSDoc() {
    CTzNDocLink* doc = GetActiveNodeDoc();
    return doc ? doc->GetSDoc() : nullptr;
}

namespace {
// The first open document whose run-time class is the named one (or derived
// from it), as the interface T; null when none, or while no such class is
// registered.
template <class T>
T* FirstDocumentOfClass(const char* className) {
    const CRuntimeClass* cls = CRuntimeClass::FromName(className);
    if (!cls) return nullptr;
    for (CDocument* doc : AfxGetDocManager()->GetDocuments()) {
        if (!doc->IsKindOf(cls)) continue;
        if (auto* found = dynamic_cast<T*>(doc)) return found;
    }
    return nullptr;
}
}  // namespace

CTzRAOSD* CTzMFrameWnd::FindFirstRAOSD() { return FirstDocumentOfClass<CTzRAOSD>("CTzRAOSD"); }
CTzRAOCD* CTzMFrameWnd::FindFirstRAOCD() { return FirstDocumentOfClass<CTzRAOCD>("CTzRAOCD"); }

void CTzMFrameWnd::CountDocTemplates(const CRuntimeClass*) {
    int count = static_cast<int>(AfxGetDocManager()->GetTemplates().size());
    if (TzIsOpt(TZOPT_SUPPORT)) TzLog("WAS156 " + std::to_string(count) + " MultiDocTemplates", 21);
}

void CTzMFrameWnd::TakePendingOpenName(std::string& text) {
    text = m_strPendingOpen;
    m_strPendingOpen.clear();
}

// ---------------------------------------------------------------------------
// Node views of other workstations, browsing and closing

CDocTemplate* CTzMFrameWnd::NodeViewTemplate() {
    for (const auto& tmpl : AfxGetDocManager()->GetTemplates()) {
        if (tmpl->GetResourceId() == kTzNodeViewTemplateId) return tmpl.get();
    }
    return nullptr;
}

// The arguments are, in order: the site (its address), the node, the local
// document name and the file; the node document splits the pending name
// "[site node file]C:\local" back into them when it opens. A remote pointer
// of a topic passes its address, system name, file name and node name in
// these places, which the node document's remote open reads back in the
// same order.
bool CTzMFrameWnd::OpenRSOView(const std::string& site, const std::string& node, const std::string& localName,
                               const std::string& file) {
    CTzApp* app = TzGetApp();
    if (app && TzIsSupOpt(0x20)) app->LogTiming("S", "TzMFrame::OpenRSOView", 48);
    bool opened = false;
    std::string name;
    if (!node.empty()) {
        m_strPendingOpen = TzBuildRSOOpenName(site, node, file, "C:\\" + localName);
        name = "RSO" + std::to_string(++m_nRSOViews) + ".ctl";
        CDocTemplate* tmpl = NodeViewTemplate();
        opened = tmpl && tmpl->OpenDocumentFile(name) != nullptr;
        // A name that no document took must not reach the next unrelated one.
        if (!opened) m_strPendingOpen.clear();
    }
    TzLog(std::string("WAS158 ") + (opened ? "Opened" : "Did not Open") + " '" + name + "'", 48);
    if (app && TzIsSupOpt(0x20)) app->LogTiming("E", "TzMFrame::OpenRSOView", 48);
    return opened;
}

void CTzMFrameWnd::BrowseNodes() {
    CTzNDocLink* doc = GetActiveNodeDoc();
    if (!doc) return;
    const CRuntimeClass* viewClass = GetNodeViewClass();
    if (ActivateViewOfClass(doc, viewClass)) return;
    OpenViewOfClass(NodeViewTemplate(), doc, viewClass);
}

void CTzMFrameWnd::CloseAllDocuments() {
    if (!TzIsOpt(TZOPT_KBASE)) {
        // Every node document closes, whether or not a child is active; one
        // that will not close ends the loop instead of repeating it.
        CTzNDocLink* last = nullptr;
        while (CTzNDocLink* doc = FindFirstNodeDoc()) {
            if (doc == last) break;
            last = doc;
            if (auto* document = dynamic_cast<CDocument*>(doc)) document->OnCloseDocument();
        }
    }
    if (TzIsOpt(TZOPT_REFERENCE)) return;
    CTzRefMgr* refMgr = GetRefMgr();
    if (!refMgr) return;
    CDocument* last = nullptr;
    while (CDocument* doc = refMgr->FindRefDoc()) {
        if (doc == last) break;
        last = doc;
        doc->OnCloseDocument();
    }
}

// ---------------------------------------------------------------------------
// Reference manager

CTzRefMgr* CTzMFrameWnd::GetRefMgr() {
    CTzApp* app = TzGetApp();
    CTzRefMgr* refMgr = nullptr;
    if (!app || app->CallDll(kTzRefDll, kTzExportGetRefMgr, &refMgr) < 1) return nullptr;
    return refMgr;
}

int CTzMFrameWnd::OpenRefFieldEditor() {
    CTzRefMgr* refMgr = GetRefMgr();
    return refMgr ? refMgr->OpenEditView() : 0;
}

int CTzMFrameWnd::ShowRefView(TzWParam wParam, TzLParam lParam) {
    if (!TzIsOpt(TZOPT_REFERENCE)) return 0;
    CTzRefMgr* refMgr = GetRefMgr();
    return refMgr ? refMgr->ShowRefView(wParam, lParam) : 0;
}

int CTzMFrameWnd::OnFindReplace(TzWParam wParam, TzLParam lParam) {
    if (!TzIsOpt(TZOPT_REFERENCE)) return 0;
    CTzRefMgr* refMgr = GetRefMgr();
    return refMgr ? refMgr->FindReplace(wParam, lParam) : 0;
}

// The administered side's session log "TzBRAO00.ra0" of the knowledge-base
// folder, as the "Begin RAO Session" command opens it (under its switch).
int CTzMFrameWnd::OnBeginRAOSessionMsg(TzWParam, TzLParam) {
    RunTableCommand(kBeginRAOSessionCommand);
    return 0;
}

// ---------------------------------------------------------------------------
// Outside programs and addresses
//
// Programs start from an argument vector, never through a shell. Before one
// runs, the question shows the exact program and each argument; a program
// that is not an existing file is refused; a document of another
// workstation always asks, whatever "do not ask again" says. Only plain
// web addresses reach a browser.

namespace {
constexpr uint32_t kRunWithoutAsking = 0x40000;    // user option: run functions without asking
constexpr uint32_t kNetOptDirectBrowser = 0x8;     // "Options"/"NetOpt": run the configured browser
constexpr const char* kPromptDll = "TzBDLL07";
constexpr const char* kTelephoneLine = "\n\tThis may require use of the telephone line.";

// What is about to run: a program with its arguments, or the desktop's
// opener for one document or address. `box` is the label of the box on the
// Functions page that names the program, for a configured program.
struct Launch {
    std::vector<std::string> argv;
    bool desktop = false;
    const char* box = nullptr;
};

// The name of a program without its folder and without ".exe", for the
// comparison with the platform defaults.
std::string BareProgramName(const std::string& program) {
    std::string name = program.substr(program.find_last_of("\\/") + 1);
    if (name.size() > 4 && tz::EqualNoCase(name.substr(name.size() - 4), ".exe")) name.resize(name.size() - 4);
    return name;
}

// A path in the system's form (or a native one) as a native path; a plain
// program name stays as it is, for the look-up on PATH.
std::string NativeProgramPath(const std::string& program) {
    return program.find_first_of("\\/:") == std::string::npos ? program : tz::NativePath(program);
}

// The configured program ("Function"/key) with the target as its last
// argument. A program left at the platform's default (or none) stands for
// the desktop's opener.
Launch ConfiguredLaunch(const std::string& key, const char* box, const std::string& defaultValue,
                        const char* defaultProgram, const std::string& target) {
    CTzApp* app = TzGetApp();
    const std::string value = tz::TrimmedRight(app ? app->GetProfileString("Function", key, defaultValue) : defaultValue, " \t");
    Launch launch;
    launch.box = box;
    launch.argv = TzSplitCommandLine(value);
    if (launch.argv.empty() || tz::EqualNoCase(BareProgramName(launch.argv.front()), defaultProgram)) {
        launch.argv = {"xdg-open"};
        launch.desktop = true;
    }
    launch.argv.push_back(target);
    return launch;
}

Launch TextEditorLaunch(const std::string& defaultValue, const std::string& file) {
    return ConfiguredLaunch("TextEditor", tz::labels::kTextEditor, defaultValue, "NotePad", tz::NativePath(file));
}

// A program and its arguments as a run pointer or a function names them. The
// platform's text editor ("NotePad", in any case, with or without a folder
// and ".exe") given one file is the text editor as the text-editor command
// runs it: the configured one, else the desktop's opener.
Launch ProgramLaunch(const std::vector<std::string>& argv) {
    if (argv.size() == 2 && tz::EqualNoCase(BareProgramName(argv.front()), "NotePad"))
        return TextEditorLaunch("NotePad.exe", argv[1]);
    return Launch{argv, false};
}

// The program resolved to an existing file; false when there is none (or an
// argument is empty, as a file outside every mapped drive is), with the
// reason in `why`.
bool Resolve(Launch& launch, std::string* why = nullptr) {
    const auto refuse = [why](std::string reason) {
        if (why) *why = std::move(reason);
        return false;
    };
    if (launch.argv.empty()) return refuse("no program was named");
    for (size_t i = 1; i < launch.argv.size(); ++i)
        if (launch.argv[i].empty()) return refuse("a file lies outside every drive the program knows");
    if (launch.desktop) return true;
    std::string program = TzFindProgram(NativeProgramPath(launch.argv.front()));
    if (program.empty()) return refuse("the program '" + launch.argv.front() + "' was not found");
    launch.argv.front() = program;
    return true;
}

// The exact program and arguments, for questions and messages.
std::string Describe(const Launch& launch) {
    std::string text;
    for (const std::string& arg : launch.argv) {
        if (!text.empty()) text += " ";
        text += arg;
    }
    return text;
}

// Where to name another program, after a configured program (or the
// desktop's opener standing for an empty box) did not run; empty for a
// program named elsewhere.
std::string WhereToNameIt(const Launch& launch) {
    if (!launch.box) return {};
    using namespace tz::labels;
    return " Name a program in the " + Quoted(launch.box) + " box " + OnPage(kFunctionsPage, kSystemDefinitionMenu) +
           ".";
}

std::string QuestionWithLaunch(const std::string& question, const Launch& launch) {
    std::string text = question + "\n\nProgram: " + launch.argv.front();
    for (size_t i = 1; i < launch.argv.size(); ++i) text += "\nArgument " + std::to_string(i) + ": " + launch.argv[i];
    return text;
}

TzProcessResult Start(const Launch& launch) {
    return launch.desktop ? TzOpenWithDesktop(launch.argv.back()) : TzStartProcess(launch.argv, false);
}

// Why a program that was found did not start, or how the desktop's opener
// ended.
std::string NotStartedReason(const TzProcessResult& started) {
    return started.error.empty() ? "RC[" + std::to_string(started.errorNumber) + "]" : started.error;
}

// The question through the prompt plug-in: true for yes; dontAskAgain tells
// whether the user asked not to be asked again.
bool AskThroughPrompt(const std::string& question, bool& dontAskAgain) {
    dontAskAgain = false;
    CTzApp* app = TzGetApp();
    if (!app) return false;
    CTzNetMsg msg;
    msg.m_strText = question;
    msg.m_nType = 0;
    const int answer = app->CallDll(kPromptDll, "ShowPrompt", &msg);
    dontAskAgain = msg.m_nType != 0;
    return answer != 0;
}

void Report(const std::string& text) {
    TzLog(text, 10);
    TzMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

// Blanks, quotes, back quotes and control characters never stand in an
// address handed to an opener: an address is one word, never command text.
bool HasCommandCharacters(const std::string& text) {
    for (unsigned char c : text) {
        if (c <= 0x20 || c == 0x7F || c == '"' || c == '\'' || c == '`') return true;
    }
    return false;
}

bool AddressStartsWith(const std::string& text, const char* prefix) {
    const size_t n = std::strlen(prefix);
    return text.size() >= n && strncasecmp(text.c_str(), prefix, n) == 0;
}

// "%XX" escapes decoded; nothing for a broken escape or a decoded control
// character.
std::optional<std::string> PercentDecoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
            return std::nullopt;
        const auto c = static_cast<unsigned char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
        if (c < 0x20 || c == 0x7F) return std::nullopt;
        out += static_cast<char>(c);
        i += 2;
    }
    return out;
}

// Types that the desktop's opener may run rather than show.
bool IsLauncherName(const std::filesystem::path& file) {
    static const char* const kRunnable[] = {".desktop", ".exe", ".msi",  ".bat", ".cmd", ".com", ".lnk",
                                            ".jar",     ".appimage", ".run", ".sh",  ".flatpakref", ".deb", ".rpm"};
    const std::string ext = file.extension().string();
    for (const char* runnable : kRunnable)
        if (tz::EqualNoCase(ext, runnable)) return true;
    return false;
}

// A "file:" address ("file:///path", "file://localhost/path", "file:/path";
// a path may be in drive form, "file:///C:/KB1/Doc.pdf") names an existing
// document or folder inside the knowledge base's folder, after every link
// is followed, that is no program: not executable, not of a type the
// opener could run. Its real path as a "file://" address, or nothing.
std::optional<std::string> OpenableFileAddress(const std::string& address) {
    std::string rest = address.substr(5);
    if (rest.rfind("//", 0) == 0) {
        const size_t slash = rest.find('/', 2);
        const std::string host = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
        if (!host.empty() && !tz::EqualNoCase(host, "localhost")) return std::nullopt;
        rest = slash == std::string::npos ? std::string() : rest.substr(slash);
    }
    std::optional<std::string> path = PercentDecoded(rest);
    if (!path || path->empty()) return std::nullopt;
    if (path->size() >= 3 && (*path)[0] == '/' && std::isalpha(static_cast<unsigned char>((*path)[1])) &&
        (*path)[2] == ':')
        path->erase(0, 1);  // "/C:/..." is a path in drive form
    const std::string native = tz::NativePath(*path);
    CTzApp* app = TzGetApp();
    if (native.empty() || !app) return std::nullopt;
    std::error_code error;
    const std::filesystem::path target = std::filesystem::canonical(native, error);
    if (error) return std::nullopt;
    const std::filesystem::path base = std::filesystem::canonical(tz::NativePath(app->GetTzBaseDir()), error);
    if (error) return std::nullopt;
    const std::filesystem::path inside = target.lexically_relative(base);
    if (inside.empty() || *inside.begin() == "..") return std::nullopt;
    const std::filesystem::file_status status = std::filesystem::status(target, error);
    if (error) return std::nullopt;
    if (std::filesystem::is_regular_file(status)) {
        using std::filesystem::perms;
        if ((status.permissions() & (perms::owner_exec | perms::group_exec | perms::others_exec)) != perms::none)
            return std::nullopt;
        if (IsLauncherName(target)) return std::nullopt;
    } else if (!std::filesystem::is_directory(status)) {
        return std::nullopt;
    }
    // As an address: every byte but letters, digits and "-._~/" escaped.
    std::string url = "file://";
    for (unsigned char c : target.string()) {
        if (std::isalnum(c) || (c != 0 && std::strchr("-._~/", c))) {
            url += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            url += escaped;
        }
    }
    return url;
}

// The address to hand to a browser or the desktop's opener, or nothing:
// "http://", "https://" and "mailto:" addresses as written, without
// blanks, quotes or control characters; "file:" addresses of the rule
// above. Every other scheme is refused.
std::optional<std::string> OpenableAddress(const std::string& address) {
    if (HasCommandCharacters(address)) return std::nullopt;
    if ((AddressStartsWith(address, "http://") && address.size() > 7) ||
        (AddressStartsWith(address, "https://") && address.size() > 8) ||
        (AddressStartsWith(address, "mailto:") && address.size() > 7))
        return address;
    if (AddressStartsWith(address, "file:")) return OpenableFileAddress(address);
    return std::nullopt;
}

// True (after the message) when the address is refused; otherwise `target`
// is what the browser or opener gets.
bool RefuseAddress(const std::string& code, const std::string& address, std::string& target) {
    if (std::optional<std::string> openable = OpenableAddress(address)) {
        target = *openable;
        return false;
    }
    Report(code + " Refused web address '" + address +
           "': only http://, https:// and mailto: addresses without blanks, quotes or control characters, and "
           "file: addresses of documents in the knowledge base, are opened.");
    return true;
}

// The network options word, through the network manager that owns it.
uint32_t ReadNetOpt() { return TzGetNetOpt(TzGetApp(), true); }

void SetNetOpt(uint32_t clear, uint32_t set) { TzSetNetOpt(TzGetApp(), clear, set); }

// The configured web browser ("Function"/"WebBrowser") with the address; the
// desktop's opener when none is configured.
Launch WebBrowserLaunch(const std::string& target) {
    return ConfiguredLaunch("WebBrowser", tz::labels::kWebBrowser, "C:\\Program Files\\Internet Explorer\\IExplore.exe",
                            "IExplore", target);
}

// The desktop's opener, standing for a browser that is not configured,
// found no program for the address: it ends with status 3 when it knows no
// method to open it.
bool FoundNoBrowser(const Launch& browser, const TzProcessResult& opened) {
    constexpr int kOpenerNoMethod = 3;
    return browser.desktop && !opened.started && opened.errorNumber == 0 && opened.exitCode == kOpenerNoMethod;
}

// No web browser at all: where to name one.
bool ReportNoBrowser(const std::string& code, const std::string& address) {
    using namespace tz::labels;
    Report(code + " No web browser was found to open '" + address + "'. Install one, or name one in the " +
           Quoted(kWebBrowser) + " box " + OnPage(kFunctionsPage, kSystemDefinitionMenu) + ".");
    return false;
}

// The configured browser could not run, for whatever reason: the next web
// address offers the desktop's default browser first again.
bool ConfiguredBrowserFailed(const Launch& launch) {
    Report("WAX128 Unable to Run " + Describe(launch));
    SetNetOpt(kNetOptDirectBrowser, 0);
    return false;
}
}  // namespace

bool CTzMFrameWnd::IsActiveDocumentRemote() {
    CTzSDoc* sdoc = GetActiveSDoc();
    return sdoc && sdoc->IsRemote();
}

bool CTzMFrameWnd::ConfirmRun(CTzUser& user, const std::string& prompt) {
    if (user.TestUserOpt(kRunWithoutAsking) && !IsActiveDocumentRemote()) return true;
    bool dontAskAgain = false;
    const bool yes = AskThroughPrompt(prompt, dontAskAgain);
    if (dontAskAgain) user.SetUserOpt(0, kRunWithoutAsking);
    return yes;
}

namespace {
// Runs the launch once `confirm` agrees to the question, which shows it. A
// program not found, or not started, is reported as "WAX135 Unable to Run
// <shown>: <why>." (also in `failure`); a question declined runs nothing and
// reports nothing.
bool RunAfterQuestion(const std::function<bool(const std::string&)>& confirm, const std::string& question,
                      Launch launch, const std::string& shown, std::string& failure) {
    std::string why;
    if (Resolve(launch, &why)) {
        if (!confirm(QuestionWithLaunch(question, launch))) return false;
        const TzProcessResult started = Start(launch);
        if (started.started) return true;
        why = NotStartedReason(started);
    }
    failure = "WAX135 Unable to Run " + shown + ": " + why + "." + WhereToNameIt(launch);
    Report(failure);
    return false;
}
}  // namespace

bool CTzMFrameWnd::RunFunction(std::string& question, std::string& command) {
    CTzApp* app = TzGetApp();
    CTzUser* user = app ? app->GetUser() : nullptr;
    if (question.empty() || command.empty() || !user) return false;

    // Speech output is espeak-ng's, which comes with the program.
    if (tz::EqualNoCase(command, "RunInstallSpeech ")) {
        TzMessageBox("WAS135 Speech output uses espeak-ng, which is part of the program: there is nothing to install.",
                     MB_OK | MB_ICONINFORMATION);
        return true;
    }

    // The three tables open in the text editor; any other text is a
    // command line of its own.
    static const struct {
        const char* name;
        const char* table;
    } kTables[] = {{"EditNetTable ", "NetTable.DBF"}, {"EditNetScript ", "NScript.dbf"}, {"EditEventTable ", "EList.dbf"}};
    Launch launch;
    for (const auto& t : kTables) {
        if (!tz::EqualNoCase(command, t.name)) continue;
        launch = TextEditorLaunch("NotePad.exe", app->GetTzBaseDir() + t.table);
        command = Describe(launch);
    }
    if (launch.argv.empty()) launch = ProgramLaunch(TzSplitCommandLine(command));
    std::string failure;
    const auto confirm = [this, user](const std::string& text) { return ConfirmRun(*user, text); };
    const bool started = RunAfterQuestion(confirm, question, launch, command, failure);
    if (!failure.empty()) question = failure;
    return started;
}

bool CTzMFrameWnd::RunProgram(const std::string& question, const std::vector<std::string>& argv) {
    CTzApp* app = TzGetApp();
    CTzUser* user = app ? app->GetUser() : nullptr;
    if (question.empty() || argv.empty() || !user) return false;
    const auto confirm = [this, user](const std::string& text) { return ConfirmRun(*user, text); };
    std::string failure;
    return RunAfterQuestion(confirm, question, ProgramLaunch(argv), Describe(Launch{argv, false}), failure);
}

bool CTzMFrameWnd::RunTextEditor(const std::string& question, const std::string& file) {
    CTzApp* app = TzGetApp();
    const bool trace = app && TzIsSupOpt(0x10);
    if (trace) app->LogTiming("S", "WAS129 RunTextEditor", 25);
    bool done = false;
    Launch launch = TextEditorLaunch("C:\\Windows\\NotePad", file);
    if (!Resolve(launch)) {
        Report("WAX129 Unable to Run " + Describe(launch) + "." + WhereToNameIt(launch));
    } else if (question.empty() ||
               TzMessageBox(QuestionWithLaunch(question, launch), MB_YESNO | MB_ICONQUESTION) == IDYES) {
        done = Start(launch).started;
        if (!done) Report("WAX129 Unable to Run " + Describe(launch) + "." + WhereToNameIt(launch));
    }
    if (trace) app->LogTiming("E", "WAS129 RunTextEditor", 25);
    return done;
}

std::optional<std::string> TzOpenableWebAddress(const std::string& address) { return OpenableAddress(address); }

bool CTzMFrameWnd::RunWebBrowser(const std::string& address) {
    CTzApp* app = TzGetApp();
    if (TzIsOpt(TZOPT_SUPPORT)) TzLog("WAS128 Start RunWebBrowser.", 1);
    if (!app || !app->GetNet()) return false;
    std::string target;
    if (RefuseAddress("WAX128", address, target)) return false;

    const bool direct = (ReadNetOpt() & kNetOptDirectBrowser) != 0;
    // Without the direct bit the desktop's default browser is offered first;
    // when the user declines it or it does not start, a configured browser
    // is offered with a question of its own. With none configured that
    // would be the desktop's opener again: it is not offered twice.
    if (!direct && OpenUrl(address)) return true;

    Launch launch = WebBrowserLaunch(target);
    if (!direct && launch.desktop) return false;
    if (!Resolve(launch)) return ConfiguredBrowserFailed(launch);
    if (!direct || IsActiveDocumentRemote()) {
        bool dontAskAgain = false;
        const bool yes = AskThroughPrompt(
            QuestionWithLaunch(std::string("WAS128 Run web browser to access remote HTML link?") + kTelephoneLine, launch),
            dontAskAgain);
        if (dontAskAgain) SetNetOpt(0, kNetOptDirectBrowser);
        if (!yes) return false;
    }
    const TzProcessResult started = Start(launch);
    if (started.started) return true;
    if (!FoundNoBrowser(launch, started)) return ConfiguredBrowserFailed(launch);
    SetNetOpt(kNetOptDirectBrowser, 0);
    return ReportNoBrowser("WAX128", address);
}

bool CTzMFrameWnd::OpenUrl(const std::string& address) {
    std::string target;
    if (RefuseAddress("WAX141", address, target)) return false;
    const Launch launch{{"xdg-open", target}, true};
    bool dontAskAgain = false;
    const bool yes = AskThroughPrompt(
        QuestionWithLaunch(std::string("WAS141 Run web browser to access remote HTML link?") + kTelephoneLine, launch),
        dontAskAgain);
    if (dontAskAgain) {
        CTzApp* app = TzGetApp();
        if (!app || !app->GetNet()) return false;
        SetNetOpt(0, kNetOptDirectBrowser);
    }
    if (!yes) return false;
    const TzProcessResult started = Start(launch);
    if (started.started) return true;
    if (FoundNoBrowser(WebBrowserLaunch(target), started)) return ReportNoBrowser("WAX141", address);
    // The result: why the opener did not start, else how it ended.
    const int rc = started.errorNumber != 0 ? started.errorNumber : started.exitCode;
    Report("WAX141 Unable to Run default Web browser for URL: '" + address + "', RC = " + std::to_string(rc));
    return false;
}
