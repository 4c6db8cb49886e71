#include "TzKWTreeFile.h"

#include <algorithm>
#include <cerrno>
#include <unordered_set>

#include "tz/kb/TzEList.h"
#include "tz/platform/Archive.h"

bool CTzKWTreeFile::Open(const std::string& path) {
    if (m_file.IsOpen()) return true;
    m_error.clear();
    if (path.empty()) {
        m_error = "no keyword-tree file name";
        return false;
    }
    constexpr unsigned kShared = TzFile::shareDenyWrite;
    if (m_file.Open(path, TzFile::modeReadWrite | kShared)) return true;
    // Created only when missing: an existing file is never emptied here.
    if (m_file.Error() == ENOENT && m_file.Open(path, TzFile::modeCreate | kShared)) return true;
    m_error = m_file.ErrorText();
    m_file.Close();
    return false;
}

CTzKWTreeFile::Load CTzKWTreeFile::LoadTree(CTzRList& tree) {
    m_error.clear();
    if (!m_file.IsOpen()) {
        m_error = "the keyword-tree file is not open";
        return Load::failed;
    }
    std::string bytes;
    if (!m_file.ReadAll(bytes)) {
        m_error = m_file.ErrorText();
        return Load::failed;
    }
    if (bytes.empty()) return Load::empty;
    try {
        Decode(bytes, tree);
        m_error = CheckTree(tree);
        if (m_error.empty()) return Load::loaded;
    } catch (const CArchiveException& e) {
        m_error = e.what();
    }
    CTzRList fresh(tree.GetType());
    std::string none = Encode(fresh);
    Decode(none, tree);
    return Load::damaged;
}

std::string CTzKWTreeFile::CheckTree(const CTzRList& tree) {
    std::unordered_set<uint32_t> ids;
    uint32_t largest = 0;
    for (std::size_t i = 0; i < tree.GetCount(); ++i) {
        const CTzRLE& entry = *tree.GetAt(i);
        const std::string name = "entry \"" + entry.GetName() + "\"";
        if (i > 0 && TzKeyCompare(tree.GetAt(i - 1)->GetName(), entry.GetName()) == 0)
            return "two entries named \"" + entry.GetName() + "\"";
        if (entry.GetId() == 0) return name + " has the identifier 0";
        if (!ids.insert(entry.GetId()).second)
            return "two entries have the identifier " + std::to_string(entry.GetId());
        largest = std::max(largest, entry.GetId());
        const CTzRNum& numbers = entry.GetNumbers();
        for (std::size_t n = 0; n < numbers.GetCount(); ++n) {
            if (numbers.GetAt(n) == 0) return name + " holds the number 0";
            if (n > 0 && numbers.GetAt(n) == numbers.GetAt(n - 1))
                return name + " holds the number " + std::to_string(numbers.GetAt(n)) + " twice";
        }
    }
    if (tree.GetNextId() <= largest)
        return "the next identifier " + std::to_string(tree.GetNextId()) + " is not above the identifier " +
               std::to_string(largest) + " in use";
    return {};
}

bool CTzKWTreeFile::SaveTree(const CTzRList& tree) {
    m_error.clear();
    if (!m_file.IsOpen()) {
        m_error = "the keyword-tree file is not open";
        return false;
    }
    if (m_file.Rewrite(Encode(tree))) return true;
    m_error = m_file.ErrorText();
    return false;
}

std::string CTzKWTreeFile::Encode(const CTzRList& tree) {
    TzMemoryStream stream;
    {
        CArchive ar(stream, CArchive::store);
        // Storing reads the list only.
        const_cast<CTzRList&>(tree).Serialize(ar);
        ar.Flush();
    }
    return stream.Data();
}

void CTzKWTreeFile::Decode(const std::string& bytes, CTzRList& tree) {
    // Every entry and number takes at least two bytes (its tag), every
    // character one: nothing read may count beyond the file.
    CArchive::Limits limits;
    limits.maxString = bytes.size();
    limits.maxCount = bytes.size() / 2;
    limits.maxObjects = bytes.size() / 2 + 2;
    TzMemoryStream stream(bytes);
    CArchive ar(stream, CArchive::load, limits);
    tree.Serialize(ar);
}
