// The base document of the program's documents: a plain-text document that
// keeps the file it was opened from open for its whole life, either for
// update (others may not write it) or read-only, and reads and writes the
// document only through that kept file. A save rewrites the kept file in
// place under a byte-range lock through the file layer's journalled rewrite,
// so the old text stays whole until the new text is safely written, and the
// file keeps its share registration all along.
//
// File states: no file (released), held read-only (released), held for
// update (not released). New and open always start from no file; open moves
// to one of the other two (an update open that is refused falls back to
// read-only without a message); the first save of a new document creates its
// file and holds it for update; a failed read and every close return to no
// file.
//
// Contents: the text of the document's rich-edit view (its first view of the
// framework's rich-edit view class), read and written as plain text. While
// such a view is attached its control's modified state is the document's;
// otherwise the document's own flag is.
//
// The item classes below are the container items that documents and
// archives of the system name. They keep an item's bytes opaque: an archive
// naming one loads, and stores the same bytes again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tz/gui/Document.h"

class CRichEditView;
class CTzApp;
class CTzUser;
class TzFile;

class CTzBDoc : public CDocument {
    TZ_DECLARE_DYNCREATE(CTzBDoc)

public:
    CTzBDoc();
    // Logs "DGS999 TzB Open Count %d." at level 20.
    ~CTzBDoc() override;

    // ---- own operations, in their order (the node document's follow) ------
    // 0 for a plain base document, 1 for a node document.
    virtual int GetDocKind();
    // The current user's author right; 0 without a user.
    virtual int GetUserRights();
    // True unless the document holds its file for update.
    virtual bool IsFileReleased();

    // A non-zero mode makes the next open an open for update. Every save sets
    // it to 1. Returns true.
    bool SetOpenMode(int mode);
    // Opens a file for keeping: for update (read/write, other writers denied;
    // created when `create` and missing, never emptied) when asked, falling back to read-only with full
    // sharing when that is refused. Counts the open and sets the released
    // state; positions the file at its start. Null, after the load-failure
    // report, when it cannot be opened at all. Does not keep the result.
    std::unique_ptr<TzFile> OpenKeptFile(const std::string& path, bool forUpdate, bool create);
    // Closes the kept file, if any: no file, released, not new.
    void CloseKeptFile();

    // The kept file and the path it was opened by; null and empty without one.
    TzFile* GetKeptFile() const { return m_pKeptFile.get(); }
    const std::string& GetKeptPath() const { return m_strKeptPath; }
    int GetOpenCount() const { return m_nOpenCount; }

    // The document's first rich-edit view; null when none.
    CRichEditView* GetRichEditView() const;

    // The rich-edit view's control's modified state, else the document's own.
    bool IsModified() const;
    void SetModifiedFlag(bool modified = true) override;

    // ---- framework operations ---------------------------------------------
    // The text of the rich-edit view: on load the archive's bytes to the end
    // (of the kept file, while an open reads through it), on store the
    // view's text. Without a rich-edit view nothing is read or
    // written.
    void Serialize(CArchive& ar) override;
    bool OnNewDocument() override;
    // Keeps the file (for update when the open mode says so) and reads the
    // document through it; false, keeping no file, when either fails.
    bool OnOpenDocument(const std::string& path) override;
    // False without a kept file held for update (a new document's first save
    // creates and holds its file), or under another path than the kept
    // file's (exact comparison). Otherwise the new text is built in memory,
    // then written over the kept file under a lock of bytes 0 to 0xFFFFFFFF;
    // a failure at any point leaves the old text in the file.
    bool OnSaveDocument(const std::string& path) override;
    void OnCloseDocument() override;

protected:
    CTzApp* m_pApp;
    CTzUser* m_pUser;
    int m_nDocKind = 0;
    std::unique_ptr<TzFile> m_pKeptFile;
    bool m_bReleased = true;
    bool m_bNewDoc = false;
    int m_nOpenMode = 0;
    int m_nOpenCount = 0;

private:
    // The text from the archive's position to its end.
    std::string ReadToEnd(CArchive& ar);

    std::string m_strKeptPath;
    CArchive* m_pLoading = nullptr;  // the archive of a running open
};

// Container items: the rich-edit container item of the base document and of
// every document derived from it, that of the discussion document, and one
// that no document creates but archives may name. Schema 0; the item's bytes
// are a 32-bit length and that many bytes, kept as they are.
class CTzCntrItemBytes : public CObject {
public:
    void Serialize(CArchive& ar) override;
    const std::string& GetItemBytes() const { return m_bytes; }
    void SetItemBytes(std::string bytes) { m_bytes = std::move(bytes); }

private:
    std::string m_bytes;
};

class CRj2CntrItem : public CTzCntrItemBytes {
    TZ_DECLARE_SERIAL(CRj2CntrItem)
};

class CTzCCntrItem : public CTzCntrItemBytes {
    TZ_DECLARE_SERIAL(CTzCCntrItem)
};

class CTzNDocCntrItem : public CTzCntrItemBytes {
    TZ_DECLARE_SERIAL(CTzNDocCntrItem)
};
