#include "tz/core/TzWords.h"

#include "tz/kb/TzTableSupport.h"
#include "tz/kb/TzApp.h"
#include "tz/core/TzBSelf.h"
#include "tz/core/TzComponent.h"
#include "tz/kb/TzLStr.h"
#include "tz/core/TzParm.h"
#include "tz/platform/Archive.h"
#include "tz/platform/File.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/PlainName.h"

TZ_IMPLEMENT_SERIAL(CTzWords, CTzEList, 1)

namespace {

constexpr const char* kDefaultFile = "Words.WL1";
constexpr const char* kDefaultBaseDate = "10/02/07 15:48";
constexpr const char* kFolder = "Prp\\";
constexpr uint32_t kOptionOne = 0x1;
constexpr uint32_t kStoredFlags = TZW_HAS_BASE_COUNT | TZW_HAS_BASE_DATE;

// The component's set-up: the argument is the file name.
bool SetUpWords(CTzWords& words, const std::string& fileName) { return words.LoadWords(fileName); }
void TearDownWords(CTzWords&) {}

// Calls f(word, special) for every word of the text.
template <class F>
void ForEachWord(const std::string& text, F f) {
    CTzLStr scanner(text);
    std::string word;
    int pos = 0, line = 0, column = 0;
    // An empty word before the end is one too long to return: the walk goes
    // on past it.
    while (pos < int(scanner.size())) {
        const bool special = scanner.GetNextWord(word, pos, line, column);
        if (!word.empty()) f(word, special);
    }
}

}  // namespace

using tztable::Format;

TZ_IMPLEMENT_COMPONENT_HOOKS(CTzWords, &SetUpWords, &TearDownWords)

CTzWords::CTzWords() : m_strFileName(kDefaultFile), m_strBaseDate(kDefaultBaseDate) {}

CTzWords::CTzWords(const std::string& fileName) : CTzWords() { LoadWords(fileName); }

CTzWords::~CTzWords() {
    if (!m_pApp || !m_pApp->IsU3Device()) SaveModified();
}

void CTzWords::Log(const std::string& text, int level) const {
    if (m_pApp) m_pApp->LogMsg(text, level);
}


std::string CTzWords::FilePath() const {
    if (!m_pApp) return {};
    return m_pApp->GetAppFolder() + kFolder + m_strFileName;
}

// ---------------------------------------------------------------- the file

void CTzWords::Serialize(CArchive& ar) {
    CTzEList::Serialize(ar);
    if (ar.IsStoring()) {
        m_nFlags |= kStoredFlags;
        ar.WriteU32(m_nFlags);
        ar.WriteU32(m_nBaseCount);
        ar.WriteString(m_strReserved);
        ar.WriteString(m_strBaseDate);
        return;
    }
    m_nFlags = ar.ReadU32();
    if (m_nFlags & TZW_HAS_BASE_COUNT) {
        m_nBaseCount = ar.ReadU32();
        m_strReserved = ar.ReadString();
    }
    if (m_nFlags & TZW_HAS_BASE_DATE) m_strBaseDate = ar.ReadString();
}

void CTzWords::ClearQuietly() {
    m_bQuiet = true;
    RemoveAll();
    m_bQuiet = false;
    m_bModified = false;
}

bool CTzWords::LoadWords(const std::string& fileName) {
    const auto lock = Lock();
    const std::string name = fileName.empty() ? std::string(kDefaultFile) : fileName;
    if (!tz::IsPlainName(name)) {
        if (CTzApp* app = TzGetApp()) app->LogMsg("KQE126 Word list name refused: '" + name + "'.", 2);
        return false;
    }
    m_pApp = TzGetApp();
    m_pTzBMgr = m_pApp ? dynamic_cast<CTzBSelf*>(m_pApp->GetComponent("TzBMgr")) : nullptr;
    ClearQuietly();
    m_strFileName = name;
    m_nFlags = 0;
    m_nBaseCount = 0;
    m_strReserved.clear();
    m_strBaseDate = kDefaultBaseDate;
    SetOptions(0, kOptionOne);

    const std::string path = FilePath();
    std::string bytes;
    if (path.empty() || !tztable::ReadWhole(path, bytes) || bytes.empty()) return true;
    std::string damage;
    if (!tztable::LoadArchive(std::move(bytes), [this](CArchive& ar) { Serialize(ar); }, &damage)) {
        ClearQuietly();
        m_nFlags = 0;
        m_nBaseCount = 0;
        m_strReserved.clear();
        m_strBaseDate = kDefaultBaseDate;
        Log("KQE126 " + path + " is damaged, no words loaded: " + damage + ".", 2);
    }
    return true;
}

