// The keyword-tree file (".flk"): exactly one archive of the keyword tree, a
// CTzRList of list type 0, with no header and no trailer:
//   entry count (16 bits; FF FF and 32 bits from 65535 on), the entries as
//   tagged CTzRLE objects (name, identifier, number set inline: a count and
//   tagged CTzNumObj numbers), then the list's next identifier (32 bits).
// Bytes behind the archive are ignored on reading.
//
// The file is held open by its document for reading and writing, created when
// missing and never emptied by the open, with other writers denied. A save
// replaces the whole content through the platform's journalled rewrite of the
// held file: a save that fails leaves the previous tree, and a shorter tree
// leaves nothing of the longer one behind it.
//
// Reading is bounded by the file: no count or length read from it may exceed
// the bytes it holds, so damaged bytes end the load with an archive error
// instead of a large allocation.
#pragma once

#include <string>

#include "tz/kb/TzRList.h"
#include "tz/platform/File.h"

class CTzKWTreeFile {
public:
    enum class Load {
        loaded,   // the tree holds the file's archive
        empty,    // a file of length 0: the tree is left as it was
        failed,   // the file is not open or cannot be read: the tree is left as it was
        damaged,  // the bytes are not an archive of a sound tree: the tree is emptied
    };

    // Opens path (drive form or native) once and keeps it open; true at once
    // when it is open already. An empty path or a refused open keeps nothing
    // (the next call tries again) and gives false with ErrorText set.
    bool Open(const std::string& path);
    bool IsOpen() const { return m_file.IsOpen(); }
    void Close() { m_file.Close(); }

    // Reads the file's archive into tree. On `damaged` the tree is empty
    // (list type kept, next identifier 1) and ErrorText names the fault: the
    // bytes are no archive, or the tree they hold fails CheckTree.
    Load LoadTree(CTzRList& tree);
    // Why a loaded tree cannot be edited safely, or empty when it can: two
    // entries of one name or of one identifier, an identifier 0, a number 0
    // or a number twice in an entry, a next identifier not above every
    // identifier in use.
    static std::string CheckTree(const CTzRList& tree);
    // Replaces the file's content by the archive of tree (an empty tree too).
    // False with ErrorText set when the file is not open or the rewrite
    // failed; the file then holds the previous content.
    bool SaveTree(const CTzRList& tree);

    const std::string& ErrorText() const { return m_error; }

    // The archive of tree, and tree from such bytes (throws CArchiveException
    // when they are not one; what was read stays in tree).
    static std::string Encode(const CTzRList& tree);
    static void Decode(const std::string& bytes, CTzRList& tree);

private:
    TzFile m_file;
    std::string m_error;
};
