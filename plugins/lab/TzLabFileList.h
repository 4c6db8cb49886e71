// The topic files of one knowledge-base folder that Build File List Two
// offers to the file table.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The names of the regular ".htx" and ".top" files (any case) directly in
// `dir` that pass the plain-name check, in the order of the folder search.
// ".", "..", folders and other files are skipped. An unreadable folder gives
// false and no names.
bool TzTopicFilesOf(const std::filesystem::path& dir, std::vector<std::string>& names);
