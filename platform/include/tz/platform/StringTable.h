// The shared string tables (resources/strings/*.txt, built into the platform
// library): texts by number that the program and every plug-in load alike.
#pragma once

#include <map>
#include <string>

// The entries of a string-table text: "<number> <text>" lines, the text
// being the rest of the line after one blank, kept byte for byte; "#" lines,
// blank lines and lines without a number are skipped. A later line of the
// same number replaces an earlier one.
std::map<unsigned, std::string> TzParseStringTable(const std::string& text);

// The text of entry `id` of the shared string tables into `text`; false, with
// `text` unchanged, when there is no such entry.
bool TzLoadString(unsigned id, std::string& text);

// The prompt of command `id`: the text of its string-table entry before
// "\\n" into `status` (the status-bar line) and after it into `tip` (the tool
// tip, empty when there is none); false, both unchanged, when the command has
// no entry.
bool TzLoadCommandPrompt(unsigned id, std::string& status, std::string& tip);
