#include "TzKWTreeFile.h"

#include <cerrno>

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
        return Load::loaded;
    } catch (const CArchiveException& e) {
        m_error = e.what();
    }
    CTzRList fresh(tree.GetType());
    std::string none = Encode(fresh);
    Decode(none, tree);
    return Load::damaged;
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
