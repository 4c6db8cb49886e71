#include <gtest/gtest.h>

#include "tz/platform/Archive.h"
#include "tz/platform/Object.h"

namespace {

std::string Bytes(std::initializer_list<int> b) {
    std::string s;
    for (int c : b) s.push_back(char(c));
    return s;
}

std::string StoreString(const std::string& text) {
    TzMemoryStream out;
    CArchive ar(out, CArchive::store);
    ar.WriteString(text);
    return out.Data();
}

class CTzSample : public CObject {
    TZ_DECLARE_SERIAL(CTzSample)
public:
    uint32_t value = 0;
    CTzSample* next = nullptr;
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar << value;
            ar.WriteObject(next);
        } else {
            ar >> value;
            next = static_cast<CTzSample*>(ar.ReadObject(TZ_RUNTIME_CLASS(CTzSample)));
        }
    }
};
TZ_IMPLEMENT_SERIAL(CTzSample, CObject, 3)

}  // namespace

TEST(Archive, StringLengthPrefixes) {
    EXPECT_EQ(StoreString("Topic"), Bytes({5, 'T', 'o', 'p', 'i', 'c'}));
    EXPECT_EQ(StoreString(std::string(254, 'x')).substr(0, 1), Bytes({254}));
    EXPECT_EQ(StoreString(std::string(255, 'x')).substr(0, 3), Bytes({0xFF, 0xFF, 0x00}));
    EXPECT_EQ(StoreString(std::string(0xFFFE, 'x')).substr(0, 7), Bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0, 0}));
    for (size_t n : {0u, 1u, 254u, 255u, 65533u, 65534u, 70000u}) {
        std::string s(n, 'q');
        TzMemoryStream in(StoreString(s));
        CArchive ar(in, CArchive::load);
        EXPECT_EQ(ar.ReadString(), s) << n;
    }
}

// Records gathered in a buffer reach the archive as the field writes would
// write them, at every length prefix, on a memory stream told the size first.
TEST(Archive, BufferedRecordsMatchFieldWrites) {
    for (const size_t length : {size_t(0), size_t(254), size_t(255), size_t(0xFFFD), size_t(0xFFFE), size_t(70000)}) {
        const std::string text(length, 'k');
        TzMemoryStream fields;
        {
            CArchive ar(fields, CArchive::store);
            ar.WriteU32(0x01020304);
            ar.WriteU16(0xA0B0);
            ar.WriteU8(0x7F);
            ar.WriteString(text);
        }
        TzMemoryStream block;
        {
            CArchive ar(block, CArchive::store);
            ar.Reserve(length + 20);
            TzArchiveBuffer buffer;
            buffer.U32(0x01020304);
            buffer.U16(0xA0B0);
            buffer.U8(0x7F);
            buffer.String(text);
            EXPECT_LE(buffer.Size(), 7 + TzArchiveBuffer::StringSize(length));
            buffer.WriteTo(ar);
            EXPECT_EQ(buffer.Size(), 0u);
        }
        EXPECT_EQ(block.Data(), fields.Data()) << "text of " << length;
    }
}

TEST(Archive, ReadsWideMarker) {
    TzMemoryStream in(Bytes({0xFF, 0xFE, 0xFF, 2, 'H', 0, 0xE9, 0}));
    CArchive ar(in, CArchive::load);
    EXPECT_EQ(ar.ReadString(), "H\xE9");
}

TEST(Archive, CountsAndLists) {
    TzMemoryStream out;
    {
        CArchive ar(out, CArchive::store);
        ar.WriteCount(3);
        ar.WriteCount(0x10000);
        ar.WriteStringList({"a", "bc"});
    }
    EXPECT_EQ(out.Data(), Bytes({3, 0, 0xFF, 0xFF, 0, 0, 1, 0, 2, 0, 1, 'a', 2, 'b', 'c'}));
    TzMemoryStream in(out.Data());
    CArchive ar(in, CArchive::load);
    EXPECT_EQ(ar.ReadCount(), 3u);
    EXPECT_EQ(ar.ReadCount(), 0x10000u);
    std::vector<std::string> list{"old"};
    ar.ReadStringList(list);
    EXPECT_EQ(list, (std::vector<std::string>{"old", "a", "bc"}));
}

