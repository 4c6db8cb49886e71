// Operations of the topic document that this build does not offer yet:
// pointer and index editing and creating topics. Each logs
// that it is not available and fails. The node buffer's guard follows them.
#include "SDocSupport.h"
#include "tz/TzApp.h"
#include "tz/TzBSelf.h"
#include "tz/TzSDoc.h"

namespace {

bool NotAvailable(const char* operation) {
    TzLog(std::string("DIS998 TzSDoc::") + operation + " is not available.", 2);
    return false;
}

}  // namespace

bool CTzSDoc::CreateSubjectTopic(CTzNetMsg*) { return NotAvailable("CreateSubjectTopic"); }
bool CTzSDoc::BuildNewTopic(const std::string&) { return NotAvailable("BuildNewTopic"); }
bool CTzSDoc::NewDocument(const std::string&, const std::string&) { return NotAvailable("NewDocument"); }
bool CTzSDoc::AddPointerHere(const std::string&, const std::string&) { return NotAvailable("AddPointerHere"); }
bool CTzSDoc::AddPointer(const std::string&, const std::string&, const std::string&, uint8_t) {
    return NotAvailable("AddPointer");
}
bool CTzSDoc::DeletePointer(const std::string&) { return NotAvailable("DeletePointer"); }
bool CTzSDoc::PastePointer(const std::string&) { return NotAvailable("PastePointer"); }
bool CTzSDoc::ModifyPointer(const std::string&, const std::string&, const std::string&, uint8_t) {
    return NotAvailable("ModifyPointer");
}
bool CTzSDoc::AddLLE(char) { return NotAvailable("AddLLE"); }
bool CTzSDoc::AddIndxf(const std::string&, const std::string&) { return NotAvailable("AddIndxf"); }
bool CTzSDoc::DeleteIndxf(const std::string&) { return NotAvailable("DeleteIndxf"); }
bool CTzSDoc::ChangeIndxf(const std::string&, const std::string&) { return NotAvailable("ChangeIndxf"); }

// The node buffer's guard: the knowledge-base state record's busy mark is set
// while a cut node waits to be pasted, and its name holds the node last
// copied or cut.
bool CTzSDoc::ReleaseTzB() {
    CTzBSelf* state = tz::sdoc::StateRecord();
    if (!state || state->IsBusy()) return false;
    state->SetName({});
    return true;
}

bool CTzSDoc::IsTzBAvailable() {
    CTzBSelf* state = tz::sdoc::StateRecord();
    return state && !state->IsBusy();
}

bool CTzSDoc::EndTzBWork() {
    CTzBSelf* state = tz::sdoc::StateRecord();
    if (!state) return false;
    state->ClearBusy();
    ReleaseTzB();
    return true;
}
