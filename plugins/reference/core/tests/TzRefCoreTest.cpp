// The .Ref file core against real files in a temporary folder: the bytes of
// a new file, the headers it refuses, records by index, and the codec.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "ScriptedAnswerer.h"
#include "TzRefCore.h"
#include "TzTestApp.h"
#include "TzTestFolder.h"

namespace fs = std::filesystem;
using namespace tzref;

namespace {

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string U32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = char((v >> (8 * i)) & 0xFF);
    return s;
}

std::string Header(uint32_t count, uint32_t length, uint32_t extra, uint32_t charset = 0,
                   uint32_t signature = kSignature, int32_t first = 101) {
    return U32(count) + U32(length) + U32(extra) + U32(signature) + U32(charset) + U32(uint32_t(first));
}

// A new record's bytes: number, flags, then the default texts.
std::string NewRecordBytes(int32_t refNo, uint32_t length, const std::string& type = "") {
    std::string text = type + "<><><><><><>English<>";
    for (int i = 0; i < 24; ++i) text += "<>";
    std::string rec = U32(uint32_t(refNo)) + U32(0) + U32(0) + text;
    rec.resize(length, '\0');
    return rec;
}

class RefCore : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = TzTestFolder("tzref");
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_path = m_dir / "Refs.Ref";
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Opens m_path with new records of the defaults (the type of `m_type`).
    bool Open(CTzRefFile& file, uint32_t newLength = kDefaultRecordLength) {
        return file.Open(m_path.string(), newLength, [&](uint32_t index) -> const char* {
            RefRecord ref;
            ref.texts[0] = m_type;
            InitNewRecord(ref, file.Extra().firstRefNo + int32_t(index));
            EncodeRef(ref, file.Header().recordLength, m_buffer);
            return m_buffer.data();
        });
    }

    CTzTestApp m_app;
    TzScriptedAnswerer m_boxes;
    fs::path m_dir, m_path;
    std::string m_type;
    RecordBuffer m_buffer{};
};