TEST(Archive, MalformedInputRaises) {
    struct Case {
        const char* what;
        std::string bytes;
        CArchiveException::Cause cause;
    };
    const Case cases[] = {
        {"truncated text", Bytes({5, 'a', 'b'}), CArchiveException::endOfFile},
        {"empty", "", CArchiveException::endOfFile},
        {"huge text claim", Bytes({0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0x7F}), CArchiveException::tooLarge},
        {"64-bit length", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), CArchiveException::tooLarge},
        {"huge count", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}), CArchiveException::tooLarge},
    };
    for (const auto& c : cases) {
        TzMemoryStream in(c.bytes);
        CArchive ar(in, CArchive::load);
        try {
            if (std::string(c.what) == "huge count") {
                std::vector<std::string> l;
                ar.ReadStringList(l);
            } else {
                ar.ReadString();
            }
            ADD_FAILURE() << c.what;
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, c.cause) << c.what;
        }
    }
}

TEST(Archive, ClaimedLengthNeedsRealBytes) {
    // A text that claims 60 MB but carries 3 bytes fails at the end of data
    // without allocating what it claims.
    TzMemoryStream in(Bytes({0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x90, 0x03, 'a', 'b', 'c'}));
    CArchive ar(in, CArchive::load);
    EXPECT_THROW(ar.ReadString(), CArchiveException);
}

TEST(Archive, DirectionIsChecked) {
    TzMemoryStream s;
    CArchive load(s, CArchive::load);
    EXPECT_THROW(load.WriteU8(1), CArchiveException);
    CArchive store(s, CArchive::store);
    EXPECT_THROW(store.ReadU8(), CArchiveException);
}

TEST(Archive, TaggedObjectsWithBackReferences) {
    CTzSample a, b;
    a.value = 7;
    a.next = &b;
    b.value = 9;
    b.next = &a;  // cycle: written as a back-reference
    TzMemoryStream out;
    {
        CArchive ar(out, CArchive::store);
        ar.WriteObject(&a);
        ar.WriteObject(nullptr);
    }
    // new class tag, schema 3, name, a's value, class index 0x8001, b's value, object ref 2, null
    std::string expect = Bytes({0xFF, 0xFF, 3, 0, 9, 0}) + "CTzSample" + Bytes({7, 0, 0, 0, 0x01, 0x80, 9, 0, 0, 0, 2, 0, 0, 0});
    EXPECT_EQ(out.Data(), expect);

    TzMemoryStream in(out.Data());
    CArchive ar(in, CArchive::load);
    auto* ra = static_cast<CTzSample*>(ar.ReadObject(TZ_RUNTIME_CLASS(CTzSample)));
    ASSERT_NE(ra, nullptr);
    EXPECT_EQ(ra->value, 7u);
    ASSERT_NE(ra->next, nullptr);
    EXPECT_EQ(ra->next->value, 9u);
    EXPECT_EQ(ra->next->next, ra);
    EXPECT_EQ(ar.ReadObject(nullptr), nullptr);
    delete ra->next;
    delete ra;
}

TEST(Archive, SchemaAndClassMismatch) {
    std::string good = Bytes({0xFF, 0xFF, 3, 0, 9, 0}) + "CTzSample" + Bytes({1, 0, 0, 0, 0, 0});
    std::string badSchema = good;
    badSchema[2] = 4;
    std::string unknown = Bytes({0xFF, 0xFF, 3, 0, 9, 0}) + "CTzNobody" + Bytes({1, 0, 0, 0, 0, 0});
    std::string badRef = Bytes({5, 0});
    const std::pair<std::string, CArchiveException::Cause> cases[] = {
        {badSchema, CArchiveException::badSchema},
        {unknown, CArchiveException::badClass},
        {badRef, CArchiveException::badIndex},
    };
    for (const auto& [bytes, cause] : cases) {
        TzMemoryStream in(bytes);
        CArchive ar(in, CArchive::load);
        try {
            delete ar.ReadObject(nullptr);
            ADD_FAILURE();
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, cause);
        }
    }
    TzMemoryStream in(good);
    CArchive ar(in, CArchive::load);
    CObject* obj = ar.ReadObject(nullptr);
    EXPECT_NE(obj, nullptr);
    delete obj;
}

namespace {
// A memory stream the archive does not recognise, so it reads through Read().
class TzPlainStream : public TzMemoryStream {
public:
    using TzMemoryStream::TzMemoryStream;
    size_t Read(void* buf, size_t n) override { return TzMemoryStream::Read(buf, n); }
};

// Reads one field of each kind and logs the values, the failure's cause and
// where the stream stopped.
std::string ReadAllKinds(TzMemoryStream& in) {
    CArchive ar(in, CArchive::load);
    std::string log;
    try {
        log += std::to_string(ar.ReadU8()) + " " + std::to_string(ar.ReadU16()) + " " + std::to_string(ar.ReadU32());
        log += " " + ar.ReadString() + " " + ar.ReadString() + " " + ar.ReadString();
        log += " " + std::to_string(ar.ReadCount());
        std::vector<std::string> list;
        ar.ReadStringList(list);
        for (const auto& s : list) log += " " + s;
        auto* obj = static_cast<CTzSample*>(ar.ReadObject(TZ_RUNTIME_CLASS(CTzSample)));
        log += " obj " + std::to_string(obj->value);
        delete obj;
        char tail[2];
        ar.Read(tail, 2);
        log += " " + std::string(tail, 2);
    } catch (const CArchiveException& e) {
        log += " cause " + std::to_string(e.m_cause) + " " + e.what();
    }
    return log + " at " + std::to_string(in.Position());
}
}  // namespace

