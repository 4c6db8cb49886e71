// The generated index topics: the knowledge base's index topic
// ("<base>.KI1": subjects by share level, all groups, all subjects, a node
// per group and a pointer node per subject) and the subject index topics
// ("<subject>.IDX": the subject's topics with the captions of their first
// nodes and a pointer node per topic). The texts are composed in memory from
// plain inputs, lines ending in CR LF; TzWriteGeneratedTopic puts one on
// disk in one atomic write.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CTzDBFile;

// Descriptions of groups and subjects, looked up in the administration
// object's tables: active records (field 1 "0") whose field 6 is "Group" or
// "Subject" (without regard to case), field 7 the name, field 8 the
// description. The tables are taken in the order given; missing tables give
// empty texts.
class TzDescriptions {
public:
    void TakeGroups(CTzDBFile& table);
    void TakeSubjects(CTzDBFile& table);
    // The first active group record's description, the name compared without
    // regard to case.
    std::string Group(const std::string& name) const;
    // The first subject record's description whose name equals exactly.
    std::string Subject(const std::string& name) const;

private:
    std::vector<std::pair<std::string, std::string>> m_groups;
    std::vector<std::pair<std::string, std::string>> m_subjects;
};

struct TzIndexSubject {
    std::string name;
    std::string group;
    uint16_t sid = 0;
    int level = 0;  // share level
};

// What the index topic is made of.
struct TzIndexSource {
    std::string base;       // knowledge-base identifier: the first node's name
    std::string copyright;  // "TzBase"/"Copyright"
    std::string date;       // "%x"
    std::string dateTime;   // "%x %H:%M"
    std::vector<std::string> groups;          // in the path table's order
    std::vector<TzIndexSubject> subjects;     // in the path table's order
    int subjectCount = 0;                     // as the path table counts them
    int groupCount = 0;
    TzDescriptions descriptions;
};

// The index topic's text. `status` (may be empty) hears "All Groups", "All
// Subjects", "Add Nodes" and "Add Pointers" before the parts they name.
std::string TzComposeIndexTopic(const TzIndexSource& source,
                                const std::function<void(const std::string&)>& status = {});

// One topic of a subject index: its file name and its first node's caption.
struct TzIndexedTopic {
    std::string name;
    std::string caption;
};

// The subject index topic's text.
std::string TzComposeSubjectIndex(const std::string& copyright, const std::string& date,
                                  const std::vector<TzIndexedTopic>& topics);

// Writes a generated topic into the folder (drive form, ending in a
// separator) in one atomic write. A file of the folder whose name differs
// only in case is replaced under its own name; no second file is made.
// False, with the old file untouched, when it cannot be written.
bool TzWriteGeneratedTopic(const std::string& folder, const std::string& name, const std::string& text);

// The name of the folder's file equal to `name` without regard to case, or
// empty when there is none.
std::string TzFindFileNoCase(const std::string& folder, const std::string& name);
