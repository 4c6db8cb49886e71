// Documents: a path, a title, a modified flag and the views that show it.
// Opening and saving go through overridable hooks; the default ones read and
// write the document's Serialize form, and a save replaces the file whole
// (never a half-written file).
#pragma once

#include <string>
#include <vector>

#include "tz/gui/CmdTarget.h"

class CDocTemplate;
class CView;

class CDocument : public CCmdTarget {
    TZ_DECLARE_DYNAMIC(CDocument)

public:
    CDocument();
    ~CDocument() override;

    const std::string& GetPathName() const { return m_strPathName; }
    virtual void SetPathName(const std::string& path, bool addToRecent = true);
    const std::string& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(const std::string& title);
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

    bool IsModified() const { return m_bModified; }
    virtual void SetModifiedFlag(bool modified = true) { m_bModified = modified; }

    // Views in the order they were added.
    const std::vector<CView*>& GetViews() const { return m_viewList; }
    void AddView(CView* view);
    // The last view going closes the document (when auto-delete).
    void RemoveView(CView* view);
    // Tells every view but the sender of a change (CView::OnUpdate), and
    // repaints what each of them shows (CWnd::Invalidate).
    virtual void UpdateAllViews(CView* sender, TzLParam hint = 0, CObject* hintObject = nullptr);

    // Hooks. OnNewDocument and OnOpenDocument start with DeleteContents.
    virtual bool OnNewDocument();
    virtual bool OnOpenDocument(const std::string& path);
    // Writes the Serialize form to the path; the modified flag is cleared on
    // success. False, with a message box, when it cannot be written.
    virtual bool OnSaveDocument(const std::string& path);
    // Closes the frames of its views, leaves its template and deletes itself
    // when auto-delete.
    virtual void OnCloseDocument();
    // True when the document may close: unmodified, or the user chose to
    // save (and it saved) or not to save.
    virtual bool SaveModified();
    virtual void DeleteContents() {}

    bool OnCmdMsg(unsigned id, TzCmdCall call, CCmdUI* ui) override;

    bool m_bAutoDelete = true;

private:
    friend class CDocTemplate;
    CDocTemplate* m_pDocTemplate = nullptr;
    std::string m_strPathName;
    std::string m_strTitle;
    bool m_bModified = false;
    bool m_bClosing = false;
    std::vector<CView*> m_viewList;
};