TEST(Archive, InPlaceReadsMatchStreamReads) {
    // Every field kind, then the same bytes cut at each length: a memory
    // stream (read in place) and a derived stream (read through the stream)
    // give the same values, the same failures and stop at the same byte.
    TzMemoryStream out;
    {
        CArchive ar(out, CArchive::store);
        ar << uint8_t(0xAB) << uint16_t(0xBEEF) << uint32_t(0xDEADBEEF);
        ar.WriteString("Topic");
        ar.WriteString(std::string(300, 'w'));
        ar.WriteString("");
        ar.WriteCount(0x12345);
        ar.WriteStringList({"a", "bc"});
        CTzSample sample;
        sample.value = 42;
        ar.WriteObject(&sample);
        ar.Write("zz", 2);
    }
    // Swap the 300-character text for a wide one, to cover the marker too.
    std::string bytes = out.Data();
    const size_t longAt = 1 + 2 + 4 + 6;
    bytes.replace(longAt, 3 + 300, Bytes({0xFF, 0xFE, 0xFF, 3, 'H', 0, 0xE9, 0, 0x00, 0x01}));
    TzMemoryStream wholeIn(bytes);
    const std::string whole = ReadAllKinds(wholeIn);
    EXPECT_NE(whole.find("obj 42 zz at " + std::to_string(bytes.size())), std::string::npos) << whole;
    EXPECT_NE(whole.find(" H\xE9? "), std::string::npos) << whole;
    for (size_t len = 0; len <= bytes.size(); ++len) {
        TzMemoryStream inPlace(bytes.substr(0, len));
        TzPlainStream throughStream(bytes.substr(0, len));
        EXPECT_EQ(ReadAllKinds(inPlace), ReadAllKinds(throughStream)) << len;
    }
}

TEST(Archive, ReadIntoTextMatchesReadString) {
    // Texts about the one-byte length's edge and a wide one, cut at every
    // length and read under a small text limit too: reading into a string
    // that held text gives what ReadString gives, fails alike and stops at
    // the same byte.
    TzMemoryStream out;
    {
        CArchive ar(out, CArchive::store);
        for (size_t n : {0, 5, 254, 255}) ar.WriteString(std::string(n, char('a' + n % 26)));
    }
    const std::string bytes = out.Data() + Bytes({0xFF, 0xFE, 0xFF, 2, 'H', 0, 0x00, 0x01});
    auto readAll = [](const std::string& in, size_t maxString, bool into) {
        TzMemoryStream stream(in);
        CArchive::Limits limits;
        limits.maxString = maxString;
        CArchive ar(stream, CArchive::load, limits);
        std::string log, text = "held before";
        try {
            for (int n = 0; n < 5; ++n) {
                if (into)
                    ar.ReadString(text);
                else
                    text = ar.ReadString();
                log += std::to_string(text.size()) + ":" + text.substr(0, 3) + " ";
            }
        } catch (const CArchiveException& e) {
            log += "cause " + std::to_string(e.m_cause) + " " + e.what();
        }
        return log + " at " + std::to_string(stream.Position());
    };
    EXPECT_EQ(readAll(bytes, 1000, true), "0: 5:fff 254:uuu 255:vvv 2:H? " + std::string(" at ") +
                                              std::to_string(bytes.size()));
    for (size_t maxString : {size_t(1000), size_t(4)})
        for (size_t len = 0; len <= bytes.size(); ++len)
            EXPECT_EQ(readAll(bytes.substr(0, len), maxString, true), readAll(bytes.substr(0, len), maxString, false))
                << len << " " << maxString;
}

TEST(RuntimeClass, CreateByNameWithoutRegardToCase) {
    CObject* obj = CRuntimeClass::CreateObject("ctzsample");
    ASSERT_NE(obj, nullptr);
    EXPECT_TRUE(obj->IsKindOf(TZ_RUNTIME_CLASS(CTzSample)));
    delete obj;
    EXPECT_EQ(CRuntimeClass::CreateObject("NoSuchClass"), nullptr);
}
