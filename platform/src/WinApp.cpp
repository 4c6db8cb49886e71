#include "tz/platform/WinApp.h"

#include <atomic>

namespace {
std::atomic<CWinApp*> g_app{nullptr};
std::atomic<CWinApp::DocumentsSaveAll> g_documentsSaveAll{nullptr};
}  // namespace

bool CWinApp::SaveAllModified() {
    DocumentsSaveAll saveAll = g_documentsSaveAll.load();
    return saveAll ? saveAll() : true;
}

void CWinApp::SetDocumentsSaveAll(DocumentsSaveAll saveAll) { g_documentsSaveAll.store(saveAll); }

CWinApp::CWinApp() { g_app.store(this); }

CWinApp::~CWinApp() {
    CWinApp* self = this;
    g_app.compare_exchange_strong(self, nullptr);
}

CWinApp* AfxGetApp() { return g_app.load(); }
