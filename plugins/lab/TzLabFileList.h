// The topic files of the knowledge-base folders that Build File List Two
// offers to the file table, and the look-up of a file name in that table.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class CTzD;
class CTzF;
class CTzLabReportSink;

// The names of the regular ".htx" and ".top" files (any case) directly in
// `dir` that pass the plain-name check, in the order of the folder search.
// ".", "..", folders and other files are skipped. An unreadable folder gives
// false and no names.
bool TzTopicFilesOf(const std::filesystem::path& dir, std::vector<std::string>& names);

namespace tz::lab {

// Offers the topic files of every folder of the path table to the file table
// (flag '1', the folder's place in the path table as directory id), under the
// wait cursor. A folder that cannot be read, and with `emptyIsMissing` one
// without topic files, gets the box and log line "VAS145 No first file for
// <folder>*.*"; an entry the table refuses, two log lines.
void OfferTopicFiles(CTzD& paths, CTzF& files, bool emptyIsMissing);

// Locate File Name: the box that tells whether the file table holds `name`;
// when it does, `fileId` takes its id. No table: not found.
void LocateFileName(CTzF* files, const std::string& name, int& fileId);

// List Files Missing: the entries of the file table flagged '2' (not found
// by the last table build) as a new "Missing Files Report" on `sink`, one
// "FID Len F DID Contents" row each with the file id `idWidth` wide, between
// the header and dashes lines, and closed by the dashes, the header and an
// empty line. With `pause`, when a page has got its 20th row and the entries
// read so far are a multiple of 20, the dashes line is written, `showPage`
// shows the report and "ENTER to Continue" asks for the next page: OK starts
// it (a new report with the header and dashes), Cancel ends the rows there.
void ListFilesMissing(CTzLabReportSink& sink, CTzF& files, int idWidth, bool pause,
                      const std::function<void()>& showPage);

}  // namespace tz::lab
