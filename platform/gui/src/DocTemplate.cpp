#include "tz/gui/DocTemplate.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <cctype>

#include <QFileDialog>

#include "tz/gui/Document.h"
#include "tz/gui/Frame.h"
#include "tz/gui/Text.h"
#include "tz/gui/TypedText.h"
#include "tz/gui/View.h"
#include "tz/gui/Wnd.h"
#include "tz/platform/PathMap.h"
#include "tz/platform/WinApp.h"
#include "tz/platform/Text.h"

CDocTemplate::CDocTemplate(unsigned resourceId, std::string docString, const CRuntimeClass* docClass,
                           const CRuntimeClass* frameClass, const CRuntimeClass* viewClass)
    : m_nIDResource(resourceId),
      m_strDocStrings(std::move(docString)),
      m_pDocClass(docClass),
      m_pFrameClass(frameClass),
      m_pViewClass(viewClass) {}

// Documents still open at the end of the process stay as they are: the main
// frame closes them while the windows exist.
CDocTemplate::~CDocTemplate() {
    for (CDocument* doc : m_docList) doc->m_pDocTemplate = nullptr;
}

std::string CDocTemplate::GetDocString(DocStringIndex index) const {
    size_t start = 0;
    for (int i = 0; i < index; ++i) {
        start = m_strDocStrings.find('\n', start);
        if (start == std::string::npos) return {};
        ++start;
    }
    size_t end = m_strDocStrings.find('\n', start);
    return m_strDocStrings.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool CDocTemplate::MatchDocType(const std::string& path) const {
    std::string ext = GetDocString(filterExt);
    return !ext.empty() && path.size() > ext.size() && tz::EqualNoCase(path.substr(path.size() - ext.size()), ext);
}

void CDocTemplate::AddDocument(CDocument* doc) {
    if (std::find(m_docList.begin(), m_docList.end(), doc) != m_docList.end()) return;
    m_docList.push_back(doc);
    doc->m_pDocTemplate = this;
}

void CDocTemplate::RemoveDocument(CDocument* doc) {
    std::erase(m_docList, doc);
    if (doc->m_pDocTemplate == this) doc->m_pDocTemplate = nullptr;
}

CDocument* CDocTemplate::CreateNewDocument() {
    if (!m_pDocClass) return nullptr;
    CObject* object = m_pDocClass->CreateObject();
    auto* doc = dynamic_cast<CDocument*>(object);
    if (!doc) {
        delete object;
        return nullptr;
    }
    AddDocument(doc);
    return doc;
}

CMDIChildWnd* CDocTemplate::CreateNewFrame(CDocument* doc) {
    CMDIFrameWnd* main = AfxGetMainWnd();
    if (!main || !m_pFrameClass) return nullptr;
    CObject* object = m_pFrameClass->CreateObject();
    auto* frame = dynamic_cast<CMDIChildWnd*>(object);
    if (!frame) {
        delete object;
        return nullptr;
    }
    CCreateContext context{m_pViewClass, doc, this};
    if (!frame->LoadFrame(m_nIDResource, FWS_ADDTOTITLE, main, &context)) return nullptr;  // it deletes itself
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, bool makeVisible) {
    if (frame) frame->InitialUpdateFrame(doc, makeVisible);
}

CDocument* CDocTemplate::OpenDocumentFile(const std::string& path, bool makeVisible) {
    CDocument* doc = CreateNewDocument();
    if (!doc) return nullptr;
    bool autoDelete = doc->m_bAutoDelete;
    doc->m_bAutoDelete = false;  // a failed frame must not take the document with it
    CMDIChildWnd* frame = CreateNewFrame(doc);
    doc->m_bAutoDelete = autoDelete;
    if (!frame) {
        delete doc;
        return nullptr;
    }
    bool opened = path.empty() ? doc->OnNewDocument() : doc->OnOpenDocument(path);
    if (!opened) {
        frame->DestroyWindow();  // its view leaves and the document closes
        return nullptr;
    }
    if (path.empty()) {
        std::string name = GetDocString(docName);
        doc->SetTitle((name.empty() ? std::string("Untitled") : name) + std::to_string(++m_nUntitledCount));
    } else {
        doc->SetPathName(path);
    }
    InitialUpdateFrame(frame, doc, makeVisible);
    return doc;
}

void CDocTemplate::CloseAllDocuments() {
    while (!m_docList.empty()) {
        CDocument* doc = m_docList.back();
        bool autoDelete = doc->m_bAutoDelete;
        doc->OnCloseDocument();
        if (!autoDelete) RemoveDocument(doc);
    }
}

// ---------------------------------------------------------------------------
// CDocManager

CDocManager::~CDocManager() = default;

CDocTemplate* CDocManager::AddDocTemplate(std::unique_ptr<CDocTemplate> tmpl) {
    m_templates.push_back(std::move(tmpl));
    return m_templates.back().get();
}

std::unique_ptr<CDocTemplate> CDocManager::RemoveDocTemplate(CDocTemplate* tmpl) {
    auto it = std::find_if(m_templates.begin(), m_templates.end(), [tmpl](const auto& t) { return t.get() == tmpl; });
    if (it == m_templates.end()) return nullptr;
    std::unique_ptr<CDocTemplate> taken = std::move(*it);
    m_templates.erase(it);
    return taken;
}

bool CDocManager::DeleteDocTemplate(CDocTemplate* tmpl) {
    auto held = [tmpl](const auto& t) { return t.get() == tmpl; };
    if (!tmpl || std::none_of(m_templates.begin(), m_templates.end(), held)) return false;
    CloseViewsOf(*tmpl);
    tmpl->CloseAllDocuments();
    RemoveDocTemplate(tmpl);  // deleted here
    return true;
}

// A template may open views of its class on documents of other templates
// (a view beside the node view of a topic): those frames go with it.
void CDocManager::CloseViewsOf(const CDocTemplate& tmpl) {
    const CRuntimeClass* viewClass = tmpl.GetViewClass();
    if (!viewClass) return;
    std::vector<CFrameWnd*> frames;
    for (CDocument* doc : GetDocuments()) {
        for (CView* view : doc->GetViews()) {
            CFrameWnd* frame = view->GetParentFrame();
            if (frame && view->IsKindOf(viewClass) && std::find(frames.begin(), frames.end(), frame) == frames.end())
                frames.push_back(frame);
        }
    }
    // A frame's last view going closes its document.
    for (CFrameWnd* frame : frames) frame->DestroyWindow();
}

CDocTemplate* CDocManager::FindTemplate(const CRuntimeClass* docClass, const CRuntimeClass* viewClass) const {
    for (const auto& t : m_templates) {
        if (t->GetDocClass() == docClass && (!viewClass || t->GetViewClass() == viewClass)) return t.get();
    }
    return nullptr;
}

CDocTemplate* CDocManager::FindTemplateFor(const std::string& path) const {
    for (const auto& t : m_templates) {
        if (t->MatchDocType(path)) return t.get();
    }
    return nullptr;
}

std::vector<CDocument*> CDocManager::GetDocuments() const {
    std::vector<CDocument*> docs;
    for (const auto& t : m_templates) docs.insert(docs.end(), t->GetDocuments().begin(), t->GetDocuments().end());
    return docs;
}

CDocument* CDocManager::OpenDocumentFile(const std::string& path) {
    for (CDocument* doc : GetDocuments()) {
        if (!path.empty() && tz::EqualNoCase(doc->GetPathName(), path)) {
            if (!doc->GetViews().empty()) {
                if (CFrameWnd* frame = doc->GetViews().front()->GetParentFrame()) frame->ActivateFrame();
            }
            return doc;
        }
    }
    CDocTemplate* tmpl = FindTemplateFor(path);
    return tmpl ? tmpl->OpenDocumentFile(path) : nullptr;
}

std::vector<std::string> CDocManager::OpenFileKinds(std::string* patterns) const {
    std::vector<std::string> kinds;
    for (const auto& t : m_templates) {
        const std::string name = t->GetDocString(CDocTemplate::filterName);
        std::string ext = t->GetDocString(CDocTemplate::filterExt);
        if (name.empty() || ext.empty()) continue;
        // Files on this platform may carry their extension in any case.
        std::string lower = tz::Lowered(ext), upper = ext;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const size_t open = name.find(" (");
        std::string pattern = "*" + lower;
        if (upper != lower) pattern += " *" + upper;
        const std::string shown = (open == std::string::npos ? name : name.substr(0, open)) + " (" + pattern + ")";
        if (std::find(kinds.begin(), kinds.end(), shown) != kinds.end()) continue;
        kinds.push_back(shown);
        if (patterns) *patterns += (patterns->empty() ? "" : " ") + pattern;
    }
    return kinds;
}

std::string CDocManager::OpenFileFilter() const {
    std::string patterns;  // every template's, for the first filter
    std::vector<std::string> filters = OpenFileKinds(&patterns);
    if (filters.size() > 1) filters.insert(filters.begin(), "All Documents (" + patterns + ")");
    filters.push_back("All Files (*)");
    std::string joined;
    for (const std::string& f : filters) joined += (joined.empty() ? "" : ";;") + f;
    return joined;
}

bool CDocManager::OnFileOpen(const std::string& folder) {
    const std::string chosen = PromptFileToOpen(folder);
    return !chosen.empty() && OpenDocumentFile(chosen) != nullptr;
}

std::string CDocManager::PromptFileToOpen(const std::string& folder) const {
    CMDIFrameWnd* main = AfxGetMainWnd();
    QFileDialog dialog(main ? main->GetWidget() : nullptr, QStringLiteral("Open"), TzToQString(folder),
                       TzToQString(OpenFileFilter()));
    dialog.setObjectName(QStringLiteral("TzFileOpenDialog"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    // The documents keep their paths in the system's own form.
    return tz::DrivePath(TzFromQString(dialog.selectedFiles().front()));
}

namespace {
// The application object's default save-all asks the open documents.
[[maybe_unused]] const bool g_documentsSaveAllInstalled =
    (CWinApp::SetDocumentsSaveAll([] { return AfxGetDocManager()->SaveAllModified(); }), true);
}  // namespace

// Each document's places of typed text are asked first, then the document;
// the places of no document last.
bool CDocManager::SaveAllModified() {
    TzBeginTypedTextClose();
    for (CDocument* doc : GetDocuments()) {
        if (!TzSettleTypedText(doc, MB_YESNOCANCEL) || !doc->SaveModified()) return false;
    }
    return TzSettleTypedText(nullptr, MB_YESNOCANCEL);
}

void CDocManager::CloseAllDocuments() {
    for (const auto& t : m_templates) t->CloseAllDocuments();
}

// ---------------------------------------------------------------------------
// TzPluginTemplates

CDocTemplate* TzPluginTemplates::Add(std::unique_ptr<CDocTemplate> tmpl) {
    CDocManager* manager = AfxGetDocManager();
    if (!tmpl || !manager) return nullptr;
    CDocTemplate* added = manager->AddDocTemplate(std::move(tmpl));
    m_templates.push_back(added);
    return added;
}

CDocTemplate* TzPluginTemplates::Find(const CRuntimeClass* viewClass) const {
    for (CDocTemplate* tmpl : m_templates)
        if (tmpl->GetViewClass() == viewClass) return tmpl;
    return nullptr;
}

void TzPluginTemplates::RemoveAll() {
    if (m_templates.empty()) return;
    CDocManager* manager = AfxGetDocManager();
    for (CDocTemplate* tmpl : m_templates) manager->DeleteDocTemplate(tmpl);
    m_templates.clear();
    // The closed windows' objects and widgets are of the plug-in's classes.
    TzDeletePendingObjects();
    if (QCoreApplication::instance()) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

CDocManager* AfxGetDocManager() {
    static CDocManager manager;
    return &manager;
}
