#include "TzDBDoc.h"

#include <QFileDialog>
#include <QString>

#include "TzDBVDlg.h"
#include "TzDbmText.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/Frame.h"
#include "tz/gui/View.h"
#include "tz/kb/TzApp.h"
#include "tz/platform/MessageBox.h"

TZ_IMPLEMENT_DYNCREATE(CTzDBDoc, CTzBDoc)

TZ_BEGIN_MESSAGE_MAP(CTzDBDoc, CTzBDoc)
    TZ_ON_COMMAND(57603, OnFileSave)
    TZ_ON_UPDATE_COMMAND_UI(57603, OnUpdateFileSave)
    TZ_ON_COMMAND(32993, OnCmdNewRecord)
    TZ_ON_COMMAND(32977, OnCmdMarkRecord)
    TZ_ON_COMMAND(32996, OnCmdUnmarkRecord)
    TZ_ON_COMMAND(32978, OnCmdMarkAll)
    TZ_ON_COMMAND(32995, OnCmdUnmarkAll)
    TZ_ON_COMMAND(32976, OnCmdDeleteRecord)
    TZ_ON_COMMAND(33100, OnCmdSequence)
    TZ_ON_COMMAND(33102, OnCmdSortDB)
    TZ_ON_COMMAND(33000, OnCmdStatus)
    TZ_ON_COMMAND(33099, OnCmdOpenDictionary)
    TZ_ON_COMMAND(33104, OnCmdModifyField)
    TZ_ON_COMMAND(33002, OnCmdExport)
    TZ_ON_COMMAND(33003, OnCmdImport)
TZ_END_MESSAGE_MAP()

CTzDBDoc::CTzDBDoc(int mode) : CTzDBDocCore(mode == 0, TzGetApp()) {}

CTzDBDoc::~CTzDBDoc() = default;

bool CTzDBDoc::OnOpenDocument(const std::string& path) {
    SetOpenMode(0);
    if (!CTzBDoc::OnOpenDocument(path)) {
        const std::string text = "DFS104 '" + path + "' Failed to Open";
        TzMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        tz::dbm::LogTo(m_app, text, 2);
        return false;
    }
    // The document does not hold its own file open.
    CloseKeptFile();
    return OpenTables(path);
}

bool CTzDBDoc::SaveModified() { return QuerySaveTables(); }

bool CTzDBDoc::OnSaveDocument(const std::string&) { return Save(); }

void CTzDBDoc::OnFileSave() { Save(); }

void CTzDBDoc::OnUpdateFileSave(CCmdUI* ui) { ui->Enable(IsTableModified()); }

void CTzDBDoc::UpdateViews(void* sender, long hint, CDBRecHint& object) {
    UpdateAllViews(static_cast<CView*>(sender), static_cast<TzLParam>(hint), &object);
}

void CTzDBDoc::CloseDocument() {
    if (GetViews().empty()) return;
    if (CFrameWnd* frame = GetViews().front()->GetParentFrame()) frame->PostMessage(WM_CLOSE, 0, 0);
}

bool CTzDBDoc::OpenDictionaryView() {
    CDocTemplate* tmpl = GetDocTemplate();
    if (!tmpl) return false;
    CFrameWnd* frame = tmpl->CreateNewFrame(this);
    if (!frame) return false;
    tmpl->InitialUpdateFrame(frame, this, true);
    return true;
}

bool CTzDBDoc::ChooseRecordFile(bool forExport) {
    if (!m_app) return false;
    const QString start = QString::fromStdString(m_app->GetProfileString("DBF", "RecordFile", ""));
    const QString filter = QStringLiteral("Record files (*.csv);;All files (*)");
    const QString chosen = forExport ? QFileDialog::getSaveFileName(nullptr, QStringLiteral("Export Records"), start, filter)
                                     : QFileDialog::getOpenFileName(nullptr, QStringLiteral("Import Records"), start, filter);
    if (chosen.isEmpty()) return false;
    m_app->WriteProfileString("DBF", "RecordFile", chosen.toStdString());
    return true;
}

void CTzDBDoc::OnCmdExport() {
    if (ChooseRecordFile(true)) CallDll42("RecExport");
}

void CTzDBDoc::OnCmdImport() {
    if (ChooseRecordFile(false)) CallDll42("RecImport");
}

void CTzDBDoc::OnCmdModifyField() {
    CMDIFrameWnd* main = AfxGetMainWnd();
    CTzDBUFldDlg dialog(GetTable(), main ? main->GetWidget() : nullptr);
    if (dialog.exec() != QDialog::Accepted) return;
    ModifyField(dialog.FieldNumber(), dialog.CurrentValue(), dialog.NewValue());
}
