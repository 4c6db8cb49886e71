// The work of the "Node Reference" dialog without its window: the nodes that
// link to a node, in its own topic and in the other topics whose file
// pointers lead to it, and the link map from the node, which plans the moves
// that would gather its cluster into "Target.htx" in the relocation list
// "AList01.dbf".
#pragma once

#include <memory>
#include <string>
#include <unordered_set>

#include "tz/kb/TzSDoc.h"

class CTzAList;

class TzNodeReferences {
public:
    TzNodeReferences();
    ~TzNodeReferences();

    // Starts the report afresh with the references to `node` of topic
    // `file`; false (empty report) for an empty node name.
    bool Count(const std::string& file, const std::string& node);
    // Appends the link map from the node and plans its actions; a plan
    // already pending in the list is not made again. The list is saved.
    void Map(const std::string& file, const std::string& node);

    const std::string& Report() const { return m_report; }
    // The relocation list; none before the first map.
    CTzAList* ActionList() const { return m_list.get(); }

private:
    void Line(const std::string& line) { m_report.append(line).append("\r\n"); }
    // The nodes of the document's topic that link to `node`, each listed.
    int CountInTopic(CTzSDoc& doc, const std::string& file, const std::string& node);
    void Plan(const char* action, const std::string& first, const std::string& source);

    CTzSDoc m_doc;
    std::string m_report;
    std::unique_ptr<CTzAList> m_list;
    // Lower-case first arguments pending in the list.
    std::unordered_set<std::string> m_pending;
};