TEST_F(RefCore, EmptyFileBecomesHeaderAndOneBlankRecord) {
    WriteBytes(m_path, "");
    CTzRefFile file;
    ASSERT_TRUE(Open(file));
    file.Close();
    std::string bytes = ReadBytes(m_path);
    ASSERT_EQ(bytes.size(), 24u + 4000u);
    EXPECT_EQ(bytes, Header(1, 4000, 12) + NewRecordBytes(101, 4000));
    EXPECT_EQ(bytes, ReadBytes(fs::path(TZ_REF_DATA) / "New4000.Ref"));
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(RefCore, SecondOpenerIsRefused) {
    WriteBytes(m_path, "");
    CTzRefFile first, second;
    ASSERT_TRUE(Open(first));
    EXPECT_FALSE(Open(second));
    first.Close();
    EXPECT_TRUE(Open(second));
}

TEST_F(RefCore, BadHeadersAreRefusedWithAMessage) {
    const std::string rec = NewRecordBytes(101, 100);
    struct Case {
        const char* name;
        std::string bytes;
        std::string message;  // the box's text starts with it
        bool namesFile;
    } cases[] = {
        {"five bytes", "\x01\x00\x00\x00\x64", "DBS127 Cannot read the header of", true},
        {"ANSI before signature", Header(1, 100, 12, 1, 0x12345678) + rec,
         "DBS127 Cannot read RefFile.\nANSI version of file expected.", false},
        {"bad signature", Header(1, 100, 12, 0, 0x12345678) + rec, "DBS127 Invalid FILE_SIGNATURE.", false},
        {"record length 7577", Header(1, 7577, 12) + std::string(7577, '\0'), "DBS127 Record length 7577", true},
        {"record length 12", Header(1, 12, 12) + std::string(12, '\0'), "DBS127 Record length 12", true},
        {"extra header 11", Header(1, 100, 11) + rec, "DBS127 Extra header length 11", true},
        {"extra header 0", Header(1, 100, 0) + rec, "DBS127 Extra header length 0", true},
        {"count beyond the file", Header(2, 100, 12) + rec, "DBS127 ", true},
        {"huge count", Header(0xFFFFFFFFu, 7576, 12) + rec, "DBS127 ", true},
        // Numbers that run to the largest int would overflow the last
        // number, or the loops from the first to the last.
        {"first number the largest int", Header(1, 100, 12, 0, kSignature, INT32_MAX) + rec,
         "DBS127 The reference numbers of", true},
        {"last number the largest int", Header(2, 100, 12, 0, kSignature, INT32_MAX - 1) + rec + rec,
         "DBS127 The reference numbers of", true},
        {"first number the smallest int", Header(1, 100, 12, 0, kSignature, INT32_MIN) + rec,
         "DBS127 The reference numbers of", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(m_path, c.bytes);
        TzScriptedAnswerer boxes;
        CTzRefFile file;
        EXPECT_FALSE(Open(file));
        EXPECT_FALSE(file.IsOpen());
        ASSERT_EQ(boxes.Texts().size(), 1u);
        EXPECT_EQ(boxes.Texts()[0].rfind(c.message, 0), 0u) << boxes.Texts()[0];
        if (c.namesFile) {
            EXPECT_NE(boxes.Texts()[0].find(m_path.string()), std::string::npos);
        }
        EXPECT_EQ(ReadBytes(m_path), c.bytes);
    }
}

// The last number that fits is one below the largest int: the append that
// would reach it is refused and writes nothing.
TEST_F(RefCore, AppendStopsBelowTheLargestNumber) {
    const std::string bytes = Header(1, 100, 12, 0, kSignature, INT32_MAX - 2) + NewRecordBytes(INT32_MAX - 2, 100);
    WriteBytes(m_path, bytes);
    CTzRefFile file;
    ASSERT_TRUE(Open(file));
    const std::string rec = NewRecordBytes(INT32_MAX - 1, 100);
    uint32_t index = 0;
    ASSERT_TRUE(file.AppendRecord(rec.data(), index));
    const std::string two = ReadBytes(m_path);
    EXPECT_FALSE(file.AppendRecord(rec.data(), index));
    EXPECT_EQ(file.Header().count, 2u);
    EXPECT_EQ(ReadBytes(m_path), two);
}

TEST_F(RefCore, RecordsByIndexAppendAndRemoveLast) {
    WriteBytes(m_path, "");
    m_type = "Book";
    CTzRefFile file;
    ASSERT_TRUE(Open(file, 128));
    RefRecord ref;
    ref.texts[0] = "Book";
    InitNewRecord(ref, 102);
    ref.texts[2] = "Second";
    ASSERT_TRUE(EncodeRef(ref, 128, m_buffer));
    uint32_t index = 0;
    ASSERT_TRUE(file.AppendRecord(m_buffer.data(), index));
    EXPECT_EQ(index, 1u);
    const std::string twoRecords = ReadBytes(m_path);
    EXPECT_EQ(twoRecords.size(), 24u + 2 * 128u);

    // Removing the last lowers the count and leaves the bytes.
    ASSERT_TRUE(file.RemoveLastRecord());
    std::string after = ReadBytes(m_path);
    EXPECT_EQ(after.size(), twoRecords.size());
    EXPECT_EQ(after.substr(0, 4), U32(1));
    EXPECT_EQ(after.substr(4), twoRecords.substr(4));

    // An append reuses the place.
    ref.texts[2] = "Third";
    ASSERT_TRUE(EncodeRef(ref, 128, m_buffer));
    ASSERT_TRUE(file.AppendRecord(m_buffer.data(), index));
    EXPECT_EQ(index, 1u);
    RecordBuffer back{};
    EXPECT_EQ(file.ReadRecord(1, back), 128);
    RefRecord read;
    DecodeRef(back, read);
    EXPECT_EQ(read.texts[2], "Third");
    EXPECT_EQ(ReadBytes(m_path).size(), twoRecords.size());

    // A read past the count's records is short, and the buffer holds nothing
    // of the record read before.
    EXPECT_EQ(file.ReadRecord(2, back), 0);
    EXPECT_EQ(back[kNumbersLength], '\0');
}

// The record last written comes from memory only while the file stays open:
// bytes changed on disk between two openings are read anew.
TEST_F(RefCore, ARecordReadAgainAfterReopeningComesFromTheDisk) {
    WriteBytes(m_path, "");
    m_type = "Book";
    CTzRefFile file;
    ASSERT_TRUE(Open(file, 128));
    RefRecord ref;
    InitNewRecord(ref, 101);
    ref.texts[2] = "Written";
    ASSERT_TRUE(EncodeRef(ref, 128, m_buffer));
    ASSERT_TRUE(file.WriteRecord(0, m_buffer.data()));
    RecordBuffer back{};
    ASSERT_EQ(file.ReadRecord(0, back), 128);
    EXPECT_EQ(std::string(back.data(), 128), std::string(m_buffer.data(), 128));
    file.Close();

    ref.texts[2] = "Changed";
    ASSERT_TRUE(EncodeRef(ref, 128, m_buffer));
    std::string bytes = ReadBytes(m_path);
    bytes.replace(24, 128, std::string(m_buffer.data(), 128));
    WriteBytes(m_path, bytes);
    ASSERT_TRUE(Open(file, 128));
    ASSERT_EQ(file.ReadRecord(0, back), 128);
    RefRecord read;
    DecodeRef(back, read);
    EXPECT_EQ(read.texts[2], "Changed");
}

TEST_F(RefCore, RecordOffsetsAre64Bit) {
    CTzRefFile file;
    file.SetNewFileDefaults(7576);
    EXPECT_EQ(file.RecordOffset(1000000u), 24 + int64_t(1000000) * 7576);
}

TEST(RefCodec, EncodeLimitIsLengthMinus13) {
    CTzTestApp app;
    TzScriptedAnswerer boxes;
    RefRecord ref;
    InitNewRecord(ref, 101);
    ref.texts[6].clear();
    const size_t separators = 2 * kRefFieldCount;  // 62 bytes of "<>"
    const uint32_t length = 200;
    ref.texts[2] = std::string(length - 13 - separators, 'x');
    RecordBuffer buffer{};
    ASSERT_TRUE(EncodeRef(ref, length, buffer));
    EXPECT_EQ(std::strlen(&buffer[kNumbersLength]), length - 13u);
    EXPECT_TRUE(boxes.Texts().empty());

    const RecordBuffer before = buffer;
    ref.texts[2] += "y";
    EXPECT_FALSE(EncodeRef(ref, length, buffer));
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], "DBS120 Reference is larger than maximum record size.");
    EXPECT_EQ(std::memcmp(&before[kNumbersLength], &buffer[kNumbersLength], kTextArea), 0);

    // The largest record: the whole text area.
    ref.texts[2] = std::string(kTextArea - separators, 'x');
    EXPECT_TRUE(EncodeRef(ref, kMaxRecordLength, buffer));
    EXPECT_EQ(buffer[kRecordBufferLength - 1], '\0');
}

