#include <gtest/gtest.h>

#include "tz/platform/PlainName.h"

#include <string>

namespace {

using namespace std::string_literals;

struct NameCase {
    std::string name;
    bool plain;
};

TEST(PlainNameTest, RefusesEveryNameThatCouldReachAnotherFolder) {
    const std::string longest(tz::kMaxPlainNameLength, 'n');
    const NameCase cases[] = {
        {"Mint.htx", true},
        {"USR", true},
        {"a..b", true},                 // dots inside a name are only dots
        {".hidden", true},
        {"Kr\xE4uter \xFF.htx", true},  // bytes above 127 are kept as they are
        {longest, true},
        {"", false},
        {".", false},
        {"..", false},
        {"a/b", false},
        {"a\\b", false},
        {"..\\..\\Outside.htx", false},
        {"C:x", false},
        {"C:", false},
        {"a\nb", false},
        {"a\rb", false},
        {"a\tb", false},
        {"\x1F", false},
        {"a\x7F", false},
        {"Mint\0.htx"s, false},  // a NUL would cut the name short
        {longest + "n", false},
    };
    for (const NameCase& c : cases) EXPECT_EQ(tz::IsPlainName(c.name), c.plain) << "name '" << c.name << "'";
}

TEST(PlainNameTest, DrivePartIsOneLetterAndAColon) {
    for (const char* drive : {"C:", "d:", "Z:"}) EXPECT_TRUE(tz::IsDrivePart(drive)) << drive;
    for (const char* drive : {"", "C", "1:", "CC:", ":", "/tmp/x:", "\\\\server:", "C:\\", "\xC4:"})
        EXPECT_FALSE(tz::IsDrivePart(drive)) << drive;
}

}  // namespace
