// The paged listing over a recording sink: the line limit in both forms and
// the pause every 20 entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TzLabReport.h"

namespace {

struct RecordingSink : CTzLabReportSink {
    void BeginReport() override {
        lines.clear();
        ++reports;
    }
    void WriteLine(const std::string& line) override { lines.push_back(line); }
    long Entries() const { return std::count_if(lines.begin(), lines.end(), [](auto& l) { return l[0] == 'e'; }); }
    std::vector<std::string> lines;
    int reports = 0;
};

using Form = CTzLabPagedListing::LimitForm;

// Runs a listing of `total` entries; with `pause`, the answers say OK (true)
// or Cancel in turn at each pause, OK once they run out.
struct ListingRun {
    int written = 0;  // entries the listing accepted before it ended
    RecordingSink sink;
};
ListingRun List(int total, int limit, Form form, std::vector<bool> answers, bool pause) {
    ListingRun run;
    CTzLabPagedListing listing(run.sink, {"Name"}, "----");
    listing.SetLineLimit(limit, form);
    size_t asked = 0;
    if (pause) listing.SetPause([&] { return asked < answers.size() ? answers[asked++] : true; });
    listing.Begin();
    for (int i = 0; i < total; ++i) {
        ++run.written;
        if (!listing.Add("e" + std::to_string(i))) break;
    }
    listing.End({"closing"});
    return run;
}

}  // namespace

TEST(TzLabPagedListing, LimitsAndPauses) {
    struct Case {
        const char* name;
        int total, limit;
        Form form;
        bool pause;
        std::vector<bool> answers;
        int written;   // entries written in all
        int reports;   // new screens started
        long onLast;   // entries on the last screen
    };
    const Case cases[] = {
        {"limit counted after adding", 250, 100, Form::kAfterAdding, false, {}, 100, 0, 100},
        {"limit tested before adding", 250, 100, Form::kBeforeAdding, false, {}, 101, 0, 101},
        {"short listing under the limit", 5, 100, Form::kAfterAdding, false, {}, 5, 0, 5},
        {"pause: OK twice then Cancel", 250, 100, Form::kAfterAdding, true, {true, true, false}, 60, 2, 20},
        {"pause: no limit when going on", 250, 100, Form::kBeforeAdding, true, {}, 250, 12, 10},
        {"pause: Cancel at once", 250, 100, Form::kAfterAdding, true, {false}, 20, 0, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListingRun run = List(c.total, c.limit, c.form, c.answers, c.pause);
        EXPECT_EQ(run.written, c.written);
        EXPECT_EQ(run.sink.reports, c.reports);
        EXPECT_EQ(run.sink.Entries(), c.onLast);
        // Every screen starts with its header; the closing lines are kept.
        ASSERT_GE(run.sink.lines.size(), 4u);
        EXPECT_EQ(run.sink.lines.front(), "Name");
        const auto n = run.sink.lines.size();
        EXPECT_EQ(run.sink.lines[n - 3], "----");
        EXPECT_EQ(run.sink.lines[n - 2], "Name");
        EXPECT_EQ(run.sink.lines[n - 1], "closing");
    }
}

// A pausing listing closes its last page with the dashes only when entries
// followed the last pause; Ended tells a Cancel or the line limit from
// running out of entries.
TEST(TzLabPagedListing, ClosePageAndEnded) {
    struct Case {
        const char* name;
        int total;
        bool pause;
        bool answer;  // at each pause
        bool ended;
        bool dashes;  // ClosePage wrote the dashes line
    };
    const Case cases[] = {
        {"part of a page", 12, true, true, false, true},
        {"a whole page, going on", 20, true, true, false, false},
        {"Cancel at the first pause", 30, true, false, true, false},
        {"line limit reached", 30, false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink sink;
        CTzLabPagedListing listing(sink, {"Name"}, "----");
        listing.SetLineLimit(25, Form::kAfterAdding);
        if (c.pause) listing.SetPause([&] { return c.answer; });
        listing.Begin();
        for (int i = 0; i < c.total; ++i)
            if (!listing.Add("e" + std::to_string(i))) break;
        EXPECT_EQ(listing.Ended(), c.ended);
        const size_t before = sink.lines.size();
        listing.ClosePage();
        EXPECT_EQ(sink.lines.size() - before, c.dashes ? 1u : 0u);
        if (c.dashes) EXPECT_EQ(sink.lines.back(), "----");
    }
}
