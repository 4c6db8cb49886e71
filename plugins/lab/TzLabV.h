// CTzLabV: the laboratory view, a read-only report view on a node document.
//
// Every lab command writes its report as lines into the view's screen
// buffer: BeginReport starts a fresh report, WriteLine adds one line. The
// option word "LabOpt" ("Options" section of the profile) is read when the
// view is built and written back whenever SetLabOptions changes it; the
// internal bits a running command sets (LABOPT_INTERNAL) stay in the view and
// are never stored, so an aborted run leaves nothing for later analyses.
#pragma once

#include <cstdint>
#include <string>

#include "TzLabReport.h"
#include "tz/ui/TzSView.h"

class CTzNode;

inline constexpr uint32_t LABOPT_EXCEPTIONS = 0x1;
inline constexpr uint32_t LABOPT_ENDPOINT_NAME = 0x2;
inline constexpr uint32_t LABOPT_APPLY = 0x4;
inline constexpr uint32_t LABOPT_QUIET = 0x8;
inline constexpr uint32_t LABOPT_EXTENSIONS = 0x10;
inline constexpr uint32_t LABOPT_SUMMARY = 0x20;
inline constexpr uint32_t LABOPT_DETAIL = 0x40;
inline constexpr uint32_t LABOPT_MAP = 0x80;
inline constexpr uint32_t LABOPT_REFERENCES = 0x400;
inline constexpr uint32_t LABOPT_MONTH = 0x10000;
inline constexpr uint32_t LABOPT_RECOMMEND = 0x20000;
inline constexpr uint32_t LABOPT_PHRASE = 0x40000;
// Bits that live in the view only.
inline constexpr uint32_t LABOPT_INTERNAL = LABOPT_APPLY | LABOPT_QUIET | LABOPT_REFERENCES;

class CTzLabV : public CTzSView, public CTzLabReportSink {
    TZ_DECLARE_DYNCREATE(CTzLabV)

public:
    CTzLabV();
    ~CTzLabV() override;

    // option word = (word AND NOT clear) OR set; a change is stored, without
    // the internal bits.
    virtual void SetLabOptions(uint32_t clear, uint32_t set);
    virtual void ModifyPointers();
    virtual void DisplayTopicContents();
    virtual bool TestLabOption(uint32_t mask) const { return (m_nLabOpt & mask) != 0; }

    uint32_t GetLabOptions() const { return m_nLabOpt; }
    CTzNDoc* GetNodeDoc() const { return m_pLabDoc; }
    CTzNode* GetStartNode() const { return m_pStartNode; }

    // Clears the screen and sets the display width to the columns that fit
    // the view (at least 10).
    void BeginReport() override;
    void WriteLine(const std::string& line) override;
    // The screen buffer's text, for reading a report back.
    const std::string& ScreenText() { return m_screen.ScreenBuffer(); }
    int DisplayWidth() { return m_screen.ScreenBuffer().GetWidth(); }

    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, TzLParam hint, CObject* hintObject) override;
    void OnDraw(CDC* dc) override;

protected:
    void OnDestroy() override;

    // ---- frame commands ----
    // File New, Open, Save and Save As are greyed.
    void OnUpdateDisable(CCmdUI* ui);
    // View TzB Lab: greyed and checked.
    void OnUpdateTzBLab(CCmdUI* ui);
    // View Edit Node: greyed, checked while the document has a node editor.
    void OnUpdateEditNode(CCmdUI* ui);
    // View TzB Browse: checked while the document has a browse view.
    void OnUpdateTzBBrowse(CCmdUI* ui);
    // File Close: asks the view's frame to close.
    void OnFileClose();

    TZ_DECLARE_MESSAGE_MAP()

private:
    void SetCaption();

    CTzNDoc* m_pLabDoc = nullptr;
    CTzNode* m_pStartNode = nullptr;
    uint32_t m_nLabOpt = 0;
    uint32_t m_nStoredOpt = 0;  // the word as last read or written
    std::string m_strCurFile;
};

// The view last opened by RunLab; none once it is destroyed.
CTzLabV* TzCachedLabView();
void TzSetCachedLabView(CTzLabV* view);