TEST(RefCodec, DecodeOfATextEndingAfterField20) {
    std::string text;
    for (int n = 1; n < 20; ++n) text += "f" + std::to_string(n) + "<>";
    text += "rest of 20";
    RecordBuffer buffer{};
    std::memcpy(&buffer[0], "\x65\0\0\0\x01\0\0\0\0\0\0\0", 12);
    std::memcpy(&buffer[kNumbersLength], text.data(), text.size());
    RefRecord ref;
    ref.texts[25] = "stale";
    EXPECT_EQ(DecodeRef(buffer, ref), int(text.size()) + 12);
    EXPECT_EQ(ref.refNo, 101);
    EXPECT_EQ(ref.deleted, 1);
    EXPECT_EQ(ref.texts[0], "f1");
    EXPECT_EQ(ref.texts[18], "f19");
    EXPECT_EQ(ref.texts[19], "rest of 20");
    for (int n = 21; n <= 31; ++n) EXPECT_EQ(ref.texts[n - 1], "") << n;
}

TEST(RefCodec, DecodeStopsAtTheBufferEnd) {
    RecordBuffer buffer;
    buffer.fill('a');  // no NUL, no separator anywhere
    RefRecord ref;
    EXPECT_EQ(DecodeRef(buffer, ref), int(kTextArea) + 12);
    EXPECT_EQ(ref.texts[0].size(), kTextArea);
}

