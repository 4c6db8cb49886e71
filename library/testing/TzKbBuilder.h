// Makes a knowledge base on disk for tests and benches. The builder's folder
// is mapped as a drive (C: unless told otherwise) and holds the knowledge
// base "KB1", so that C:\KB1\ is its folder in the program's drive form:
//
//   <root>/KB1/TzB.PTH                      the path table, a subject folder a line
//   <root>/KB1/<group>/HTX/<subject>/       a subject folder of a group
//   <root>/KB1/<group>/HTX/<subject>/x.htx  a topic file (see TzTopicText)
//
// The file and link tables ("TzF.FL1", "TzL.LL1") are stored through the real
// tables (see TzKbTestApp.h and TzKbTables.h). The builder makes its folder
// anew when it is made; when it goes it removes the folder and puts the
// drive's previous mapping back.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

class TzKbBuilder {
public:
    explicit TzKbBuilder(std::filesystem::path root, char drive = 'C');
    ~TzKbBuilder();
    TzKbBuilder(const TzKbBuilder&) = delete;
    TzKbBuilder& operator=(const TzKbBuilder&) = delete;

    // The folder mapped as the drive, and a path below the knowledge base's
    // folder ('/' between the parts; empty for the folder itself).
    const std::filesystem::path& Root() const { return m_root; }
    std::filesystem::path Kb(const std::string& rel = {}) const;
    // The knowledge base's folder in drive form: "C:\KB1\".
    std::string Base() const;

    // A file below the knowledge base's folder, bytes as they are.
    void Write(const std::string& rel, const std::string& bytes) const;
    std::string Read(const std::string& rel) const;

    // Replaces "TzB.PTH" by these folders (drive form, one a line, CR LF).
    void WritePathTable(const std::vector<std::string>& dirs) const;
    // Makes the subject folder <group>\HTX\<subject>\ and adds it to the path
    // table the builder writes (the subjects in the order added). Returns the
    // folder in drive form: "C:\KB1\Garden\HTX\Roses\".
    std::string AddSubject(const std::string& group, const std::string& subject);
    // The folder of a subject added before, on disk.
    std::filesystem::path SubjectFolder(const std::string& group, const std::string& subject) const;

    // Copies the sample knowledge base of the source tree (samples/KB1: path
    // and subject tables, topics, file and link tables, state word) into the
    // knowledge base's folder.
    void CopySample() const;

    // Writes a topic file into a folder in drive form (one AddSubject gave);
    // returns the file's path in drive form.
    std::string WriteTopic(const std::string& folder, const std::string& name, const std::string& bytes) const;

private:
    std::filesystem::path m_root;
    char m_drive;
    std::string m_previousMapping;
    std::vector<std::string> m_subjects;
};

// The text of a topic file: nodes one after another, each as
//   ;start(<name>)  its lines  ;end(<name>)  and the separator line,
// every line ending in CR LF.
class TzTopicText {
public:
    TzTopicText& Node(const std::string& name, const std::vector<std::string>& lines = {});
    const std::string& Bytes() const { return m_bytes; }

    // Lines and parts of lines a node holds.
    static std::string Title(const std::string& title) { return ";title() " + title; }
    // A pointer to a node of another topic file of the same folder.
    static std::string FilePointer(const std::string& file, const std::string& node) {
        return ";file() " + file + " " + node;
    }
    // A link to a node, within a text line.
    static std::string Link(const std::string& node) { return "^" + node + "^"; }
    static constexpr const char* kSeparator = ";===========================";

private:
    std::string m_bytes;
};
