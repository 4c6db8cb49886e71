// Copies of the knowledge base into dated folders: the backup and archive
// events copy the base folder themselves, with the file system, instead of
// handing the work to an outside copy program.
#pragma once

#include <ctime>
#include <string>

// Dated sub-folder patterns of the copies (strftime).
inline constexpr const char* kTzBackupPattern = "\\BkpY%y\\M%mD%d\\H%HM%M\\";
inline constexpr const char* kTzArchivePattern = "\\ArcY%y\\M%mD%d\\H%HM%M\\";

// The folder a copy of source goes to: target + the time formatted with the
// pattern, then, for a source with a drive (a ':'), the drive letter and the
// source's text after the first ':'. "C:\KB\KB1\" into "E:\Save" at 14:30 on
// 22 April 2011 with the backup pattern gives
// "E:\Save\BkpY11\M04D22\H14M30\C\KB\KB1\".
std::string TzKbCopyTarget(const std::string& target, const std::string& source, const char* pattern,
                           std::time_t when);

// Copies every file and folder below source (a folder, system or native
// form) into target (created as needed); files that are there already are
// replaced, symbolic links are copied as links. False, with the reason in
// error, when either folder cannot be reached, source is no folder, target
// lies inside source, or a file cannot be copied.
bool TzCopyTree(const std::string& source, const std::string& target, std::string& error);
