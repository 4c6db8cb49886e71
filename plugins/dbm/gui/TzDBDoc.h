// The database manager's document in the program's window framework: the
// base document of the program (CTzBDoc) carrying the database document
// (CTzDBDocCore). It opens on a type dictionary or a data file, forwards
// record changes to its views as update hints, routes the record commands
// of the plug-in's menus, asks to save changed tables before it closes and
// saves the current table on "Save".
#pragma once

#include "TzDBDocCore.h"
#include "tz/ui/nodeview/TzBDoc.h"

class CTzDBDoc : public CTzBDoc, public CTzDBDocCore {
    TZ_DECLARE_DYNCREATE(CTzDBDoc)

public:
    // Made by name (the framework's factory): access mode.
    CTzDBDoc() : CTzDBDoc(1) {}
    // 0: database-management mode; any other value: access mode.
    explicit CTzDBDoc(int mode);
    ~CTzDBDoc() override;

    // The base document opens the file (and lets it go at once), then the
    // tables. "DFS104 '%s' Failed to Open" when the base open fails.
    bool OnOpenDocument(const std::string& path) override;
    // Changed tables ask first (Yes saves, No discards, Cancel stays open).
    bool SaveModified() override;
    // "Save": the current table.
    bool OnSaveDocument(const std::string& path) override;

    // Command handlers of the plug-in's menus.
    void OnFileSave();
    void OnUpdateFileSave(CCmdUI* ui);
    void OnCmdNewRecord() { OnNewRecord(); }
    void OnCmdMarkRecord() { OnMarkRecord(); }
    void OnCmdUnmarkRecord() { OnUnmarkRecord(); }
    void OnCmdMarkAll() { OnMarkAll(); }
    void OnCmdUnmarkAll() { OnUnmarkAll(); }
    void OnCmdDeleteRecord() { OnDeleteRecord(); }
    void OnCmdSequence() { OnSequence(); }
    void OnCmdSortDB() { OnSortDB(); }
    void OnCmdStatus() { OnDBStatus(); }
    void OnCmdOpenDictionary() { OnOpenDBDictionary(); }
    // "Modify Field Value": the dialog asks for the field, the value to
    // look for and the new value, then every record holding it changes.
    void OnCmdModifyField();
    // Export and import: the user chooses the record file (kept in the
    // profile as "DBF"/"RecordFile" for the library), then the library runs.
    void OnCmdExport();
    void OnCmdImport();

protected:
    void UpdateViews(void* sender, long hint, CDBRecHint& object) override;
    // The file dialog; false when the user cancels.
    bool ChooseRecordFile(bool forExport);
    // Closes the window of the document's first view, by a posted close.
    void CloseDocument() override;
    // A new frame of the document's template on this document.
    bool OpenDictionaryView() override;

    TZ_DECLARE_MESSAGE_MAP()
};
