// CTzImport: the BibTeX import of the reference plug-in's companion
// TzBDLL41. It reads a whole .bib file (tzbib::Parse) and stores each entry as
// one reference of the open reference document, through the document's
// operations only (tz/core/TzRefDll.h): cleaned, with the default keyword,
// its keywords filed in the keyword tree. Entries that cannot be stored whole
// are reported, never stored in part; fields kept in the notes are dropped
// (and reported) when an entry does not fit its record without them. One
// closing report lists, with line and key, every entry not stored, every
// warning of the reader, and every entry that the mapping changed (a merged
// type, the key field, a field replaced, commas in the keywords, the default
// keyword, dropped fields).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "TzBibParser.h"
#include "TzBibRecord.h"
#include "tz/core/TzRefDll.h"
#include "tz/platform/Object.h"

class CTzApp;

class CTzImport : public CObject {
    TZ_DECLARE_DYNCREATE(CTzImport)

public:
    CTzImport();

    // The whole import: the options sheet (when "Import"/"ShowOnImport" is
    // exactly "TRUE"), the file dialog, the file read whole, the entries
    // stored, the index lists rebuilt, a changed keyword tree saved, and the
    // closing message. 1 when the import ran to its end (also after Cancel
    // at the DBE123 question, or a reference the document refused); 0 for a
    // null document, a cancelled sheet or dialog, a file not opened or too
    // large, or one without a single entry.
    int ImportReferences(CTzRefDoc* doc);

    // The import of one file into the document, past the sheet and the file
    // dialog; the same result.
    int ImportFile(CTzRefDoc* doc, const std::string& path);

    // The options as the profile holds them now.
    static tzbib::ImportOptions ReadOptions(CTzApp& app);
    // Files every keyword of a ";" list under refNo in the document's keyword
    // tree; TRUE when the list held an item (the tree is then marked changed).
    int FileKeywords(const std::string& keywords, int refNo);

    // The lines of the last closing report.
    const std::vector<std::string>& GetReport() const { return m_report; }
    const std::string& GetMessageText() const { return m_strMessage; }

private:
    std::optional<std::string> ChooseFile();
    // Stores the entries and reports the broken ones in file order; the
    // number stored.
    int StoreEntries(const tzbib::Result& result);
    // Asks the question (text, then the problem) for the first broken entry;
    // false on Cancel.
    bool AcceptBrokenEntry(const tzbib::Problem& problem,
                           const std::string& text = "DBE123 Invalid Import entry format.");
    // One entry as a reference: 1 stored, 0 reported, -1 the import stops.
    int StoreEntry(const tzbib::Entry& entry, bool& stop);
    // The record for the next entry (the lone empty one, or a new one); 0
    // when the document did not add one.
    int ChooseRecord();
    void FileInTree(const std::string& keywords, int refNo);
    void Report(const tzbib::Problem& problem);
    size_t RecordLength();
    void Finish(int count, const std::string& fileName);
    void Show(const std::string& text, unsigned style, int level);

    CTzApp* m_pApp = nullptr;
    CTzRefDoc* m_pDoc = nullptr;
    RefRecord* m_pCurRef = nullptr;
    std::string m_strMessage;
    tzbib::ImportOptions m_options;
    std::vector<std::string> m_report;
    bool m_bAsked = false;
    size_t m_nRecordLength = 0;  // read once per import
};
