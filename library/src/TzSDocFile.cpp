// The topic document's files: opening by path or topic name, loading and
// storing the lines, new files and new topics.
#include <filesystem>
#include <optional>

#include "SDocSupport.h"
#include "TzWholeFile.h"
#include "tz/kb/TopicFormat.h"
#include "tz/kb/TzApp.h"
#include "tz/core/TzD.h"
#include "tz/kb/TzEntries.h"
#include "tz/core/TzF.h"
#include "tz/kb/TzPath.h"
#include "tz/core/TzMFrame.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/PlainName.h"
#include "tz/platform/Archive.h"
#include "tz/platform/File.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/PathMap.h"
#include "tz/platform/Text.h"

using tz::EqualNoCaseToNul;

namespace {

constexpr int64_t kWholeFile = INT64_C(4294967295);

}  // namespace


// ---------------------------------------------------------------- opening

bool CTzSDoc::OnOpenDocument(const std::string& path) { return OpenDocument(nullptr, path); }

bool CTzSDoc::OpenLocatedTopic(const TzTopicLocation& where) { return OpenDocument(&where, where.fullPath); }

bool CTzSDoc::OpenDocument(const TzTopicLocation* where, const std::string& path) {
    Timing("S", "TzSDoc::OnOpenDocument", 48, 0x20);
    if (TzIsOpt(TZOPT_TEST)) TzLog("DIS128 Start CTzSDoc OnOpenDocument.", 26);
    DeleteContents();
    SetNewFileState(false);
    if (where) TakeLocation(*where);
    bool opened = (where || CheckFileInTzB(path)) && ReloadFile();
    if (opened) {
        if (TestMode(SDOC_MODE_UPDATE_VIEW) && m_nodeDoc) m_nodeDoc->SetPathName(m_path, false);
        if (TestMode(SDOC_MODE_LOGGING)) TzLog("DIP128 File : '" + m_fileName + "'", 4);
        if (!TestMode(SDOC_MODE_QUIET)) TzLog("DIP128 Topic: '" + m_title + "'", 26);
        ScanFirstNode();
        if (m_nodeDoc) m_nodeDoc->CheckModifyAllowed();
    }
    Timing("E", "TzSDoc::OnOpenDocument", 48, 0x20);
    return opened;
}

bool CTzSDoc::OpenTopic(const std::string& name) {
    if (name.empty()) return false;
    CTzD* table = tz::sdoc::PathTable();
    // One resolution gives both the candidate and the identity of the file
    // that is then opened.
    const std::optional<TzTopicLocation> where =
        table && tz::IsPlainName(name) ? table->LocateTopic(name) : std::nullopt;
    std::string candidate = where ? where->fullPath : name;
    m_topicName = name;
    if (where && EqualNoCaseToNul(candidate, m_path)) return true;
    DeleteContents();
    m_path = candidate;
    if (!where || !OpenDocument(&*where, candidate)) {
        std::string text = "DAE129 File read failed for " + m_path + ".";
        TzLog(text, 2);
        if (CanShowMessages()) TzMessageBox(text, MB_ICONINFORMATION);
        return false;
    }
    TzLog("DIP129 File: " + m_path, 6);
    return true;
}

bool CTzSDoc::CheckFileInTzB(const std::string& path) {
    CTzD* table = tz::sdoc::PathTable();
    const std::optional<TzTopicLocation> where = table ? table->LocateTopic(path) : std::nullopt;
    if (!where) {
        m_messages = "DIX145 File is not in the knowledge base";
        return false;
    }
    TakeLocation(*where);
    return true;
}

void CTzSDoc::TakeLocation(const TzTopicLocation& where) {
    m_dirId = where.dirId;
    m_fileId = where.fileId;
    m_path = where.fullPath;
    SetTopicPath(m_path);
}

// ---------------------------------------------------------------- the file object

std::unique_ptr<TzFile> CTzSDoc::OpenFile(const std::string& path, bool forUpdate, bool create) {
    auto file = std::make_unique<TzFile>();
    SetState(0, SDOC_STATE_READ_ONLY);
    ++m_openCount;
    bool opened = false;
    if (forUpdate) {
        opened = file->Open(path, (create ? TzFile::modeCreate : TzFile::modeReadWrite) | TzFile::shareDenyWrite);
        if (opened) SetState(SDOC_STATE_READ_ONLY, 0);
    }
    if (!opened) opened = file->Open(path, TzFile::modeRead);
    if (!opened) {
        ReportFileException(path, false);
        return nullptr;
    }
    return file;
}

