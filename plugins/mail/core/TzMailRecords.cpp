#include "TzMailRecords.h"

#include "tz/kb/TzApp.h"
#include "tz/platform/Archive.h"

TZ_IMPLEMENT_SERIAL(CTzMQE, CObject, 1)
TZ_IMPLEMENT_SERIAL(CTzPTE, CObject, 1)
TZ_IMPLEMENT_SERIAL(CTzMsgQueue, CObject, 1)
TZ_IMPLEMENT_DYNCREATE(CTzMail, CTzNetMsg)
TZ_IMPLEMENT_DYNCREATE(CTzMailList, CObject)

void CTzMQE::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << static_cast<uint16_t>(m_nLevel) << m_nKind << m_nDepth << m_strName;
    } else {
        uint16_t level = 0;
        ar >> level >> m_nKind >> m_nDepth >> m_strName;
        m_nLevel = static_cast<int16_t>(level);
    }
}

void CTzPTE::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << static_cast<uint16_t>(m_nValue) << m_nKind << m_strName;
    } else {
        uint16_t value = 0;
        ar >> value >> m_nKind >> m_strName;
        m_nValue = static_cast<int16_t>(value);
    }
}

namespace {

void LogDamagedQueue(const char* what) {
    if (CTzApp* app = TzGetApp())
        app->LogMsg(std::string("eMail folder queue not loaded: ") + what, 1);
}

std::string Trim(const std::string& s) {
    const char* blanks = " \t\r\n";
    size_t first = s.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    size_t last = s.find_last_not_of(blanks);
    return s.substr(first, last - first + 1);
}

}  // namespace

void CTzMsgQueue::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << static_cast<uint32_t>(m_list.size());
        for (auto& entry : m_list) entry->Serialize(ar);
        return;
    }
    m_list.clear();
    try {
        uint32_t count = ar.ReadU32();
        if (count > ar.GetLimits().maxCount) {
            LogDamagedQueue("too many entries");
            return;
        }
        std::vector<std::unique_ptr<CTzMQE>> loaded;
        for (uint32_t i = 0; i < count; ++i) {
            auto entry = std::make_unique<CTzMQE>();
            entry->Serialize(ar);
            loaded.push_back(std::move(entry));
        }
        m_list = std::move(loaded);
    } catch (const CArchiveException& e) {
        LogDamagedQueue(e.what());
    }
}

bool CTzMsgQueue::AddFolder(const CTzMQE& entry) {
    std::string name = Trim(entry.m_strName);
    if (name.empty()) return false;
    m_list.push_back(std::make_unique<CTzMQE>(entry.m_nLevel, entry.m_nKind, entry.m_nDepth, name));
    m_bModified = true;
    return true;
}

void CTzMsgQueue::AddSampleFolders() {
    static const CTzMQE samples[] = {
        {1, MQE_FOLDER, 0, "In"},           {1, MQE_FOLDER, 0, "Out"},
        {1, MQE_FOLDER, 0, "Trash"},        {1, MQE_FOLDER_TREE, 0, "Companies"},
        {2, MQE_FOLDER_TREE, 1, "Vendor A"}, {3, MQE_FOLDER, 2, "Storage"},
        {3, MQE_FOLDER, 2, "Processor"},    {2, MQE_FOLDER_TREE, 1, "Vendor B"},
        {3, MQE_FOLDER, 2, "Cars"},         {3, MQE_FOLDER, 2, "Trucks"},
    };
    for (const CTzMQE& s : samples) AddFolder(s);
}

CTzMail::CTzMail(const CTzNetMsg& msg) {
    m_nType = msg.m_nType;
    m_strText = msg.m_strText;
    m_strPeer = msg.m_strPeer;
    m_List1 = msg.m_List1;
    m_List2 = msg.m_List2;
}

void CTzMailList::AddMail(const CTzNetMsg& msg) {
    m_list.push_back(std::make_unique<CTzMail>(msg));
    m_bModified = true;
}

void CTzMailList::AddSampleMails() {
    struct Sample { const char* sender; const char* when; const char* subject; const char* text; };
    static const Sample samples[] = {
        {"Second User", "06/24/02 09:15:12", "Test eMail One", "This is a very short message [1]."},
        {"Second User", "06/24/02 10:43:19", "Test eMail Two", "This is a very short message [2]."},
        {"Third User", "06/24/02 17:23:45", "Test eMail Three", "This is a very short message [3]."},
    };
    for (const Sample& s : samples) {
        CTzNetMsg msg;
        msg.m_nType = 0;
        msg.m_strText = s.text;
        msg.m_List1 = {"First User", s.sender, s.when, s.subject};
        AddMail(msg);
    }
}
