// The texts of the main frame's status boxes, with parts missing: a missing
// table, focus list, document, log or component leaves out its lines, or
// the whole box where that is the rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tz/kb/TzOptions.h"
#include "tz/ui/frame/TzMFrameStatusText.h"

namespace {
TzKbStatusParts FullKb() {
    TzKbStatusParts p;
    p.counts = TzKbStatusParts::Counts{3, 12, 140, 977};
    p.nodeListMax = 9;
    p.focusCount = 4;
    p.pathsValid = true;
    p.tablesValid = false;
    return p;
}
}  // namespace

TEST(TzKbStatusText, LinesFollowTheDocumentTheLabSwitchAndTheLog) {
    const std::string base =
        "    3 Groups active\n   12 Subjects active\n  140 Files in file table\n  977 Links in link table";
    const std::string focus = "\n  4 Focus Knowledge width\n  9 Focus Knowledge depth";
    const std::string valid = "\nTzB Paths are valid\nTzB Tables are invalid";
    using Doc = TzKbStatusParts::TopicDoc;
    struct Case {
        const char* what;
        std::optional<Doc> doc;
        bool lab;
        std::optional<uint32_t> errors;
        std::string text;
    } cases[] = {
        {"no document: counts and the two validity lines only", std::nullopt, true, 7u, base + valid},
        {"a document without the lab", Doc{false, true, true}, false, 7u, base + focus + valid},
        {"a read-only document", Doc{true, false, false}, false, std::nullopt,
         base + focus + valid + "\nTzB is currently Browse Only"},
        {"lab, read mode, no log", Doc{false, false, false}, true, std::nullopt,
         base + focus + valid + "\nTzB is currently Read mode"},
        {"lab, locked for update, errors, waiting for the other workstation", Doc{false, true, true}, true, 7u,
         base + focus + valid +
             "\nTzB is currently Read for Update\n7 TzB errors reported\nTzB is Waiting for RSO results"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TzKbStatusParts p = FullKb();
        p.doc = c.doc;
        p.lab = c.lab;
        p.errorCount = c.errors;
        EXPECT_EQ(TzKbStatusText(p), c.text);
    }
}

TEST(TzKbStatusText, NothingWithoutTheTablesOrTheFocusList) {
    TzKbStatusParts noTables = FullKb();
    noTables.counts.reset();
    EXPECT_FALSE(TzKbStatusText(noTables));
    TzKbStatusParts noFocus = FullKb();
    noFocus.focusCount.reset();
    EXPECT_FALSE(TzKbStatusText(noFocus));

    TzKbStatusParts p = FullKb();
    p.pathsValid = false;
    p.tablesValid = true;
    EXPECT_NE(TzKbStatusText(p)->find("\nTzB Paths are invalid\nTzB Tables are valid"), std::string::npos);
    EXPECT_EQ(TzKbStatusLogLine(p), "WAS144 TzB Status: Grp=3,Sub=12,File=140,Node=977,TzL=9");
}

TEST(TzFoldersText, UnreadableCurrentFolderAndNoTablesFolder) {
    TzFolderParts p{std::nullopt, "C:\\Prog\\", "C:\\KB1\\", ""};
    EXPECT_EQ(TzFoldersText(p), "WAS133 Current Directory \t= Not able to get current directory."
                                "\nWAS133 Program Directory \t= C:\\Prog\\\nWAS133 Index Directory \t= C:\\KB1\\");
    p.current = "C:\\Work";
    p.tables = "C:\\Sys\\";
    EXPECT_EQ(TzFoldersText(p), "WAS133 Current Directory \t= C:\\Work\nWAS133 Program Directory \t= C:\\Prog\\"
                                "\nWAS133 Index Directory \t= C:\\KB1\\\nWAS133 System Directory \t= C:\\Sys\\");
}

TEST(TzUserStatusText, AdministratorLinesOnlyWithTheSystemSwitch) {
    const std::string head = "TZS157 The active User Name is Ann Lee.\n\tUser ID is ann";
    const std::string author = "\n\tUser is authorized for Author functions.";
    const std::string admins = "\n\tUser is authorized for System Administrator functions."
                               "\n\tUser is authorized for Group Administrator functions.";
    TzUserParts p{"Ann Lee", "ann", true, true, true, false, ""};
    EXPECT_EQ(TzUserStatusText(p), head + author);  // an administrator, but no system switch
    p.systemOption = true;
    p.rights = "KES111 User is not TzB Owner\n";
    EXPECT_EQ(TzUserStatusText(p), head + author + admins + "\nKES111 User is not TzB Owner\n");
    p = TzUserParts{"Ann Lee", "ann", false, false, true, true, ""};
    EXPECT_EQ(TzUserStatusText(p), head + "\n\tUser is authorized for Group Administrator functions.");
}

TEST(TzAppStatusText, ComponentLinesUnderTheirSwitchesAndOnlyWhenPresent) {
    const std::string head = "WAS119 The application execution name is WinVLO\n"
                             "WAS119 The application internal name is Lantern Notebook\n"
                             "WAS119 The command line is \nWAS119 The Help file is at \n";
    TzAppStatusParts p;
    p.exeName = "WinVLO";
    p.internalName = "Lantern Notebook";
    EXPECT_EQ(TzAppStatusText(p), head);  // no components, no switches

    p.actionList = "A\n";
    p.events = "E\n";
    p.tasks = "T\n";
    p.store = "S\n";
    EXPECT_EQ(TzAppStatusText(p), head + "E\nS\n");
    p.options = TZOPT_LAB | TZOPT_PRODUCTION | TZOPT_TEST | TZOPT_SUPPORT;
    EXPECT_EQ(TzAppStatusText(p), head + "A\nE\nT\nS\n" + "WAS119 WARNING: This is a Test version of WinVLO\n" +
                                      "WAS119 WARNING: Application is in Support Mode");
}

TEST(TzOptionsLines, ProductionAndTestLinesAndTheirLogLevels) {
    auto texts = [](const std::vector<TzStatusLine>& lines, bool logged) {
        std::vector<std::string> t;
        for (const TzStatusLine& l : lines)
            if (!logged || l.level == 12) t.push_back(l.text);
        return t;
    };
    const std::vector<std::string> off = {"WAS124 WinTzB build options:",
                                          "WAS124 This application does NOT contain the Laboratory function",
                                          "WAS124 This application does NOT contain a Reference function",
                                          "WAS124 This application does NOT contain a Voice function",
                                          "WAS124 This application does NOT contain a FileEdit function",
                                          "WAS124 This application is not a Production version"};
    const std::vector<TzStatusLine> none = TzOptionsLines(0, std::nullopt);
    EXPECT_EQ(texts(none, false), off);
    EXPECT_EQ(texts(none, true), off);  // all six logged

    const uint32_t all = TZOPT_LAB | TZOPT_REFERENCE | TZOPT_VOICE | TZOPT_FILEEDIT | TZOPT_PRODUCTION | TZOPT_TEST;
    const std::vector<TzStatusLine> lines = TzOptionsLines(all, std::string("DIS100 Update status"));
    const std::vector<std::string> shown = {"WAS124 WinTzB build options:",
                                            "WAS124 This application contains the Laboratory function",
                                            "WAS124 This application contains a Reference function",
                                            "WAS124 This application contains a Voice function",
                                            "WAS124 This application contains a FileEdit function",
                                            "WAS124 This application is a Production version",
                                            "WAS124 This application is a Test version",
                                            "DIS100 Update status"};
    EXPECT_EQ(texts(lines, false), shown);
    // The test line is logged in place of the production line; the update status is only shown.
    std::vector<std::string> logged(shown.begin(), shown.begin() + 5);
    logged.push_back("WAS124 This application is a Test version");
    EXPECT_EQ(texts(lines, true), logged);
    EXPECT_EQ(TzJoinLines({{"a", 1}, {"b", -1}}), "a\nb");
}
