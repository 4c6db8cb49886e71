#include "tz/core/TzProofTable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "TzTestFolder.h"

namespace {

using Clock = TzStanding::Clock;
using Rank = TzStanding::Rank;
using WallClock = std::chrono::system_clock;

class ProofTable : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }
    std::string Path() const { return (m_folder / kProofTableName).string(); }
    std::string Text() const {
        std::ifstream in(Path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void Write(const std::string& text) const { std::ofstream(Path(), std::ios::binary) << text; }

    std::filesystem::path m_folder = TzTestFolder("proofs");
};

// The time of the user's pair in the standing, on the wall clock.
WallClock::time_point WhenProved(const TzStanding& standing, const std::string& user, const std::string& address) {
    for (const auto& proof : standing.Proofs(Clock::now(), WallClock::now()))
        if (proof.user == user && proof.address == address) return proof.when;
    return {};
}

}  // namespace

// What users proved comes back after a restart with its times: the pairs,
// their addresses' and blocks' standing, and which pair is the oldest.
TEST_F(ProofTable, ThePairsComeBackWithTheirTimes) {
    TzStanding before;
    const auto now = Clock::now();
    before.NoteProved("Ann", "10.0.1.1", now - std::chrono::hours(2));
    before.NoteProved("bob", "2001:db8::7", now);
    before.NoteFailed("10.0.3.1", now);  // failures are not kept
    ASSERT_TRUE(TzSaveProofs(Path(), before));
    const std::string text = Text();
    EXPECT_NE(text.find("0<>0<>001<>"), std::string::npos) << text;
    EXPECT_NE(text.find("<>bob<>2001:db8::7<>"), std::string::npos) << text;
    EXPECT_NE(text.find("<>\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("10.0.3.1"), std::string::npos) << text;

    TzStanding after;
    EXPECT_EQ(TzLoadProofs(Path(), after), 2u);
    EXPECT_EQ(after.Of("ann", "10.0.1.1", now), Rank::ProvedUser);
    EXPECT_EQ(after.Of("bob", "2001:db8::7", now), Rank::ProvedUser);
    EXPECT_EQ(after.Of("10.0.1.9", now), Rank::ProvedBlock);
    EXPECT_EQ(after.Of("10.0.3.1", now), Rank::Unknown);
    const auto ago = WallClock::now() - WhenProved(after, "ann", "10.0.1.1");
    EXPECT_GT(ago, std::chrono::minutes(119));
    EXPECT_LT(ago, std::chrono::minutes(121));
    // A pair proved since the save keeps its later time.
    TzStanding proved;
    proved.NoteProved("ann", "10.0.1.1", Clock::now());
    TzLoadProofs(Path(), proved);
    EXPECT_LT(WallClock::now() - WhenProved(proved, "ann", "10.0.1.1"), std::chrono::minutes(1));
}

// A record that is not a proved pair is passed over; the rest count. A
// missing file, or one past the size a table of pairs can have, gives none.
TEST_F(ProofTable, ALoadTakesOnlyProvedPairs) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(WallClock::now().time_since_epoch()).count();
    const std::string at = std::to_string(seconds - 60);
    Write("0<>0<>001<>d<>t<>ann<>10.0.1.1<>" + at + "<>\r\n"
          "1<>0<>002<>d<>t<>old<>10.0.1.2<>" + at + "<>\r\n"        // not in use
          "0<>0<>003<>d<>t<>bob<>host.example<>" + at + "<>\r\n"    // not an address
          "0<>0<>004<>d<>t<>bob<>10.0.1.300<>" + at + "<>\r\n"
          "0<>0<>005<>d<>t<>bob<>10.0.1.4<>soon<>\r\n"              // not a time
          "0<>0<>006<>d<>t<><>10.0.1.5<>" + at + "<>\r\n"           // no user
          "garbage\r\n"
          "0<>0<>007<>d<>t<>cy<>10.0.2.1<>" + std::to_string(seconds + 86400) + "<>\n");  // tomorrow: now
    TzStanding standing;
    EXPECT_EQ(TzLoadProofs(Path(), standing), 2u);
    EXPECT_TRUE(standing.Proved("ann", "10.0.1.1"));
    EXPECT_TRUE(standing.Proved("cy", "10.0.2.1"));
    EXPECT_FALSE(standing.Proved("old", "10.0.1.2"));
    EXPECT_LE(WhenProved(standing, "cy", "10.0.2.1"), WallClock::now());

    Write(std::string(kMaxProofTableBytes + 1, '\n'));
    EXPECT_EQ(TzLoadProofs(Path(), standing), 0u);
    std::filesystem::remove(Path());
    EXPECT_EQ(TzLoadProofs(Path(), standing), 0u);
}

// The table holds the latest pairs the standing keeps, and no more are
// taken from a longer one.
TEST_F(ProofTable, TheTableIsBounded) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(WallClock::now().time_since_epoch()).count();
    std::string text;
    const std::size_t records = TzStanding::kMaxKept + 10;
    for (std::size_t i = 0; i < records; ++i)
        text += "0<>0<>1<>d<>t<>u" + std::to_string(i) + "<>10.1.0.1<>" + std::to_string(seconds - long(i)) + "<>\r\n";
    Write(text);
    TzStanding standing;
    EXPECT_EQ(TzLoadProofs(Path(), standing), TzStanding::kMaxKept);
    EXPECT_TRUE(standing.Proved("u0", "10.1.0.1"));
    EXPECT_FALSE(standing.Proved("u" + std::to_string(records - 1), "10.1.0.1"));
    ASSERT_TRUE(TzSaveProofs(Path(), standing));
    const std::string saved = Text();
    EXPECT_EQ(std::size_t(std::count(saved.begin(), saved.end(), '\n')), TzStanding::kMaxKept);
}

// The process's saver writes once proofs were noted, not again until the
// next one and its time, and at once when asked.
TEST_F(ProofTable, TheSaverWritesWhenProofsWereNoted) {
    TzProofSaver saver;
    const auto now = Clock::now();
    TzProcessStanding().NoteProved("ann", "10.0.1.1", now);
    EXPECT_TRUE(saver.Save(Path(), now, false));
    EXPECT_NE(Text().find("<>ann<>10.0.1.1<>"), std::string::npos);
    EXPECT_FALSE(saver.Save(Path(), now + std::chrono::minutes(1), true));  // nothing new
    TzProcessStanding().NoteProved("bob", "10.0.1.2", now);
    EXPECT_FALSE(saver.Save(Path(), now + std::chrono::seconds(1), false));  // too soon
    EXPECT_TRUE(saver.Save(Path(), now + TzProofSaver::kEvery, false));
    TzProcessStanding().NoteProved("cy", "10.0.1.3", now);
    EXPECT_TRUE(saver.Save(Path(), now + TzProofSaver::kEvery, true));
    EXPECT_NE(Text().find("<>cy<>10.0.1.3<>"), std::string::npos);
    TzProcessStanding().Forget();
}
