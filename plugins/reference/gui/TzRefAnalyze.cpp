// The reference document's analysis reports and mark commands.
#include <cstdio>
#include <string>

#include "TzRefDoc.h"
#include "tz/kb/TzApp.h"
#include "tz/platform/MessageBox.h"

namespace {

// Field numbers (1-based) of the reference record.
constexpr int kRefKey = 2, kTitle = 3, kAuthor = 4, kYear = 5, kKeywords = 8, kAbstract = 9, kNotes = 10,
              kAddress = 13, kPublisher = 14, kJournal = 16, kBookTitle = 17, kReportType = 18,
              kOrganization = 25;

const std::string& Field(const RefRecord& ref, int n) { return ref.texts[size_t(n - 1)]; }
bool IsActive(const RefRecord& ref) { return ref.deleted != 1; }

std::string Format(const char* pattern, int a) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, a);
    return text;
}

std::string Format(const char* pattern, int a, int b) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

const char* const kActiveCount = "\nActive Reference Record count is %4d";

}  // namespace

bool CTzRefDocument::IsNonStandardRefKey(const std::string& key) {
    const size_t colon = key.find(':');
    return colon == std::string::npos || key.size() - colon != 6;
}

void CTzRefDocument::MarkRefs(bool (*test)(const RefRecord&), const char* message) {
    const int first = GetFirstRefNo(), current = GetCurRefNo(), last = GetLastRefNo();
    int active = 0, marked = 0;
    for (int n = first; n <= last; ++n) {
        SelectRef(n);
        RefRecord* ref = GoToRef(n);
        if (!ref || !IsActive(*ref)) continue;
        ++active;
        if (!test(*ref)) continue;
        ref->selected = 1;
        ReplaceRef(n);  // a write failure is reported there; still counted
        ++marked;
    }
    SelectRef(current);
    TzMessageBox(Format(message, marked) + Format(kActiveCount, active), MB_ICONINFORMATION);
}

void CTzRefDocument::OnMarkWithoutKeywords() {
    MarkRefs([](const RefRecord& ref) { return Field(ref, kKeywords).empty(); },
             "DBS137 %d References marked with empty KeyWord field");
}

void CTzRefDocument::OnMarkWithoutRefKey() {
    MarkRefs([](const RefRecord& ref) { return Field(ref, kRefKey).empty(); },
             "DBS139 %d References marked with empty RefKey field");
}

void CTzRefDocument::OnMarkNonStandardRefKey() {
    MarkRefs([](const RefRecord& ref) { return IsNonStandardRefKey(Field(ref, kRefKey)); },
             "DBS140 %d References marked with non-standard RefKey field");
}

void CTzRefDocument::OnAnalyzeFieldContents() {
    struct Total {
        int field;
        const char* line;
        int length = 0;
        int count = 0;
    };
    Total totals[] = {{kTitle, "\nTotal length %4d \tfor %2d Titles"},
                      {kAuthor, "\nTotal length %4d \tfor %2d Authors"},
                      {kNotes, "\nTotal length %4d \tfor %2d Notes"},
                      {kAddress, "\nTotal length %4d \tfor %2d Addresses"},
                      {kPublisher, "\nTotal length %4d \tfor %2d Publishers"},
                      {kJournal, "\nTotal length %4d \tfor %2d Journals"},
                      {kBookTitle, "\nTotal length %4d \tfor %2d BookTitles"},
                      {kReportType, "\nTotal length %4d \tfor %2d ReportTypes"},
                      {kKeywords, "\nTotal length %4d \tfor %2d KeyWords"},
                      {kOrganization, "\nTotal length %4d \tfor %2d Organizations"},
                      {kAbstract, "\nTotal length %4d \tfor %2d Abstracts"}};
    const int current = GetCurRefNo();
    int active = 0;
    for (int n = GetFirstRefNo(), last = GetLastRefNo(); n <= last; ++n) {
        const RefRecord* ref = GoToRef(n);
        if (!ref || !IsActive(*ref)) continue;
        ++active;
        for (Total& total : totals) {
            const std::string& text = Field(*ref, total.field);
            total.length += int(text.size());
            if (!text.empty()) ++total.count;
        }
    }
    SelectRef(current);
    GoToRef(current);
    std::string report = "DBS126 Reference Field statistics\n";
    for (const Total& total : totals) report += Format(total.line, total.length, total.count);
    report += Format(kActiveCount, active);
    TzMessageBox(report, MB_ICONINFORMATION);
    if (m_pApp) m_pApp->LogMsg(report, 15);
}

void CTzRefDocument::OnValidateFields() {
    const int current = GetCurRefNo();
    int active = 0, noAuthor = 0, noYear = 0, noKey = 0, nonStandard = 0, noKeywords = 0;
    for (int n = GetFirstRefNo(), last = GetLastRefNo(); n <= last; ++n) {
        const RefRecord* ref = GoToRef(n);
        if (!ref || !IsActive(*ref)) continue;
        ++active;
        noAuthor += Field(*ref, kAuthor).empty();
        noYear += Field(*ref, kYear).empty();
        noKey += Field(*ref, kRefKey).empty();
        nonStandard += IsNonStandardRefKey(Field(*ref, kRefKey));
        noKeywords += Field(*ref, kKeywords).empty();
    }
    // The current reference is read back, so that it matches the current
    // index again for the commands that write it.
    GoToRef(current);
    const std::string report = "DBS136 Field Validation Report\n" + Format("\n%2d Author fields empty", noAuthor) +
                               Format("\n%2d Year fields empty", noYear) + Format("\n%2d RefKey fields empty", noKey) +
                               Format("\n%2d RefKeys non-standard", nonStandard) +
                               Format("\n%2d KeyWord fields empty", noKeywords) + Format(kActiveCount, active);
    TzMessageBox(report, MB_ICONINFORMATION);
    if (m_pApp) m_pApp->LogMsg(report, 15);
}
