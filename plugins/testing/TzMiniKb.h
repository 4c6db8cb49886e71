// The mini knowledge base of plugins/testing/data/MiniKB (see the README
// beside it), copied into a temporary folder that is mapped as drive C: for
// the helper's lifetime. The copy is removed when the helper goes.
#pragma once

#include <filesystem>
#include <string>

#include "TzKbBuilder.h"

class TzMiniKb : public TzKbBuilder {
public:
    explicit TzMiniKb(std::filesystem::path root, char drive = 'C') : TzKbBuilder(std::move(root), drive) {
        std::filesystem::copy(Source(), Kb(), std::filesystem::copy_options::recursive);
        std::filesystem::create_directories(Kb("Lab/HTX/Spare"));
    }

    // The fixture in the source tree (never written to).
    static std::filesystem::path Source() {
        return std::filesystem::path(TZ_SOURCE_DIR) / "plugins" / "testing" / "data" / "MiniKB";
    }
    // The first page in drive form.
    static std::string FirstPage() { return "C:\\KB1\\Home\\HTX\\Home\\KB1.top"; }
};
