// Node view clipboard commands for whole nodes: Copy Node, Paste Node and
// Remove Node. A node's source travels on the clipboard in the node format
// (CF_DSPTEXT); while a cut node waits there the table manager "TzBMgr"
// holds its name as work name and its busy mark is set.
#include <QApplication>

#include <string>
#include <vector>

#include "tz/core/TzBSelf.h"
#include "tz/gui/Desktop.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/nodeview/TzNView.h"
#include "tz/ui/dialogs/models/TzNodeSource.h"

namespace tzclip {
constexpr const char* kNodeFormat = "CF_DSPTEXT";
}  // namespace tzclip

void CTzNView::OnCopyNode() {
    LogMsg("VBS248 Start CTzNView OnCopyNode.", 41);
    CTzSDoc* sdoc = GetSDoc();
    std::string text, source;
    if (!sdoc || !sdoc->CopyNode(m_strNodeName, text, source)) {
        LogMsg("VBS248 CopyNode failed.", 41);
        return;
    }
    CopyTextToClipBoard(source.c_str(), CF_DSPTEXT);
    LogMsg("VBS248 CopyNodeToClipBoard.", 41);
}

void CTzNView::OnPasteNode() {
    m_strCaption = "Paste Node";
    CTzSDoc* sdoc = GetSDoc();
    if (!sdoc) return;
    std::string text;
    // A clipboard without node data has been reported by the read.
    if (!CopyTextFromClipBoard(text, CF_DSPTEXT)) return;
    const std::vector<std::string> names = tz::dlg::NodeSourceNames(text);
    if (names.empty()) {
        QApplication::beep();
        m_strMsg = "VBE139 The Clipboard holds no complete Node to paste.";
        LogMsg(m_strMsg, 10);
        TzMessageBox(m_strMsg, MB_OK, m_strCaption);
        return;
    }
    // The node and every node inside it must be new to the topic.
    for (const std::string& name : names) {
        if (sdoc->LocateNode(name) == 0) continue;
        QApplication::beep();
        m_strMsg = "VBS139 Item '" + name + "' Already exists.";
        TzMessageBox(m_strMsg, MB_OK, m_strCaption);
        RepositionOnNode(m_strNodeName);
        return;
    }
    RepositionOnNode(m_strNodeName);
    if (!sdoc->PasteNode(m_strNodeName, text)) QApplication::beep();
}

void CTzNView::OnRemoveNode() {
    CTzSDoc* sdoc = GetSDoc();
    if (!sdoc) return;
    if (sdoc->ReleaseTzB()) {
        CopyTextToClipBoard("", CF_DSPTEXT);
        return;
    }
    // Without a table manager no cut node can be waiting.
    if (!m_pBMgr || !m_pBMgr->IsBusy()) return;
    std::string name;
    m_pBMgr->GetName(name);
    if (TzMessageBox("VBA148 Destroy Node '" + name + "' just Cut?", MB_OKCANCEL, "CutNode") != IDOK) return;
    sdoc->EndTzBWork();
    CopyTextToClipBoard("", CF_DSPTEXT);
}

bool CTzNView::CanPasteNode() {
    CTzSDoc* sdoc = GetSDoc();
    if (!sdoc || sdoc->IsReadOnly() || !m_pBMgr) return false;
    if (TzGetClipboardData(tzclip::kNodeFormat)) return m_pBMgr->IsBusy() != 0;
    if (m_pBMgr->IsBusy()) {
        m_pBMgr->ClearBusy();
        m_pBMgr->SetName({});
    }
    return false;
}
