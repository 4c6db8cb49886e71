#include <gtest/gtest.h>

#include <string>

#include "TzSelLinkName.h"

TEST(TzSelLinkName, CutsTheNameOutOfTheSelection) {
    struct Case {
        const char* selection;
        bool found;
        const char* name;
    };
    const Case cases[] = {
        {"^Node Name^ more words", true, "Node Name"},
        {"Name~more text", true, "Name"},
        {"^Name;;comment^", true, "Name"},
        {"Plain;text", true, "Plain;text"},  // no mark: the ';' stays
        {"Name~a;b", true, "Name"},
        {"^", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selection);
        std::string name;
        EXPECT_EQ(TzSelLinkName(c.selection, name), c.found);
        if (c.found) EXPECT_EQ(name, c.name);
    }
}
