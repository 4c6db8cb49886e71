// Operations of the topic document that this build does not offer yet:
// finding and following nodes, node and pointer editing, creating
// topics and remote access. Each logs that it is not available and fails.
#include "tz/TzApp.h"
#include "tz/TzSDoc.h"

namespace {

bool NotAvailable(const char* operation) {
    TzLog(std::string("DIS998 TzSDoc::") + operation + " is not available.", 2);
    return false;
}

}  // namespace

bool CTzSDoc::GetSiteAddress(std::string&, const std::string&) { return NotAvailable("GetSiteAddress"); }
bool CTzSDoc::CreateSubjectTopic(CTzNetMsg*) { return NotAvailable("CreateSubjectTopic"); }
bool CTzSDoc::BuildNewTopic(const std::string&) { return NotAvailable("BuildNewTopic"); }
int CTzSDoc::CountPointers() {
    NotAvailable("CountPointers");
    return 0;
}
int CTzSDoc::CountNodes() {
    NotAvailable("CountNodes");
    return 0;
}
void CTzSDoc::ProcessNetMessage(CTzNetMsg*) { NotAvailable("ProcessNetMessage"); }
CTzNode* CTzSDoc::FindRNode(const std::string&, const std::string&, uint8_t, int& result) {
    result = 0;
    NotAvailable("FindRNode");
    return nullptr;
}
bool CTzSDoc::ReplaceNode(const std::string&, const std::string&) { return NotAvailable("ReplaceNode"); }
TzLinePos CTzSDoc::FindNode(const std::string*) {
    NotAvailable("FindNode");
    return 0;
}
TzLinePos CTzSDoc::FindPointer(const std::string&, bool) {
    NotAvailable("FindPointer");
    return 0;
}
const std::string* CTzSDoc::GetNextNodeName(TzLinePos&) {
    NotAvailable("GetNextNodeName");
    return nullptr;
}
bool CTzSDoc::ChangeFile(const std::string&, const std::string&) { return NotAvailable("ChangeFile"); }
bool CTzSDoc::ChangeFileNode(const std::string&, const std::string&) { return NotAvailable("ChangeFileNode"); }
void CTzSDoc::GetEditorList(std::string&) { NotAvailable("GetEditorList"); }
bool CTzSDoc::GetNodeNames(CTzEList&) { return NotAvailable("GetNodeNames"); }
bool CTzSDoc::GetNodeText(const std::string&, std::string&) { return NotAvailable("GetNodeText"); }
bool CTzSDoc::NewDocument(const std::string&, const std::string&) { return NotAvailable("NewDocument"); }
bool CTzSDoc::EndTzBWork() { return NotAvailable("EndTzBWork"); }
bool CTzSDoc::ReleaseTzB() { return NotAvailable("ReleaseTzB"); }
bool CTzSDoc::IsTzBAvailable() { return NotAvailable("IsTzBAvailable"); }
bool CTzSDoc::CutNode(const std::string&, std::string&) { return NotAvailable("CutNode"); }
bool CTzSDoc::InsertNode(const std::string&) { return NotAvailable("InsertNode"); }
bool CTzSDoc::CopyNode(const std::string&, std::string&, std::string&) { return NotAvailable("CopyNode"); }
bool CTzSDoc::PasteNode(const std::string&, const std::string&) { return NotAvailable("PasteNode"); }
bool CTzSDoc::AddPointerHere(const std::string&, const std::string&) { return NotAvailable("AddPointerHere"); }
bool CTzSDoc::AddPointer(const std::string&, const std::string&, const std::string&, uint8_t) {
    return NotAvailable("AddPointer");
}
bool CTzSDoc::CopyNodeSource(const std::string&) { return NotAvailable("CopyNodeSource"); }
bool CTzSDoc::DeletePointer(const std::string&) { return NotAvailable("DeletePointer"); }
bool CTzSDoc::PastePointer(const std::string&) { return NotAvailable("PastePointer"); }
bool CTzSDoc::ModifyPointer(const std::string&, const std::string&, const std::string&, uint8_t) {
    return NotAvailable("ModifyPointer");
}
bool CTzSDoc::AddLLE(char) { return NotAvailable("AddLLE"); }
bool CTzSDoc::AddIndxf(const std::string&, const std::string&) { return NotAvailable("AddIndxf"); }
bool CTzSDoc::DeleteIndxf(const std::string&) { return NotAvailable("DeleteIndxf"); }
bool CTzSDoc::ChangeIndxf(const std::string&, const std::string&) { return NotAvailable("ChangeIndxf"); }
bool CTzSDoc::AppendToNode(const std::string&, const std::string&) { return NotAvailable("AppendToNode"); }
bool CTzSDoc::WriteToWorkArea(const std::string&, const std::string&, const std::string&) {
    return NotAvailable("WriteToWorkArea");
}
