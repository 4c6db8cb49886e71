// Reading records a few runs ahead on a thread of its own: every run reaches
// the calling thread in file order with the bytes read, however the reads
// end, and failures on either side end the reading.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "TzReadAhead.h"

namespace {

constexpr uint32_t kLength = 8;

// Record i holds its index in every byte pair.
void FillRecord(uint32_t i, char* bytes) {
    for (uint32_t b = 0; b < kLength; b += 2) {
        bytes[b] = char(i & 0xFF);
        bytes[b + 1] = char(i >> 8);
    }
}

// One line per use: where the run starts, what it gave and its records.
struct Seen {
    std::vector<std::string> lines;
    void Use(uint32_t at, const char* bytes, tzref::RecordRun run) {
        std::string line = std::to_string(at) + ">" + std::to_string(run.next) + ":";
        line.append(bytes, size_t(run.records) * kLength);
        lines.push_back(std::move(line));
    }
};

}  // namespace

TEST(ReadAhead, RunsArriveInFileOrderAsReadInTurnWouldGiveThem) {
    struct Case {
        const char* what;
        uint32_t from, to, perRun;
        uint32_t unreadable;  // index that cannot be read (skipped)
        uint32_t endAt;       // reads from here give nothing
    };
    const Case cases[] = {
        {"many runs", 0, 5000, 7, ~0u, ~0u},
        {"a last short run and a later start", 3, 2003, 64, ~0u, ~0u},
        {"one run only", 0, 5, 8, ~0u, ~0u},
        {"a record skipped", 0, 3000, 16, 1234, ~0u},
        {"the file ends early", 0, 3000, 16, ~0u, 1500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto read = [&](uint32_t at, uint32_t want, char* bytes) {
            uint32_t whole = 0;
            while (whole < want && at + whole != c.unreadable && at + whole < c.endAt) {
                FillRecord(at + whole, bytes + size_t(whole) * kLength);
                ++whole;
            }
            return tzref::RecordRun{whole, at + whole + (at + whole == c.unreadable ? 1u : 0u)};
        };
        Seen ahead;
        tzref::ReadRecordsAhead(c.from, c.to, kLength, c.perRun, read,
                                [&](uint32_t at, const char* bytes, tzref::RecordRun run) { ahead.Use(at, bytes, run); });
        // The same reads and uses in turn on this thread.
        Seen inTurn;
        std::vector<char> buffer(size_t(c.perRun) * kLength);
        for (uint32_t at = c.from;;) {
            const tzref::RecordRun run = read(at, std::min(c.perRun, c.to - at), buffer.data());
            inTurn.Use(at, buffer.data(), run);
            if (run.next <= at || run.next >= c.to) break;
            at = run.next;
        }
        EXPECT_EQ(ahead.lines, inTurn.lines);
    }
}

TEST(ReadAhead, AFailureOnEitherSideEndsTheReadingAndReachesTheCaller) {
    auto read = [](uint32_t at, uint32_t want, char* bytes) {
        if (at >= 400) throw std::runtime_error("read failed");
        for (uint32_t i = 0; i < want; ++i) FillRecord(at + i, bytes + size_t(i) * kLength);
        return tzref::RecordRun{want, at + want};
    };
    // A failed read: the runs before it are used, then the failure is raised.
    std::vector<uint32_t> used;
    auto use = [&](uint32_t at, const char*, tzref::RecordRun) { used.push_back(at); };
    EXPECT_THROW(tzref::ReadRecordsAhead(0, 1000, kLength, 100, read, use), std::runtime_error);
    EXPECT_EQ(used, (std::vector<uint32_t>{0, 100, 200, 300}));

    // A failed use: the reader stops and the failure is raised.
    int reads = 0;
    auto counted = [&](uint32_t at, uint32_t want, char* bytes) {
        ++reads;
        for (uint32_t i = 0; i < want; ++i) FillRecord(at + i, bytes + size_t(i) * kLength);
        return tzref::RecordRun{want, at + want};
    };
    auto failing = [](uint32_t at, const char*, tzref::RecordRun) {
        if (at == 200) throw std::logic_error("use failed");
    };
    EXPECT_THROW(tzref::ReadRecordsAhead(0, 100000, kLength, 100, counted, failing), std::logic_error);
    EXPECT_LT(reads, 1000);
}
