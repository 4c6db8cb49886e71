#include "tz/ui/nodeview/TzBDoc.h"

#include <cerrno>

#include "tz/core/TzUser.h"
#include "tz/gui/RichEditView.h"
#include "tz/kb/TzApp.h"
#include "tz/platform/Archive.h"
#include "tz/platform/File.h"
#include "tz/platform/MessageBox.h"

TZ_IMPLEMENT_DYNCREATE(CTzBDoc, CDocument)
TZ_IMPLEMENT_SERIAL(CRj2CntrItem, CObject, 0)
TZ_IMPLEMENT_SERIAL(CTzCCntrItem, CObject, 0)
TZ_IMPLEMENT_SERIAL(CTzNDocCntrItem, CObject, 0)

namespace {
// The byte range a save holds locked while it rewrites the file.
constexpr int64_t kSaveLockLength = 0xFFFFFFFF;

// The framework's report of a document that failed to open.
// Reads the kept file from its position on; never written through.
class TzKeptFileStream : public TzByteStream {
public:
    explicit TzKeptFileStream(TzFile& file) : m_file(file) {}
    size_t Read(void* buf, size_t n) override {
        size_t done = 0;
        while (done < n) {
            const int64_t got = m_file.Read(static_cast<char*>(buf) + done, n - done);
            if (got < 0) throw CArchiveException(CArchiveException::generic, m_file.ErrorText());
            if (got == 0) break;
            done += static_cast<size_t>(got);
        }
        return done;
    }
    void Write(const void*, size_t) override {
        throw CArchiveException(CArchiveException::readOnly, "the kept file is read through this stream only");
    }

private:
    TzFile& m_file;
};

void ReportLoadFailure(const std::string& path, const TzFile& file) {
    std::string text = "Failed to open document.\n" + path;
    if (!file.ErrorText().empty()) text += "\n" + file.ErrorText();
    TzMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}
}  // namespace

CTzBDoc::CTzBDoc() : m_pApp(TzGetApp()), m_pUser(m_pApp ? m_pApp->GetUser() : nullptr) {}

CTzBDoc::~CTzBDoc() { TzLog("DGS999 TzB Open Count " + std::to_string(m_nOpenCount) + ".", 20); }

int CTzBDoc::GetDocKind() { return m_nDocKind; }

int CTzBDoc::GetUserRights() { return m_pUser ? m_pUser->IsAuthor() : 0; }

bool CTzBDoc::IsFileReleased() { return m_bReleased; }

bool CTzBDoc::SetOpenMode(int mode) {
    m_nOpenMode = mode;
    return true;
}

std::unique_ptr<TzFile> CTzBDoc::OpenKeptFile(const std::string& path, bool forUpdate, bool create) {
    auto file = std::make_unique<TzFile>();
    m_bReleased = true;
    ++m_nOpenCount;
    bool opened = false;
    if (forUpdate) {
        const unsigned update = TzFile::modeReadWrite | TzFile::shareDenyWrite;
        opened = file->Open(path, update);
        // Only a missing file is created: an existing one keeps its text
        // until a save's rewrite replaces it.
        if (!opened && create && file->Error() == ENOENT) opened = file->Open(path, update | TzFile::modeCreate);
        if (opened) m_bReleased = false;
    }
    if (!opened) opened = file->Open(path, TzFile::modeRead);
    if (!opened) {
        ReportLoadFailure(path, *file);
        return nullptr;
    }
    file->Seek(0);
    return file;
}

void CTzBDoc::CloseKeptFile() {
    if (!m_pKeptFile) return;
    m_pKeptFile.reset();
    m_strKeptPath.clear();
    m_bReleased = true;
    m_bNewDoc = false;
}

CRichEditView* CTzBDoc::GetRichEditView() const {
    for (CView* view : GetViews()) {
        if (auto* edit = dynamic_cast<CRichEditView*>(view)) return edit;
    }
    return nullptr;
}

bool CTzBDoc::IsModified() const {
    if (CRichEditView* view = GetRichEditView()) return view->GetModify();
    return CDocument::IsModified();
}

