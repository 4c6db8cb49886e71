// The BibTeX import into the open reference document.
#include "TzImport.h"

#include <QFile>
#include <QFileDialog>

#include <algorithm>
#include <fstream>

#include "tz/gui/Desktop.h"
#include "tz/gui/Frame.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzRList.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/PathMap.h"

TZ_IMPLEMENT_DYNCREATE(CTzImport, CObject)

namespace {

// The hint that tells the views the keyword tree changed.
constexpr int kKWTreeHintKind = 0x10;
// Lines of the import's report that its closing box shows.
constexpr size_t kReportLinesShown = 40;

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r\n\f\v");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n\f\v") - b + 1);
}

std::optional<std::string> ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    const std::streamoff size = in.tellg();
    if (size < 0) return std::nullopt;
    std::string bytes(size_t(size), '\0');
    in.seekg(0);
    if (!in.read(bytes.data(), size)) return std::nullopt;
    return bytes;
}

}  // namespace

CTzImport::CTzImport() : m_pApp(TzGetApp()) {
    // All options off but RemoveCRLF until the import reads them.
    m_options = tzbib::ImportOptions{false, false, true, false, false, false, false, false, false, {}};
}

tzbib::ImportOptions CTzImport::ReadOptions(CTzApp& app) {
    auto on = [&](const char* key, const char* def) { return app.GetProfileString("Import", key, def) == "TRUE"; };
    tzbib::ImportOptions options;
    options.normalize = on("Normalize", "TRUE");
    options.removeMarkUp = on("RemoveMarkUp", "FALSE");
    options.removeCRLF = on("RemoveCRLF", "TRUE");
    options.convertComma = on("ConvertComma", "TRUE");
    options.convertAnd = on("ConvertAnd", "TRUE");
    options.addDKWIfNone = on("AddDKWIfNone", "TRUE");
    options.addDKWToAll = on("AddDKWToAll", "FALSE");
    options.allToTree = on("AllToTree", "TRUE");
    options.dkwToTree = on("DKWToTree", "FALSE");
    options.defaultKW = app.GetProfileString("Import", "DefaultKW", "Need to review");
    return options;
}

int CTzImport::ImportReferences(CTzRefDoc* doc) {
    m_pDoc = doc;
    if (!doc || !m_pApp) return 0;
    if (m_pApp->GetProfileString("Import", "ShowOnImport", "TRUE") == "TRUE" && m_pApp->CallAdminDll("RefImport") != 1)
        return 0;
    const std::optional<std::string> path = ChooseFile();
    if (!path) return 0;
    return ImportFile(doc, *path);
}

std::optional<std::string> CTzImport::ChooseFile() {
    const QString initial = QFile::decodeName(tz::NativePath(m_pApp->GetTzBaseDir() + "Ref.bib").c_str());
    CMDIFrameWnd* main = AfxGetMainWnd();
    QFileDialog dlg(main ? main->GetWidget() : nullptr, "Reference Import File Name", initial,
                    "Bibtex files (*.bib);;Text files (*.txt);;All files (*)");
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.selectFile(initial);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
    return QFile::encodeName(dlg.selectedFiles().front()).toStdString();
}

int CTzImport::ImportFile(CTzRefDoc* doc, const std::string& path) {
    m_pDoc = doc;
    if (!m_pDoc || !m_pApp) return 0;
    const std::string fileName = FileNameOf(path);
    const std::optional<std::string> bytes = ReadWhole(path);
    if (!bytes) {
        Show("DBS121 Unable to open " + fileName + ".", MB_ICONINFORMATION, 3);
        return 0;
    }
    m_options = ReadOptions(*m_pApp);
    const tzbib::Limits limits;
    const tzbib::Result result = tzbib::Parse(*bytes, limits);
    if (result.fileTooLarge) {
        Show("DBE126 " + fileName + " is larger than " + std::to_string(limits.fileBytes) +
                 " bytes; nothing was imported.",
             MB_ICONEXCLAMATION, 2);
        return 0;
    }
    if (!result.anyEntry) return 0;
    int count = 0;
    {
        CWaitCursor wait;
        m_report.clear();
        m_bAsked = false;
        m_nRecordLength = 0;
        count = StoreEntries(result);
    }
    Finish(count, fileName);
    return 1;
}

int CTzImport::StoreEntries(const tzbib::Result& result) {
    int count = 0;
    size_t p = 0;
    for (const tzbib::Entry& entry : result.entries) {
        // The problems of the lines before this entry come first, in order.
        for (; p < result.problems.size() && result.problems[p].line < entry.line; ++p) {
            Report(result.problems[p]);
            if (!result.problems[p].stored && !AcceptBrokenEntry(result.problems[p])) return count;
        }
        for (; p < result.problems.size() && result.problems[p].line == entry.line && result.problems[p].stored; ++p)
            Report(result.problems[p]);
        bool stop = false;
        count += StoreEntry(entry, stop);
        if (stop) return count;
    }
    for (; p < result.problems.size(); ++p) {
        Report(result.problems[p]);
        if (!result.problems[p].stored && !AcceptBrokenEntry(result.problems[p])) break;
    }
    return count;
}

bool CTzImport::AcceptBrokenEntry(const tzbib::Problem& problem, const std::string& text) {
    if (m_bAsked) return true;
    m_bAsked = true;
    m_pApp->LogMsg(text, 2);
    return TzMessageBox(text + "\n" + tzbib::FormatProblem(problem), MB_OKCANCEL | MB_ICONEXCLAMATION) != IDCANCEL;
}