TEST(RefCodec, SeparatorInAFieldIsStoredBrokenUp) {
    CTzTestApp app;
    RefRecord ref;
    InitNewRecord(ref, 101);
    ref.texts[2] = "A <> B<<>>";
    ref.texts[3] = "Author";
    RecordBuffer buffer{};
    ASSERT_TRUE(EncodeRef(ref, 4000, buffer));
    RefRecord back;
    DecodeRef(buffer, back);
    EXPECT_EQ(back.texts[2], "A < > B<< >>");
    EXPECT_EQ(back.texts[3], "Author");
    EXPECT_EQ(back.texts[6], "English");
    EXPECT_TRUE(app.LoggedPrefix("DBS111 Separator in field 3 of RefNo 101"));

    // Records that already hold one read as before: the later fields shift.
    std::string old = "Book<><>A<>B<>Author<>";
    std::memset(&buffer[kNumbersLength], 0, kTextArea);
    std::memcpy(&buffer[kNumbersLength], old.data(), old.size());
    DecodeRef(buffer, back);
    EXPECT_EQ(back.texts[2], "A");
    EXPECT_EQ(back.texts[3], "B");
    EXPECT_EQ(back.texts[4], "Author");
}

TEST(RefCodec, FieldExtractors) {
    const std::string text = "a<>bb<><>d";
    struct Case {
        int n;
        const char* loose;
        const char* strict;
    } cases[] = {{0, "", ""}, {1, "a", "a"}, {2, "bb", "bb"}, {3, "", ""}, {4, "d", ""}, {5, "", ""}, {30, "", ""}};
    std::string field = "stale";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        GetSubString(text, c.n, field);
        EXPECT_EQ(field, c.loose);
        GetSubStringStrict(text, c.n, field);
        EXPECT_EQ(field, c.strict);
    }
    std::string full;
    for (int n = 1; n <= 31; ++n) full += "t" + std::to_string(n) + "<>";
    GetSubStringStrict(full, 29, field);
    EXPECT_EQ(field, "t29");
    GetSubStringStrict(full, 30, field);
    EXPECT_EQ(field, "");
    GetSubString(full, 31, field);
    EXPECT_EQ(field, "t31");
}

// The fields split sixteen bytes at a time are those read one by one:
// separators at and across the ends of the blocks, "<" and ">" alone,
// "<<>>", texts shorter than a block and texts with fewer fields than asked.
TEST(RefCodec, SplitFieldsGivesTheFieldsOneByOne) {
    std::mt19937 random(5);
    const std::string letters = "<<>>ab ";
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        for (int length = int(random() % 90); length > 0; --length) text += letters[random() % letters.size()];
        std::array<std::string_view, 16> fields{};
        SplitFields(text, fields.data(), fields.size());
        std::string field;
        for (int n = 1; n <= int(fields.size()); ++n) {
            GetSubString(text, n, field);
            ASSERT_EQ(fields[size_t(n - 1)], field) << '"' << text << "\" field " << n;
        }
    }
}

TEST(RefCodec, CTzRefIsCreatedByNameAndTakesARecord) {
    std::unique_ptr<CObject> obj(CRuntimeClass::CreateObject("CTzRef"));
    auto* ref = dynamic_cast<CTzRef*>(obj.get());
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->m_ref.refNo, 0);
    RefRecord rec;
    rec.refNo = 7;
    rec.selected = 1;
    rec.texts[30] = "http://x";
    *ref = rec;
    EXPECT_EQ(ref->m_ref.refNo, 7);
    EXPECT_EQ(ref->m_ref.selected, 1);
    EXPECT_EQ(ref->m_ref.texts[30], "http://x");
}

}  // namespace