void CTzSDoc::CloseFile() {
    m_file.reset();
    m_filePath.clear();
    SetState(SDOC_STATE_FILE_OPEN, 0);
}

void CTzSDoc::ReportFileException(const std::string& path, bool saving) {
    AddMessage(std::string("DIS120 File ") + (saving ? "Save" : "Load") + " Exception for '" + path + "'\n");
}

// ---------------------------------------------------------------- load and store

void CTzSDoc::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        std::string bytes = m_lines.FileBytes();
        ar.Write(bytes.data(), bytes.size());
        return;
    }
    std::string bytes;
    try {
        for (;;) bytes.push_back(static_cast<char>(ar.ReadU8()));
    } catch (const CArchiveException& e) {
        if (e.m_cause != CArchiveException::endOfFile) throw;
    }
    m_lines.Load(bytes);
}

bool CTzSDoc::ReloadFile() { return LoadFile(m_path); }

bool CTzSDoc::LoadFile(const std::string& path) {
    if (TzIsOpt(TZOPT_TEST)) TzLog("DIS153 Start CTzSDoc::LoadFile.", 6);
    const bool trace = IsSupportTraceOn();
    if (trace && m_app) m_app->LogTiming("S", "LoadSDoc '" + path + "'", 31);
    CloseFile();
    bool loaded = false;
    m_file = OpenFile(path, TestState(SDOC_STATE_OPEN_UPDATE), false);
    if (m_file) {
        m_filePath = path;
        SetState(0, SDOC_STATE_FILE_OPEN);
        // Stamped before the read: a change while it runs shows at the next load.
        TzFileStamp stamp;
        const bool stamped = m_file->Stamp(stamp);
        tz::detail::TzFileBlock block;
        if (stamped && LinesMatchFile(stamp)) {
            SetModified(false);
            loaded = true;
        } else if (tz::detail::ReadOpenFile(*m_file, block, stamped ? stamp.size : -1)) {
            m_lines.Load(std::move(block.bytes), block.size);
            StampLines(stamped ? &stamp : nullptr);
            SetModified(false);
            loaded = true;
        } else {
            CloseFile();
            DeleteContents();
            ReportFileException(path, false);
        }
    }
    if (trace && m_app) m_app->LogTiming("E", "LoadSDoc", 31);
    return loaded;
}

bool CTzSDoc::StoreFile(const std::string& path) {
    if (IsRemote() || path.empty() || !m_file || !m_file->IsOpen() || TestState(SDOC_STATE_READ_ONLY) ||
        path != m_filePath)
        return false;
    const bool trace = IsSupportTraceOn();
    if (trace && m_app) m_app->LogTiming("S", "StoreSDoc", 31);
    // The whole file is locked while it is rewritten; the rewrite keeps the
    // old bytes in a journal until the new ones are safely on disk, so the
    // file is never left half-written, and it stays the same file, so the
    // share lock held since the file was locked stays in force.
    const bool rangeLocked = m_file->LockRange(0, kWholeFile);
    std::string bytes = rangeLocked ? m_lines.FileBytes() : std::string();
    bool stored = rangeLocked && m_file->Rewrite(bytes);
    if (stored) {
        TzFileStamp stamp;
        StampLines(m_file->Stamp(stamp) ? &stamp : nullptr, &bytes);
        SetModified(false);
    } else {
        StampLines(nullptr);  // the file may hold the old bytes or the new
        ReportFileException(path, true);
    }
    if (rangeLocked) m_file->UnlockRange(0, kWholeFile);
    if (trace && m_app) m_app->LogTiming("E", "StoreSDoc", 31);
    return stored;
}

bool CTzSDoc::LinesMatchFile(const TzFileStamp& now) {
    if (!m_linesStamped || m_linesStampVersion != m_lines.Version() || !now.SameAs(m_linesStamp)) return false;
    if (m_linesStamp.settled) return true;
    // Changed within the tick of the stamp: only the bytes tell. `now` was
    // taken before this read, so it stands for what the read finds.
    tz::detail::TzFileBlock block;
    if (!m_keepsStoredBytes || !tz::detail::ReadOpenFile(*m_file, block) ||
        std::string_view(block.bytes.get(), block.size) != m_storedBytes)
        return false;
    std::string bytes = std::move(m_storedBytes);
    StampLines(&now, &bytes);
    return true;
}

