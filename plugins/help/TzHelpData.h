// The help's data, read straight from the help folder (never through the
// knowledge base's tables, so help works on any base):
//
//   TzHelpTopic  one help topic file: its node names and the text of a node
//   TzHelpTable  the contents table "TzHelp.dbf": chapters and their entries
//   TzHelpFilter the text shown for a node, without the topic format's marks
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tz/kb/TzDBFile.h"

inline constexpr const char* kTzHelpMainTopic = "AppCore.htx";
inline constexpr const char* kTzHelpStartNode = "Application Help";
inline constexpr const char* kTzHelpTable = "TzHelp.dbf";

// The help folder: the application folder's "Prp\" (tz/kb/TzApp.h
// GetAppFolder); empty without an application.
std::string TzHelpFolder();

// Every '^' becomes a blank, every '~' goes, then leading and trailing white
// space is trimmed.
std::string TzHelpFilter(const std::string& text);

class TzHelpTopic {
public:
    // Reads `name` from `folder`. Only a plain file name is taken: a name
    // with a folder part, a drive or ".." never leaves the help folder.
    bool Load(const std::string& folder, const std::string& name);
    bool IsLoaded() const { return m_loaded; }
    const std::string& Name() const { return m_name; }
    // The names of the top-level nodes, in file order.
    std::vector<std::string> NodeNames() const;
    // The lines of the node's own text (statement lines and nested nodes
    // left out), joined with CR LF; nullopt when the node is not there.
    std::optional<std::string> NodeText(const std::string& node) const;
    // The first node's name; empty for an empty or unread topic.
    std::string FirstNode() const;

private:
    std::vector<std::string> m_lines;
    std::string m_name;
    bool m_loaded = false;
};

// One record of the contents table.
struct TzHelpEntry {
    std::string text;  // chapter (root) or entry title
    int record = 0;    // the record's number, from 1
};

class TzHelpTable {
public:
    // Loads the table, creating folders and an empty file when missing.
    bool Load(const std::string& path);
    void SetText(const std::string& text) { m_file.SetText(text); }
    int Count() { return m_file.CountLines(); }
    // One root per run of used records of the same chapter (no regard to case).
    std::vector<TzHelpEntry> Chapters();
    // The used records of the chapter, in table order.
    std::vector<TzHelpEntry> Entries(const std::string& chapter);
    // Topic and node of a used record; nullopt for 0, a number past the end
    // or a record not in use.
    std::optional<std::pair<std::string, std::string>> Target(int record);

private:
    // Fields of record n when it is a used help record.
    std::optional<std::vector<std::string>> Used(int record);
    CTzDBFile m_file;
};
