// CTzExport: the reference export of TzBDLL41. It writes the references of
// the open reference document, read through the document's operations only
// (tz/core/TzRefDll.h), in the layout of the profile value "Export"/
// "ExportType": 1 a text list, 2 BibTeX, 3 a topic file of the knowledge base
// (one node per reference), 4 an HTML page. Every layout goes to a temporary
// file in the chosen file's folder, renamed over that file at the end, so a
// failed write leaves the file that was there before unchanged.
#pragma once

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "tz/core/TzRefDll.h"
#include "tz/kb/TzString.h"
#include "tz/platform/Object.h"

class CTzApp;

class CTzExport : public CObject {
    TZ_DECLARE_DYNCREATE(CTzExport)

public:
    CTzExport();

    // The whole export: the options sheet (when "Export"/"ShowOnExport" is
    // exactly "TRUE"), the file dialog, the replace question, the file
    // written and the closing message. 1 when the file was written; 0 for a
    // null document, a cancelled sheet or dialog, a replace answered No, or
    // a file that could not be written (reported with its name).
    int ExportReferences(CTzRefDoc* doc);

    // The export into `path` past the dialogs (no replace question); the
    // same result.
    int ExportFile(CTzRefDoc* doc, const std::string& path);

    // The layouts, written to `out`; each gives the number of references
    // written. The options are those last read (ReadOptions).
    int WriteTextList(std::ostream& out);
    int WriteBibTeX(std::ostream& out);
    int WriteTopicFile(std::ostream& out, const std::string& topicName);
    int WriteHtml(std::ostream& out, const std::string& title);
    // The topic-file node of the current reference in `text`; TRUE.
    int FormatTopicRecord(std::string& text);

    void ReadOptions();
    void SetDocument(CTzRefDoc* doc) { m_pDoc = doc; }
    const std::string& GetMessageText() const { return m_strMessage; }

    // The reference key as a node name: the key itself, or "Ref<number>"
    // when it is empty, already used in `used`, or holds ")", ";" or a
    // control character. The name is added to `used` (compared without
    // regard to case).
    static std::string NodeName(const RefRecord& ref, std::set<std::string>& used);
    // Text with "&", "<", ">", '"' and "'" as HTML character references.
    static std::string HtmlEscape(const std::string& text);

private:
    enum class Layout { List, BibTeX, Topic };
    // The current reference when reference n is to be written in `layout`,
    // else null.
    RefRecord* Take(int refNo, Layout layout);
    std::string ChooseFile(int type);
    void Finish(int count, const std::string& fileName);
    void Show(const std::string& text, unsigned style, int level);

    CTzApp* m_pApp = nullptr;
    CTzRefDoc* m_pDoc = nullptr;
    RefRecord* m_pCurRef = nullptr;
    CTzString m_wrapper;  // its text is the indent of continuation lines
    std::string m_strWork;
    bool m_bOnlySelected = true;
    bool m_bExportDeleted = false;
    bool m_bExportAbstract = true;
    bool m_bExportNotes = true;
    uint32_t m_nFieldMask1 = 0;
    uint32_t m_nFieldMask2 = 0;
    std::set<std::string> m_usedNames;
    std::string m_strMessage;
    std::vector<std::string> m_notes;  // told after the closing message: keys written otherwise
};
