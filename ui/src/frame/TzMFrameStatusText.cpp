#include "tz/ui/frame/TzMFrameStatusText.h"

#include <cstdint>

#include "tz/kb/TzOptions.h"
#include "tz/platform/Format.h"

std::string TzJoinLines(const std::vector<TzStatusLine>& lines) {
    std::string text;
    for (const TzStatusLine& line : lines) {
        if (!text.empty()) text += '\n';
        text += line.text;
    }
    return text;
}

// ---------------------------------------------------------------------------
// Knowledge-base status

std::optional<std::string> TzKbStatusText(const TzKbStatusParts& parts) {
    if (!parts.counts || !parts.focusCount) return std::nullopt;
    const TzKbStatusParts::Counts& c = *parts.counts;
    std::string text = TzFormat("%5d Groups active\n%5d Subjects active", c.groups, c.subjects);
    text += TzFormat("\n%5d Files in file table\n%5d Links in link table", c.files, c.links);
    if (parts.doc) {
        text += TzFormat("\n%3d Focus Knowledge width", *parts.focusCount);
        text += TzFormat("\n%3d Focus Knowledge depth", static_cast<int>(parts.nodeListMax));
    }
    text += parts.pathsValid ? "\nTzB Paths are valid" : "\nTzB Paths are invalid";
    text += parts.tablesValid ? "\nTzB Tables are valid" : "\nTzB Tables are invalid";
    if (parts.doc && parts.doc->readOnly) text += "\nTzB is currently Browse Only";
    if (parts.lab && parts.doc) {
        text += parts.doc->lockedForUpdate ? "\nTzB is currently Read for Update" : "\nTzB is currently Read mode";
        if (parts.errorCount) text += TzFormat("\n%d TzB errors reported", static_cast<int>(*parts.errorCount));
        if (parts.doc->waitingForRemote) text += "\nTzB is Waiting for RSO results";
    }
    return text;
}

std::string TzKbStatusLogLine(const TzKbStatusParts& parts) {
    const TzKbStatusParts::Counts c = parts.counts.value_or(TzKbStatusParts::Counts{});
    return TzFormat("WAS144 TzB Status: Grp=%d,Sub=%d,File=%d,Node=%d,TzL=%d", c.groups, c.subjects, c.files, c.links,
                  static_cast<int>(parts.nodeListMax));
}

// ---------------------------------------------------------------------------
// Folders, user, application

std::string TzFoldersText(const TzFolderParts& parts) {
    std::string text = "WAS133 Current Directory \t= ";
    text += parts.current ? *parts.current : "Not able to get current directory.";
    text += "\nWAS133 Program Directory \t= " + parts.program;
    text += "\nWAS133 Index Directory \t= " + parts.base;
    if (!parts.tables.empty()) text += "\nWAS133 System Directory \t= " + parts.tables;
    return text;
}

std::string TzUserStatusText(const TzUserParts& parts) {
    std::string text = "TZS157 The active User Name is " + parts.name + ".";
    text += "\n\tUser ID is " + parts.id;
    if (parts.author) text += "\n\tUser is authorized for Author functions.";
    if (parts.systemOption) {
        if (parts.systemAdmin) text += "\n\tUser is authorized for System Administrator functions.";
        if (parts.groupAdmin) text += "\n\tUser is authorized for Group Administrator functions.";
    }
    if (!parts.rights.empty()) text += "\n" + parts.rights;
    return text;
}

std::string TzAppStatusText(const TzAppStatusParts& parts) {
    std::string text = "WAS119 The application execution name is " + parts.exeName + "\n";
    text += "WAS119 The application internal name is " + parts.internalName + "\n";
    text += "WAS119 The command line is " + parts.commandLine + "\n";
    text += "WAS119 The Help file is at " + parts.helpFile + "\n";
    if ((parts.options & TZOPT_LAB) && parts.actionList) text += *parts.actionList;
    if (parts.events) text += *parts.events;
    if ((parts.options & TZOPT_PRODUCTION) && parts.tasks) text += *parts.tasks;
    if (parts.store) text += *parts.store;
    if (parts.options & TZOPT_TEST) text += "WAS119 WARNING: This is a Test version of " + parts.exeName + "\n";
    if (parts.options & TZOPT_SUPPORT) text += "WAS119 WARNING: Application is in Support Mode";
    return text;
}

// ---------------------------------------------------------------------------
// Build options

std::vector<TzStatusLine> TzOptionsLines(uint32_t options, const std::optional<std::string>& updateStatus) {
    constexpr int kLevel = 12;
    struct Feature {
        uint32_t bit;
        const char* on;
        const char* off;
    };
    static const Feature kFeatures[] = {
        {TZOPT_LAB, "WAS124 This application contains the Laboratory function",
         "WAS124 This application does NOT contain the Laboratory function"},
        {TZOPT_REFERENCE, "WAS124 This application contains a Reference function",
         "WAS124 This application does NOT contain a Reference function"},
        {TZOPT_VOICE, "WAS124 This application contains a Voice function",
         "WAS124 This application does NOT contain a Voice function"},
        {TZOPT_FILEEDIT, "WAS124 This application contains a FileEdit function",
         "WAS124 This application does NOT contain a FileEdit function"},
    };
    std::vector<TzStatusLine> lines{{"WAS124 WinTzB build options:", kLevel}};
    for (const Feature& f : kFeatures) lines.push_back({(options & f.bit) ? f.on : f.off, kLevel});
    const bool test = (options & TZOPT_TEST) != 0;
    lines.push_back({TzFormat("WAS124 This application is %sa Production version",
                            (options & TZOPT_PRODUCTION) ? "" : "not "),
                     test ? -1 : kLevel});
    if (test) lines.push_back({"WAS124 This application is a Test version", kLevel});
    if (updateStatus && !updateStatus->empty()) lines.push_back({*updateStatus, -1});
    return lines;
}

long long TzAddressNumber(const void* object) {
    return static_cast<long long>(reinterpret_cast<intptr_t>(object));
}
