// The settings pages of the reference manager and of its import and export:
// profile values of the sections "Import", "Export", "View" and "Function",
// and options of the open reference document, which the reference manager
// of TzBDLL40 gives through "GetRefMgr". Page models over CTzSettingsPage
// (no widgets).
#pragma once

#include <functional>

#include "TzSettingsPage.h"

class CTzApp;
class CTzRefDoc;

// The options of the first open reference document, through the loader;
// null when the reference plug-in is missing (the loader then shows its
// message) or no reference document is open.
CTzRefDoc* TzFindRefDoc(CTzApp* app);

// "Rec Import": the eleven "Import" settings of a reference import.
class CTzImportPg : public CTzSettingsPage {
public:
    CTzImportPg();

protected:
    void OnLoad() override;
    void OnStore() override;
};

// "Rec Export": the seven "Export" settings of a reference export. "Bibtex"
// is offered only while the active document is a reference document.
class CTzExportPg : public CTzSettingsPage {
public:
    CTzExportPg();
    // Set by the opener: whether the main window's active document is a
    // reference document. Unset: it is not.
    std::function<bool()> m_isRefDocActive;

protected:
    void OnLoad() override;
    void OnStore() override;
    bool OnEdited(int id) override;
};

// "View": the reference manager's initial views ("View"/"RefViews", the
// table always), and the open reference document's edit view and default
// view. Template 207 shows every box, 215 hides "Reference List", 217 also
// "TzB Browser"; a hidden box keeps and stores its value. Without an open
// reference document its controls are disabled and nothing is stored for
// them.
class CTzViewPg : public CTzSettingsPage {
public:
    explicit CTzViewPg(int dialog = 207);
    int Dialog() const { return m_nDialog; }

protected:
    void OnLoad() override;
    void OnStore() override;
    bool OnEdited(int id) override;

private:
    int m_nDialog;
    bool m_bHasDoc = false;
};

// "Ref File": the largest reference record, "Import"/"MaxRecordSize", 687
// to 7500.
class CTzDBFPg : public CTzSettingsPage {
public:
    CTzDBFPg();

protected:
    void OnLoad() override;
    void OnStore() override;
};

// "KWTree": the open reference document's option to edit the keyword tree
// when a reference's keyword changes; disabled without a document.
class CTzKWTreePg : public CTzSettingsPage {
public:
    CTzKWTreePg();

protected:
    void OnLoad() override;
    void OnStore() override;

private:
    bool m_bHasDoc = false;
};

// "Fields": the 34 fields of a text export, bits of "Export"/"ExportField1"
// (32) and "Export"/"ExportField2" (2; its other bits are written 0).
class CTzFieldsPg : public CTzSettingsPage {
public:
    CTzFieldsPg();

protected:
    void OnLoad() override;
    void OnStore() override;
};

// "Functions" of the reference manager: the web browser and the text editor
// ("Function"/"WebBrowser", "Function"/"TextEditor").
class CTzRefFuncPg : public CTzSettingsPage {
public:
    CTzRefFuncPg();

protected:
    void OnLoad() override;
    void OnStore() override;
};