void CTzSDoc::StampLines(const TzFileStamp* stamp, std::string* stored) {
    m_linesStamped = stamp != nullptr;
    if (stamp) m_linesStamp = *stamp;
    m_linesStampVersion = m_lines.Version();
    m_keepsStoredBytes = stamp && !stamp->settled && stored;
    if (m_keepsStoredBytes) m_storedBytes = std::move(*stored);
    else std::string().swap(m_storedBytes);
}

const std::string& CTzSDoc::SavePath() const {
    const bool namesOpenFile = m_file && m_file->IsOpen() && tz::NativePath(m_path) == m_file->NativePath();
    return namesOpenFile ? m_filePath : m_path;
}

bool CTzSDoc::DeleteContents() {
    Timing("S", "TzSDoc::DeleteContents", 48, 0x400);
    if (IsModified()) TzLog("DIE121 Warning: DeleteContents for unsaved document.", 2);
    m_fileName.clear();
    m_lines.Clear();
    for (CTzNode* node : {m_firstNode.get(), m_cNode.get()}) {
        if (!node) continue;
        node->Reset();
        node->SetFlags(~0u, 0);
    }
    m_fileId = 0;
    m_dirId = 0;
    Timing("E", "TzSDoc::DeleteContents", 48, 0x400);
    return true;
}

// ---------------------------------------------------------------- new files

bool CTzSDoc::CreateNewFile(const std::string& path) {
    std::error_code error;
    if (std::filesystem::exists(tz::NativePath(path), error)) {
        AddMessage("DIS126 '" + path + "' already exist!");
        return false;
    }
    DeleteContents();
    CloseFile();
    m_file = OpenFile(path, true, true);
    if (!m_file || TestState(SDOC_STATE_READ_ONLY)) {
        CloseFile();
        TzLog("DIX140 '" + path + "' create failed!", 10);
        return false;
    }
    m_filePath = path;
    SetState(0, SDOC_STATE_FILE_OPEN);
    return true;
}

bool CTzSDoc::CreateTopic(CTzPath& path) {
    CTzD* table = tz::sdoc::PathTable();
    CTzF* files = tz::sdoc::FileTable();
    if (IsRemote() || IsModified() || !table || !files) return false;
    CTzPath found;
    if (table->FindDirOfPath(&found, path.m_subject) != 1 || !EqualNoCaseToNul(found.m_group, path.m_group) ||
        !EqualNoCaseToNul(found.m_base, path.m_base) || !EqualNoCaseToNul(found.m_drive, path.m_drive))
        return false;
    if (EqualNoCaseToNul(path.m_title, path.m_group)) path.BuildTzBPath();
    CTzF::Position pos{};
    if (files->FindByName(path.m_fileName, pos)) {
        if (CanShowMessages()) TzMessageBox("DIS156 " + path.m_fileName + " already exist!", MB_ICONEXCLAMATION);
        return false;
    }
    DeleteContents();
    if (!CreateNewFile(path.m_path)) return false;
    m_title = path.m_title;
    m_fileName = path.m_fileName;
    m_node = m_cNode.get();
    m_node->m_name = m_title;
    if (!LockThisFile()) return false;

    CTzFLE entry;
    entry.m_strName = m_fileName;
    entry.m_nFID = 0;
    entry.m_nDID = static_cast<uint16_t>(table->FindDirIndex(path.m_directory));
    entry.m_cFlag = entry.m_nDID != 0 ? '3' : '1';
    if (!files->FindFile(entry)) files->AddFile(entry);
    if (!m_lines.empty()) TzLog("DIS156 New Document create error", 2);
    CheckFileInTzB(path.m_path);

    bool created = false;
    if (InsertNode(m_title)) {
        m_node->SetCopyright();
        m_node->SetAuthor(m_title);
        if (SaveFile(true)) {
            created = true;
            TzLog("DIS156 New File  " + m_fileName + " created.", 3);
            AddLLE('4');
            TzLog("DIS156 New Topic " + m_node->GetNodeName() + " created.", 3);
        } else {
            UnLockThisFile();
        }
    } else {
        UnLockThisFile();
        TzLog("DIS124 New Document add TOC error", 2);
    }
    TzLog("DIP156 Dir  : " + m_directory, 4);
    TzLog("DIP156 File : " + m_fileName, 4);
    TzLog("DIP156 Topic: " + m_title, 26);
    ScanFirstNode();
    if (m_nodeDoc) m_nodeDoc->CheckModifyAllowed();
    SetStructureModified();
    return created;
}
