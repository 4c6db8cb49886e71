// Reading records in parts on a few threads: every part is given what
// reading it alone in turn gives, however the reads end and however many
// threads take the parts, and the first part's failure reaches the caller.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "TzReadInParts.h"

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
std::string Line(uint32_t at, const char* bytes, tzref::RecordRun run) {
    std::string line = std::to_string(at) + ">" + std::to_string(run.next) + ":";
    line.append(bytes, size_t(run.records) * kLength);
    return line;
}

}  // namespace

TEST(ReadInParts, EachPartIsGivenWhatReadingItInTurnGives) {
    struct Case {
        const char* what;
        uint32_t from, to, perRun;
        uint32_t unreadable;  // index that cannot be read (skipped)
        uint32_t endAt;       // reads from here give nothing
    };
    const Case cases[] = {
        {"many parts", 0, 5000, 7, ~0u, ~0u},
        {"a last short part and a later start", 3, 2003, 64, ~0u, ~0u},
        {"one part only", 0, 5, 8, ~0u, ~0u},
        {"a record skipped", 0, 3000, 16, 1234, ~0u},
        {"the file ends early", 0, 3000, 16, ~0u, 1500},
    };
    for (const Case& c : cases) {
        auto read = [&](uint32_t at, uint32_t want, char* bytes) {
            uint32_t whole = 0;
            while (whole < want && at + whole != c.unreadable && at + whole < c.endAt) {
                FillRecord(at + whole, bytes + size_t(whole) * kLength);
                ++whole;
            }
            return tzref::RecordRun{whole, at + whole + (at + whole == c.unreadable || whole < want ? 1u : 0u)};
        };
        // Each part read alone in turn on this thread.
        const size_t parts = tzref::PartCount(c.from, c.to, c.perRun);
        std::vector<std::vector<std::string>> inTurn(parts);
        std::vector<char> buffer(size_t(c.perRun) * kLength);
        for (size_t part = 0; part < parts; ++part) {
            const uint32_t first = c.from + uint32_t(part) * c.perRun, end = std::min(c.to, first + c.perRun);
            for (uint32_t at = first;;) {
                const tzref::RecordRun run = read(at, end - at, buffer.data());
                inTurn[part].push_back(Line(at, buffer.data(), run));
                if (run.next <= at || run.next >= end) break;
                at = run.next;
            }
        }
        for (const unsigned threads : {1u, 4u}) {
            SCOPED_TRACE(testing::Message() << c.what << " on " << threads);
            std::mutex held;
            std::vector<std::vector<std::string>> given(parts);
            tzref::ReadRecordsInParts(c.from, c.to, kLength, c.perRun, threads, read,
                                      [&](size_t part, uint32_t at, const char* bytes, tzref::RecordRun run) {
                                          std::lock_guard<std::mutex> lock(held);
                                          given[part].push_back(Line(at, bytes, run));
                                      });
            EXPECT_EQ(given, inTurn);
        }
    }
}

TEST(ReadInParts, TheFirstPartsFailureReachesTheCallerAndEndsTheTaking) {
    for (const unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        // Reads fail from part 4 on: the failure raised is part 4's.
        auto read = [](uint32_t at, uint32_t want, char* bytes) {
            if (at >= 400) throw std::runtime_error("read of part " + std::to_string(at / 100));
            for (uint32_t i = 0; i < want; ++i) FillRecord(at + i, bytes + size_t(i) * kLength);
            return tzref::RecordRun{want, at + want};
        };
        std::mutex held;
        std::map<size_t, uint32_t> used;
        try {
            tzref::ReadRecordsInParts(0, 1000, kLength, 100, threads, read,
                                      [&](size_t part, uint32_t at, const char*, tzref::RecordRun) {
                                          std::lock_guard<std::mutex> lock(held);
                                          used[part] = at;
                                      });
            ADD_FAILURE() << "no failure raised";
        } catch (const std::runtime_error& failure) {
            EXPECT_STREQ(failure.what(), "read of part 4");
        }
        for (size_t part = 0; part < 4; ++part) EXPECT_EQ(used.count(part), 1u) << part;

        // A use that fails: the parts still untaken are not read. Reads
        // past the failing part take a moment each, so that the other
        // threads cannot take every part while the failure is on its way
        // out, however the threads are scheduled.
        std::atomic<int> reads{0};
        auto counted = [&](uint32_t at, uint32_t want, char* bytes) {
            ++reads;
            if (at >= 300) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            for (uint32_t i = 0; i < want; ++i) FillRecord(at + i, bytes + size_t(i) * kLength);
            return tzref::RecordRun{want, at + want};
        };
        auto failing = [](size_t part, uint32_t, const char*, tzref::RecordRun) {
            if (part == 2) throw std::logic_error("use failed");
        };
        EXPECT_THROW(tzref::ReadRecordsInParts(0, 100000, kLength, 100, threads, counted, failing), std::logic_error);
        EXPECT_LT(reads, 1000);
    }
}
