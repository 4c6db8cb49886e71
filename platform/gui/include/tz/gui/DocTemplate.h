// Document templates: a document class, a frame class and a view class with
// the template's document string ("\nTopic\nName\nFilter\n.EXT\nTypeId\nType
// name"). The document manager keeps the templates in the order added and
// opens a file with the template of its extension.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tz/platform/Object.h"

class CDocument;
class CFrameWnd;
class CMDIChildWnd;

class CDocTemplate {
public:
    // Fields of the document string.
    enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };

    CDocTemplate(unsigned resourceId, std::string docString, const CRuntimeClass* docClass,
                 const CRuntimeClass* frameClass, const CRuntimeClass* viewClass);
    virtual ~CDocTemplate();
    CDocTemplate(const CDocTemplate&) = delete;
    CDocTemplate& operator=(const CDocTemplate&) = delete;

    unsigned GetResourceId() const { return m_nIDResource; }
    // The field, empty when the string has none.
    std::string GetDocString(DocStringIndex index) const;
    // True when the path ends in the template's extension (any case).
    bool MatchDocType(const std::string& path) const;
    const CRuntimeClass* GetDocClass() const { return m_pDocClass; }
    const CRuntimeClass* GetFrameClass() const { return m_pFrameClass; }
    const CRuntimeClass* GetViewClass() const { return m_pViewClass; }

    const std::vector<CDocument*>& GetDocuments() const { return m_docList; }
    void AddDocument(CDocument* doc);
    void RemoveDocument(CDocument* doc);

    // A new document of the template's class; null when the class is not a
    // document or cannot be made.
    CDocument* CreateNewDocument();
    // A new MDI child frame with a view of the template's view class for
    // the document; null on failure.
    CMDIChildWnd* CreateNewFrame(CDocument* doc);
    void InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, bool makeVisible = true);
    // Opens the file (an empty path: a new document) in a new frame; null
    // when the document or its frame could not be made or opened.
    virtual CDocument* OpenDocumentFile(const std::string& path, bool makeVisible = true);
    void CloseAllDocuments();

private:
    unsigned m_nIDResource;
    std::string m_strDocStrings;
    const CRuntimeClass* m_pDocClass;
    const CRuntimeClass* m_pFrameClass;
    const CRuntimeClass* m_pViewClass;
    std::vector<CDocument*> m_docList;
    int m_nUntitledCount = 0;
};

class CMultiDocTemplate : public CDocTemplate {
public:
    using CDocTemplate::CDocTemplate;
};

class CDocManager {
public:
    CDocManager() = default;
    ~CDocManager();
    CDocManager(const CDocManager&) = delete;
    CDocManager& operator=(const CDocManager&) = delete;

    // Takes the template over.
    CDocTemplate* AddDocTemplate(std::unique_ptr<CDocTemplate> tmpl);
    // Gives a template back to the caller, who closes its documents first;
    // null when the manager does not hold it.
    std::unique_ptr<CDocTemplate> RemoveDocTemplate(CDocTemplate* tmpl);
    // Closes what the template shows, then removes and deletes it: its own
    // documents, and the frames of views of its view class that it opened
    // on other templates' documents. False (nothing done) when the manager
    // does not hold it. The closed windows' objects are deleted later, as
    // every closed window's (TzDeletePendingObjects deletes them at once).
    bool DeleteDocTemplate(CDocTemplate* tmpl);
    const std::vector<std::unique_ptr<CDocTemplate>>& GetTemplates() const { return m_templates; }
    // The first template with that document class (and view class, when
    // given); null when none.
    CDocTemplate* FindTemplate(const CRuntimeClass* docClass, const CRuntimeClass* viewClass = nullptr) const;
    // The template whose extension the path has; null when none.
    CDocTemplate* FindTemplateFor(const std::string& path) const;
    // An open document of that path (any case) comes forward; else the
    // template of the extension opens it. Null when none opened it.
    CDocument* OpenDocumentFile(const std::string& path);
    // The framework's Open command: the open-file dialog (object name
    // "TzFileOpenDialog") in `folder` (native; empty: the current folder),
    // offering the templates that have a file filter and all files, then the
    // chosen file opened in system path form. False when cancelled or
    // nothing opened.
    bool OnFileOpen(const std::string& folder);
    // The dialog of OnFileOpen: the chosen file in system path form; empty
    // when cancelled.
    std::string PromptFileToOpen(const std::string& folder) const;
    // The kinds of file the templates open, one "Name (*.ext *.EXT)" per
    // template with a filter (the first of each) in the order added; with
    // `patterns`, their patterns are appended there, separated by blanks.
    std::vector<std::string> OpenFileKinds(std::string* patterns = nullptr) const;
    // The dialog's filter list: "All Documents" with every template's
    // extensions (when there are several), one "Name (*.ext *.EXT)" per
    // template with a filter (the first of each), then "All Files (*)";
    // joined by ";;".
    std::string OpenFileFilter() const;
    // Every open document, template by template.
    std::vector<CDocument*> GetDocuments() const;
    // False when a document may not close.
    bool SaveAllModified();
    void CloseAllDocuments();

private:
    void CloseViewsOf(const CDocTemplate& tmpl);

    std::vector<std::unique_ptr<CDocTemplate>> m_templates;
};

// The document templates that a plug-in adds to the program. Their classes
// and code live in the plug-in's library, so the plug-in removes them before
// the library is freed (from its detach call), with the windows they show;
// a later load adds them anew.
class TzPluginTemplates {
public:
    TzPluginTemplates() = default;
    TzPluginTemplates(const TzPluginTemplates&) = delete;
    TzPluginTemplates& operator=(const TzPluginTemplates&) = delete;

    // Hands the template to the document manager and keeps it in the set.
    CDocTemplate* Add(std::unique_ptr<CDocTemplate> tmpl);
    // The set's template with that view class; null when none.
    CDocTemplate* Find(const CRuntimeClass* viewClass) const;
    // The set's templates in the order added.
    const std::vector<CDocTemplate*>& Get() const { return m_templates; }
    bool IsEmpty() const { return m_templates.empty(); }
    // Deletes every template of the set through the document manager
    // (DeleteDocTemplate), then the windows that closed: nothing of the
    // plug-in's classes is left to run once its library is gone.
    void RemoveAll();

private:
    std::vector<CDocTemplate*> m_templates;
};

// The application's document manager (one per process).
CDocManager* AfxGetDocManager();

// For classes that are CObjects twice over (a framework class and an
// interface of the core, both CObjects): the factory returns the object
// through the framework class, which the framework then finds with
// dynamic_cast.
#define TZ_IMPLEMENT_DYNCREATE_VIA(Class, Base, Via)                                                        \
    CObject* Class::CreateObject() { return static_cast<Via*>(new Class); }                                 \
    const CRuntimeClass Class::class##Class = {#Class, kTzSchemaNone, &Class::CreateObject,                 \
                                               TZ_RUNTIME_CLASS(Base)};                                     \
    const CRuntimeClass* Class::GetRuntimeClass() const { return &class##Class; }                           \
    static const tz::detail::ClassRegistrar tzRegistrar##Class(&Class::class##Class);