bool CTzWords::SaveModified() {
    const auto lock = Lock();
    if (!IsModified()) return true;
    Log("KQS125 Start CTzWords SaveModified.", 3);
    const std::string path = FilePath();
    const bool saved =
        !path.empty() && tztable::StoreArchive(path, [this](CArchive& ar) { Serialize(ar); }, nullptr);
    if (saved) {
        Log(GetCount() == 0 ? std::string("KQS121 Dictionary is empty. ")
                            : Format("KQS121 Dictionary has %d entries. ", int(GetCount())),
            3);
        SetModified(false);
    }
    Log("KQS125 End CTzWords SaveModified.", 3);
    return saved;
}

void CTzWords::SetModified(bool modified) {
    const bool changedToModified = modified && !m_bModified;
    CTzEList::SetModified(modified);
    if (changedToModified && !m_bQuiet && m_pTzBMgr) m_pTzBMgr->SetFlagOnce(TZB_TABLES_CHANGED);
}

// ---------------------------------------------------------------- words

bool CTzWords::AddWords(const std::string& text) {
    const auto lock = Lock();
    bool added = false;
    ForEachWord(text, [this, &added](const std::string& word, bool special) {
        if (!special && AddKey(word, TZW_ORIGINAL)) added = true;
    });
    if (added) SetModified(true);
    return added;
}

bool CTzWords::CheckNodeWords(const std::string& text, const std::string& nodeName) {
    const auto lock = Lock();
    CTzParm* parm = m_pApp ? m_pApp->GetParm() : nullptr;
    if (!parm) return false;
    CTzWords* aux = nullptr;
    if (parm->TestSystemState(TZSYS_AUX_WORDS)) {
        aux = dynamic_cast<CTzWords*>(m_pApp->GetComponent("TzAuxWords"));
        if (!aux) return false;
    }
    int words = 0, special = 0, bad = 0;
    ForEachWord(text, [&](const std::string& word, bool isSpecial) {
        ++words;
        if (isSpecial) ++special;
        const bool known = Lookup(word) || (aux && aux->Lookup(word));
        if (!known) ++bad;
    });
    if (bad > 0)
        Log(Format("KQS123 Node '%-40s': %5d words, %4d Special, %3d Bad", nodeName.c_str(), words, special, bad),
            21);
    return bad == 0;
}

void CTzWords::ShowStatistics() {
    int original = 0, userAdded = 0;
    std::string had;
    {
        const auto lock = Lock();
        Position pos;
        for (size_t n = GetCount(); n > 0; --n) {
            const CTzItem* item = GetNext(pos);
            if (item->m_cFlag == TZW_ORIGINAL) ++original;
            if (item->m_cFlag == TZW_USER_ADDED) ++userAdded;
        }
        had = Format("KQS124 '%s' Dictionay had %d words at %s.\n", m_strFileName.c_str(), int(m_nBaseCount),
                     m_strBaseDate.c_str());
    }
    Log(had, 3);
    TzMessageBox(had + Format("KQS124 '%s' Dictionay has %d Original - %d User Added Words.", m_strFileName.c_str(),
                              original, userAdded),
                 MB_ICONINFORMATION);
}

bool CTzWords::MarkAllOriginal() {
    const auto lock = Lock();
    Position pos;
    for (size_t n = GetCount(); n > 0; --n) {
        CTzItem* item = GetNext(pos);
        if (item->m_cFlag == TZW_USER_ADDED) item->m_cFlag = TZW_ORIGINAL;
    }
    SetModified(true);
    m_nBaseCount = uint32_t(GetCount());
    if (m_pApp) m_pApp->GetDateTimeText(m_strBaseDate);
    return GetCount() > 0;
}

std::string CTzWords::GetSubjectName() const {
    const auto lock = Lock();
    return m_strSubject;
}

void CTzWords::SetSubjectName(const std::string& subject) {
    const auto lock = Lock();
    m_strSubject = subject;
}

int CTzWords::GetStatusText(std::string& text) {
    const auto lock = Lock();
    text = Format("KQS117 %s [%d] has %d entries.\n", m_strFileName.c_str(), int((m_nFlags >> 16) & 0xFF),
                  int(GetCount()));
    return 1;
}

int CTzWords::SetAuxWordsFile(const std::string& fileName) {
    const auto lock = Lock();
    if (!tz::IsPlainName(fileName)) {
        Log("KQE126 Word list name refused: '" + fileName + "'.", 2);
        return 0;
    }
    SaveModified();
    LoadWords(fileName);
    if (m_pApp && m_pApp->WriteProfileString("Files", "AUXWordsFile", fileName)) SetModified(true);
    return 1;
}
