// The mail centre window: a folder tree on the left, the list of mails at the
// top right and the selected mail's text below it, all on one document that
// holds the sample mails. Nothing is sent, received or stored.
#pragma once

#include <memory>
#include <string>

#include "TzMailRecords.h"
#include "tz/gui/Document.h"
#include "tz/gui/Frame.h"
#include "tz/gui/RichEditView.h"
#include "tz/ui/nodeview/TzBDoc.h"
#include "tz/ui/lists/TzListViewEx.h"

class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;

inline constexpr unsigned kTzMailTemplateId = 150;
// Update hints: a mail was selected (its number in the low 16 bits), a folder
// was selected.
inline constexpr TzLParam kTzMailSelectedHint = 0x10000;
inline constexpr TzLParam kTzFolderSelectedHint = 0x100000;

// The rich-edit item of the mail document: the base rich-edit container item,
// with nothing of its own.
class CTzECCntrItem : public CTzCntrItemBytes {
    TZ_DECLARE_DYNCREATE(CTzECCntrItem)
};

class CTzECMDoc : public CDocument {
    TZ_DECLARE_DYNCREATE(CTzECMDoc)

public:
    // Nothing is read or written: a saved mail file is empty.
    void Serialize(CArchive&) override {}
    // The framework's open, then the sample mails with mail 1 selected.
    bool OnOpenDocument(const std::string& path) override;

    void SetFolderText(const std::string& text) { m_strFolder = text; }
    const std::string& GetFolderText() const { return m_strFolder; }
    CTzMailList& GetMailList() { return m_mails; }

    // A different number becomes the selected mail (counted from 1) and
    // every view is told with the hint (number & 0xFFFF) + 0x10000; the
    // selected number again does nothing.
    void SelectMail(int number);
    int GetSelectedMail() const { return m_nSelected; }
    int GetMailCount() const { return static_cast<int>(m_mails.GetCount()); }
    // The selected mail; null when none is selected.
    CTzMail* GetCurrentMail() const;
    // The document's rich-edit items are mail items.
    std::unique_ptr<CTzECCntrItem> CreateClientItem() const { return std::make_unique<CTzECCntrItem>(); }

private:
    std::string m_strFolder;
    CTzMailList m_mails;
    int m_nSelected = 0;
};

// The child frame: the folder tree (150 pixels wide) beside a splitter of the
// mail list (100 pixels high) over the mail text. Its title is set by the
// view that has the focus, never the document's name.
class CTzECCFrm : public CMDIChildWnd {
    TZ_DECLARE_DYNCREATE(CTzECCFrm)

public:
    QSplitter* GetOuterSplitter() const { return m_outer; }
    QSplitter* GetInnerSplitter() const { return m_inner; }

protected:
    bool PreCreateWindow(CREATESTRUCT& cs) override;
    bool OnCreateClient(const CCreateContext& context) override;

private:
    QSplitter* m_outer = nullptr;
    QSplitter* m_inner = nullptr;
};

// Tree images: closed folder, closed folder selected, open folder, open
// folder selected, list, list selected.
enum TzMailTreeImage { kImgClosed, kImgClosedSel, kImgOpen, kImgOpenSel, kImgList, kImgListSel };

// The folder tree, built from the view's own sample folder queue one level
// at a time: top folders and their sub-folders at first; expanding a folder
// rebuilds its children with their own sub-folders, so every child with
// sub-folders shows an expand button. Each item keeps its queue position.
class CTzECTView : public CView {
    TZ_DECLARE_DYNCREATE(CTzECTView)

public:
    CTzECTView();
    void OnInitialUpdate() override;

    QTreeWidget* GetTreeCtrl() const;
    const CTzMsgQueue& GetQueue() const { return m_queue; }
    // The item's queue position and its current image.
    static int QueuePos(const QTreeWidgetItem* item);
    static int Image(const QTreeWidgetItem* item);

    void OnItemExpanding(QTreeWidgetItem* item, bool expanding);
    void OnSelChanged(QTreeWidgetItem* item);

protected:
    QWidget* CreateViewWidget(QWidget* parent) override;

private:
    QTreeWidgetItem* AddSorted(QTreeWidgetItem* parent, int pos, int image);

    CTzMsgQueue m_queue;
};

// The list of mails: one row per mail with its number, type, sender, date
// and time and subject; clicking a row selects its mail.
class CTzECMView : public CListViewEx {
    TZ_DECLARE_DYNCREATE(CTzECMView)

public:
    void OnInitialUpdate() override;
    // The list does not follow later document changes.
    void OnUpdate(CView*, TzLParam, CObject*) override {}
    void SelectRow(int row) override;
    void OnLButtonDown(unsigned flags, TzPoint point) override;
};

// The selected mail's text.
class CTzECDView : public CRichEditView {
    TZ_DECLARE_DYNCREATE(CTzECDView)

public:
    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, TzLParam hint, CObject* hintObject) override;
    void ShowCurrentMail();
};
