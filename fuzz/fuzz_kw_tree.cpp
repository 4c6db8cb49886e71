// Feeds arbitrary bytes as a keyword-tree file (".flk") to the reference
// core: the file is read within its own bytes, a load that fails leaves an
// empty tree, a tree that loads stores again to bytes that load to the same
// tree, and the file keeps its bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "TextTableFuzz.h"
#include "TzKWTreeFile.h"

namespace {

bool SameTree(const CTzRList& a, const CTzRList& b) {
    if (a.GetCount() != b.GetCount() || a.GetNextId() != b.GetNextId()) return false;
    for (std::size_t i = 0; i < a.GetCount(); ++i) {
        const CTzRLE& x = *a.GetAt(i);
        const CTzRLE& y = *b.GetAt(i);
        if (x.GetName() != y.GetName() || x.GetId() != y.GetId()) return false;
        if (x.GetNumbers().GetCount() != y.GetNumbers().GetCount()) return false;
        for (std::size_t n = 0; n < x.GetNumbers().GetCount(); ++n)
            if (x.GetNumbers().GetAt(n) != y.GetNumbers().GetAt(n)) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzztext::App();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string path = "C:\\KB1\\Fuzz.flk";
    fuzztext::WriteFile(path, bytes);

    CTzKWTreeFile file;
    fuzztext::Require(file.Open(path), "the tree file opens");
    CTzRList tree;
    const CTzKWTreeFile::Load result = file.LoadTree(tree);
    file.Close();
    fuzztext::Require(fuzztext::ReadFile(path) == bytes, "loading keeps the file's bytes");
    switch (result) {
        case CTzKWTreeFile::Load::empty:
            fuzztext::Require(bytes.empty() && tree.GetCount() == 0, "only an empty file is empty");
            break;
        case CTzKWTreeFile::Load::damaged:
            fuzztext::Require(tree.GetCount() == 0 && tree.GetNextId() == 1, "a damaged file gives an empty tree");
            break;
        case CTzKWTreeFile::Load::failed:
            fuzztext::Require(false, "an open file reads");
            break;
        case CTzKWTreeFile::Load::loaded: {
            fuzztext::Require(CTzKWTreeFile::CheckTree(tree).empty(), "a loaded tree is sound");
            const std::string stored = CTzKWTreeFile::Encode(tree);
            CTzRList again;
            CTzKWTreeFile::Decode(stored, again);
            fuzztext::Require(SameTree(tree, again), "a loaded tree stores and loads again the same");
            fuzztext::Require(CTzKWTreeFile::Encode(again) == stored, "storing is stable");
            break;
        }
    }
    return 0;
}