int CTzImport::StoreEntry(const tzbib::Entry& entry, bool& stop) {
    tzbib::RefTexts texts;
    std::vector<std::string> changes;
    const bool knownType = tzbib::FillTexts(entry, m_options, texts, &changes);
    // A field the entry does not give keeps the new reference's default:
    // the language English.
    if (texts[tzbib::kLanguageText].empty()) texts[tzbib::kLanguageText] = "English";
    std::string& keywords = texts[tzbib::kKeywordsText];
    const std::string own = keywords;
    keywords = tzbib::WithDefaultKeyword(keywords, m_options);
    if (keywords != own) changes.push_back("default keyword " + m_options.defaultKW + " added");
    if (m_nRecordLength == 0) m_nRecordLength = RecordLength();
    const size_t length = m_nRecordLength;
    std::vector<std::string> dropped;
    if (!tzbib::FitByDroppingKept(texts, length, dropped)) {
        const tzbib::Problem problem{entry.line, entry.key,
                                     "too large for the record length " + std::to_string(length) + " (" +
                                         std::to_string(tzbib::EncodedSize(texts) + 13) + " bytes)",
                                     false};
        Report(problem);
        stop = !AcceptBrokenEntry(problem, "DBE128 Reference too large for the record length.");
        return 0;
    }
    if (!dropped.empty()) {
        std::string names;
        for (const std::string& name : dropped) names += (names.empty() ? "" : ", ") + name;
        changes.push_back("fields dropped to fit the record length " + std::to_string(length) + ": " + names);
    }
    const int refNo = ChooseRecord();
    m_pCurRef = refNo ? m_pDoc->GoToRef(refNo) : nullptr;
    if (!m_pCurRef) {
        stop = true;
        return 0;
    }
    m_pCurRef->refNo = refNo;
    m_pCurRef->texts = texts;
    if (!knownType) {
        m_pApp->LogMsg("DBE124 " + entry.type + " type not found for RefNo " + std::to_string(refNo), 2);
    }
    FileInTree(texts[tzbib::kKeywordsText], refNo);
    if (!m_pDoc->ReplaceRef(refNo)) {
        stop = true;  // the document has told why
        return 0;
    }
    if (!changes.empty()) {
        std::string what;
        for (const std::string& change : changes) what += (what.empty() ? "" : "; ") + change;
        Report({entry.line, entry.key, "changed: " + what, true});
    }
    return 1;
}

int CTzImport::ChooseRecord() {
    const int last = m_pDoc->GetLastRefNo();
    if (m_pDoc->GetFirstRefNo() == last) {
        RefRecord* lone = m_pDoc->GoToRef(m_pDoc->GetCurRefNo());
        if (lone && lone->texts[tzbib::kTypeText].empty()) return m_pDoc->GetCurRefNo();
    }
    m_pDoc->AppendRef();
    if (m_pDoc->GetLastRefNo() == last) {
        Show("DBE127 The reference could not be added (the reference form did not let the document move); the "
             "import stops.",
             MB_ICONEXCLAMATION, 2);
        return 0;
    }
    return m_pDoc->GetCurRefNo();
}

void CTzImport::FileInTree(const std::string& keywords, int refNo) {
    CTzRList* tree = m_pDoc->GetKWTree();
    if (!tree) return;
    if (m_options.dkwToTree) {
        tree->AddNameGetId(m_options.defaultKW, uint32_t(refNo));
        m_pDoc->SetKWTreeModified();
    } else if (m_options.allToTree) {
        FileKeywords(keywords, refNo);
    }
}

int CTzImport::FileKeywords(const std::string& keywords, int refNo) {
    CTzRList* tree = m_pDoc ? m_pDoc->GetKWTree() : nullptr;
    if (refNo == 0 || !tree) return 0;
    bool any = false;
    size_t start = 0;
    for (;;) {
        const size_t end = keywords.find(';', start);
        const std::string item = Trim(keywords.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (!item.empty()) {
            tree->AddNameGetId(item, uint32_t(refNo));
            any = true;
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    if (any) m_pDoc->SetKWTreeModified();
    return any ? 1 : 0;
}

void CTzImport::Report(const tzbib::Problem& problem) {
    m_report.push_back(tzbib::FormatProblem(problem));
    // The import's report: shown to the user at its end and always kept in
    // the log, but not an error event of the program.
    m_pApp->LogMsg("DBE125 " + m_report.back(), 0);
}

size_t CTzImport::RecordLength() {
    // The document tells its record length as the bytes of a record read.
    std::vector<char> buffer(size_t(1) << 14);
    const int64_t read = m_pDoc->ReadRecord(uint32_t(m_pDoc->GetCurRefNo() - m_pDoc->GetFirstRefNo()), buffer.data());
    return read > 0 ? size_t(read) : 0;
}

void CTzImport::Finish(int count, const std::string& fileName) {
    m_pDoc->BuildIndexes(0);
    if (m_pDoc->IsKWTreeModified()) {
        m_pDoc->SaveKeywordTree();
        m_pDoc->UpdateRecordViews(nullptr, 0, kKWTreeHintKind);
    }
    const std::string text =
        "DBS121 Import has added " + std::to_string(count) + " references from " + fileName + ".";
    m_pApp->LogMsg(text, 3);
    // The box shows the report's first lines; the log holds every one.
    std::string shown = text;
    const size_t lines = std::min(m_report.size(), kReportLinesShown);
    for (size_t i = 0; i < lines; ++i) shown += "\n" + m_report[i];
    if (lines < m_report.size())
        shown += "\n... and " + std::to_string(m_report.size() - lines) + " more lines in the log (DBE125).";
    Show(shown, MB_ICONINFORMATION, -1);
    m_strMessage = text;
}

void CTzImport::Show(const std::string& text, unsigned style, int level) {
    m_strMessage = text;
    if (level >= 0) m_pApp->LogMsg(text, level);
    TzMessageBox(text, style);
}
