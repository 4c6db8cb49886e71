#include "tz/gui/Document.h"

#include "tz/gui/RecentFiles.h"

#include <algorithm>
#include <cstdio>

#include "tz/gui/DocTemplate.h"
#include "tz/gui/Frame.h"
#include "tz/gui/View.h"
#include "tz/platform/Archive.h"
#include "tz/platform/File.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/PathMap.h"

TZ_IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

namespace {
// The file name without its folder.
std::string TitleOf(const std::string& path) {
    size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
    std::string native = tz::NativePath(path);
    if (native.empty()) return false;
    FILE* f = std::fopen(native.c_str(), "rb");
    if (!f) return false;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}
}  // namespace

CDocument::CDocument() = default;

CDocument::~CDocument() {
    for (CView* view : m_viewList) view->m_pDocument = nullptr;
    if (m_pDocTemplate) m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetPathName(const std::string& path, bool addToRecent) {
    m_strPathName = path;
    if (addToRecent)
        if (TzRecentFileList* recent = AfxGetRecentFileList()) recent->Add(path);
    SetTitle(TitleOf(path));
}

void CDocument::SetTitle(const std::string& title) {
    m_strTitle = title;
    for (CView* view : m_viewList) {
        CFrameWnd* frame = view->GetParentFrame();
        if (frame && (frame->GetStyle() & FWS_ADDTOTITLE)) frame->SetWindowText(title);
    }
}

void CDocument::AddView(CView* view) {
    if (std::find(m_viewList.begin(), m_viewList.end(), view) != m_viewList.end()) return;
    m_viewList.push_back(view);
    view->m_pDocument = this;
}

void CDocument::RemoveView(CView* view) {
    auto it = std::find(m_viewList.begin(), m_viewList.end(), view);
    if (it == m_viewList.end()) return;
    m_viewList.erase(it);
    view->m_pDocument = nullptr;
    if (m_viewList.empty() && m_bAutoDelete && !m_bClosing) OnCloseDocument();
}

void CDocument::UpdateAllViews(CView* sender, TzLParam hint, CObject* hintObject) {
    for (CView* view : std::vector<CView*>(m_viewList)) {
        if (view == sender) continue;
        view->OnUpdate(sender, hint, hintObject);
        // What the view shows is repainted whatever its OnUpdate did: a view
        // that does not pass the update on to its base is repainted too.
        view->Invalidate();
    }
}

bool CDocument::OnNewDocument() {
    DeleteContents();
    m_strPathName.clear();
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnOpenDocument(const std::string& path) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) return false;
    DeleteContents();
    try {
        TzMemoryStream stream(std::move(bytes));
        CArchive ar(stream, CArchive::load);
        Serialize(ar);
    } catch (const CArchiveException&) {
        DeleteContents();
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnSaveDocument(const std::string& path) {
    TzMemoryStream stream;
    {
        CArchive ar(stream, CArchive::store);
        Serialize(ar);
        ar.Flush();
    }
    std::string error;
    if (!tz::SaveFileAtomic(path, stream.Data(), &error)) {
        TzMessageBox("Unable to save " + path + ": " + error, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

bool CDocument::SaveModified() {
    if (!IsModified()) return true;
    std::string name = m_strTitle.empty() ? std::string("Untitled") : m_strTitle;
    switch (TzMessageBox("Save changes to " + name + "?", MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDCANCEL: return false;
    case IDYES: return !m_strPathName.empty() && OnSaveDocument(m_strPathName);
    default: return true;
    }
}

void CDocument::OnCloseDocument() {
    m_bClosing = true;
    std::vector<CFrameWnd*> frames;
    for (CView* view : m_viewList) {
        CFrameWnd* frame = view->GetParentFrame();
        if (frame && std::find(frames.begin(), frames.end(), frame) == frames.end()) frames.push_back(frame);
        view->m_pDocument = nullptr;
    }
    m_viewList.clear();
    for (CFrameWnd* frame : frames) frame->DestroyWindow();
    DeleteContents();
    if (m_bAutoDelete) delete this;
    else m_bClosing = false;
}

bool CDocument::OnCmdMsg(unsigned id, TzCmdCall call, CCmdUI* ui) { return OnOwnCmdMsg(id, call, ui); }