void CTzBDoc::SetModifiedFlag(bool modified) {
    if (CRichEditView* view = GetRichEditView()) view->SetModify(modified);
    else CDocument::SetModifiedFlag(modified);
}

void CTzBDoc::Serialize(CArchive& ar) {
    CRichEditView* view = GetRichEditView();
    if (!view) return;
    if (ar.IsStoring()) {
        const std::string text = view->GetText();
        ar.Write(text.data(), text.size());
        return;
    }
    view->SetText(ReadToEnd(ar));
}

std::string CTzBDoc::ReadToEnd(CArchive& ar) {
    std::string text;
    if (m_pKeptFile && m_pLoading == &ar) {
        // Reading the kept file: the text runs to its end.
        const int64_t at = m_pKeptFile->Seek(0, TzFile::current);
        const int64_t size = m_pKeptFile->Size();
        if (at >= 0 && size > at) {
            text.resize(static_cast<size_t>(size - at));
            ar.Read(text.data(), text.size());
        }
        return text;
    }
    // Another archive (in memory): blocks, then the rest byte by byte.
    char block[4096];
    for (size_t size : {sizeof block, size_t(1)}) {
        try {
            for (;;) {
                ar.Read(block, size);
                text.append(block, size);
            }
        } catch (const CArchiveException& e) {
            if (e.m_cause != CArchiveException::endOfFile) throw;
        }
    }
    return text;
}

bool CTzBDoc::OnNewDocument() {
    CloseKeptFile();
    m_bNewDoc = true;
    if (CDocument::OnNewDocument()) return true;
    CloseKeptFile();
    return false;
}

bool CTzBDoc::OnOpenDocument(const std::string& path) {
    CloseKeptFile();
    m_bNewDoc = false;
    m_pKeptFile = OpenKeptFile(path, m_nOpenMode != 0, false);
    if (!m_pKeptFile) return false;
    m_strKeptPath = path;
    // The document reads through the kept file, as much as its Serialize
    // asks for.
    DeleteContents();
    bool read = true;
    try {
        TzKeptFileStream stream(*m_pKeptFile);
        CArchive ar(stream, CArchive::load);
        m_pLoading = &ar;
        Serialize(ar);
    } catch (const CArchiveException&) {
        read = false;
    }
    m_pLoading = nullptr;
    if (!read) {
        DeleteContents();
        CloseKeptFile();  // the read was aborted: the document no longer keeps the file
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

bool CTzBDoc::OnSaveDocument(const std::string& path) {
    m_nOpenMode = 1;
    if (!m_pKeptFile && m_bNewDoc) {
        m_pKeptFile = OpenKeptFile(path, true, true);
        if (m_pKeptFile) m_strKeptPath = path;
    }
    if (!m_pKeptFile || m_bReleased) return false;
    if (m_strKeptPath != path) return false;

    // The whole new text first: a failing serialisation leaves the file as it was.
    TzMemoryStream stream;
    try {
        CArchive ar(stream, CArchive::store);
        Serialize(ar);
        ar.Flush();
    } catch (const CArchiveException&) {
        return false;
    }
    if (!m_pKeptFile->LockRange(0, kSaveLockLength)) return false;
    const bool written = m_pKeptFile->Rewrite(stream.Data());
    m_pKeptFile->UnlockRange(0, kSaveLockLength);
    if (written) SetModifiedFlag(false);
    return written;
}

void CTzBDoc::OnCloseDocument() {
    CloseKeptFile();
    CDocument::OnCloseDocument();
}

void CTzCntrItemBytes::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteU32(static_cast<uint32_t>(m_bytes.size()));
        ar.Write(m_bytes.data(), m_bytes.size());
        return;
    }
    const uint32_t length = ar.ReadU32();
    if (length > ar.GetLimits().maxString) throw CArchiveException(CArchiveException::tooLarge, "container item too long");
    std::string bytes(length, '\0');
    ar.Read(bytes.data(), length);
    m_bytes = std::move(bytes);
}
