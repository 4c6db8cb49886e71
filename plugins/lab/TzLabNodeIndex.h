// Node index files: one generated topic per subject directory (subject +
// ".LDX") that lists every node of the directory as a link and turns each
// into a pointer node naming the topic file that holds it.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

class CTzF;
class CTzL;

// One node of a subject: its name and the topic file that holds it.
struct TzIndexedNode {
    std::string node;
    std::string file;
};

// The nodes of every directory, gathered once per run: the file table is
// read once into an index by file id, and the link table walked once with
// each entry put in the bucket of its file's directory (link-table order
// kept). Entries with file id 0, or whose file the file table does not
// hold, are left out.
class TzNodeIndexSource {
public:
    TzNodeIndexSource(CTzF& files, CTzL& links);
    // The nodes of the directory with that 1-based index; empty when none.
    const std::vector<TzIndexedNode>& NodesOf(int dirId) const;

private:
    std::unordered_map<int, std::vector<TzIndexedNode>> m_byDir;
};

// The subject of a directory path: the last folder name ("C:\KB1\HTX\Garden\"
// gives "Garden"); empty when there is none.
std::string TzSubjectOfDir(const std::string& dir);

// The whole text of a node index file, lines ending in CR LF. `date` is
// "mm/dd/yyyy".
std::string TzNodeIndexText(const std::string& subject, const std::string& date, const std::string& copyright,
                            const std::string& copyDate, const std::vector<TzIndexedNode>& nodes);

// One node index file of a run: the directory (its 1-based index and its
// folder, ending in a separator) and its subject; `saved` gives the result.
struct TzNodeIndexJob {
    int dirId = 0;
    std::string dir;
    std::string subject;
    bool saved = false;
};

// Composes the node index file of every job and saves it atomically as
// dir + subject + ".LDX", several files at a time (each save waits on the
// disk, not on the others); at most one text per worker is held at once.
void TzSaveNodeIndexes(std::vector<TzNodeIndexJob>& jobs, const TzNodeIndexSource& source, const std::string& date,
                       const std::string& copyright, const std::string& copyDate);
