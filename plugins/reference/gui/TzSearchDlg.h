// The reference manager's modal "Find" dialog (template 211): the user
// picks an index list (titles, authors, keywords, year, publisher or
// journal/conference), types a text and either steps through the matching
// references ("Find Next" makes each the current reference) or files every
// match at once in the document's find list under a heading such as
// "Author contains smith" ("Find All", which then shows the reference view
// on the find list). The searching is the index lists' own; the dialog
// keeps the document's active list and its kind up to date.
#pragma once

#include <QDialog>

#include <string>

class CTzApp;
class CTzIList;
class CTzRList;
class CTzRefDocument;
class QLineEdit;
class QRadioButton;

inline constexpr int IDD_TZ_REF_SEARCH = 211;
inline constexpr int IDC_SEARCH_TITLES = 1239;
inline constexpr int IDC_SEARCH_AUTHORS = 1240;
inline constexpr int IDC_SEARCH_KEYWORDS = 1241;
inline constexpr int IDC_SEARCH_YEAR = 1243;
inline constexpr int IDC_SEARCH_PUBLISHER = 1246;
inline constexpr int IDC_SEARCH_JOURNAL = 1317;
inline constexpr int IDC_SEARCH_TEXT = 1247;
inline constexpr int IDC_SEARCH_NEXT = 1244;
inline constexpr int IDC_SEARCH_ALL = 1248;

class CTzSearchDlg : public QDialog {
public:
    // The document searched: doc, or the first open reference document that
    // the reference manager finds (none: both buttons only beep).
    explicit CTzSearchDlg(QWidget* parent = nullptr, CTzRefDocument* doc = nullptr);

    int DoModal();
    bool OnInitDialog();
    // Selects the list of a kind (1 titles, 2 authors, 3 keywords, 4
    // publishers, 6 years, 9 journals), offering to rebuild incomplete
    // indexes first; a missing list leaves the kind 0.
    void SelectList(int kind);
    // The next matching reference number of the list in use; 0 for none
    // (and a beep without a list).
    uint32_t FindNextMatch();
    void OnFindNext();
    void OnFindAll();

    int GetKind() const { return m_nKind; }
    // The heading the last Find All filed its matches under.
    const std::string& GetLastHeading() const { return m_strHeading; }

    std::string m_strSearch;

private:
    void DoDataExchange(bool save);
    QRadioButton* Radio(int kind) const;

    CTzApp* m_pApp = nullptr;
    CTzRefDocument* m_pDoc = nullptr;
    CTzIList* m_pTitles = nullptr;
    CTzRList* m_pNames = nullptr;
    int m_nKind = 0;
    std::string m_strHeading;
    QLineEdit* m_edSearch = nullptr;
};
