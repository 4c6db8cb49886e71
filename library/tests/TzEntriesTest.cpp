#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TzArchiveBytes.h"
#include "tz/kb/TzEntries.h"
#include "tz/kb/TzEList.h"
#include "tz/kb/TzNetMsg.h"

TEST(TzFLE, DefaultBytesAndRoundTrip) {
    CTzFLE def;
    EXPECT_EQ(TzStoreBytes(def), TzBytes({0x00, 0x00, 0x00, 0x00, 0x30, 0x00}));

    CTzFLE fle;
    fle.m_nFID = 0xBEEF;
    fle.m_nDID = 0x0102;
    fle.m_cFlag = 'X';
    fle.m_strName = "Subject.top";
    const std::string bytes = TzStoreBytes(fle);
    EXPECT_EQ(bytes, TzBytes({0xEF, 0xBE, 0x02, 0x01, 'X', 11}) + "Subject.top");

    CTzFLE in;
    EXPECT_EQ(TzLoadBytes(in, bytes), bytes.size());
    EXPECT_EQ(in.m_nFID, 0xBEEF);
    EXPECT_EQ(in.m_nDID, 0x0102);
    EXPECT_EQ(in.m_cFlag, 'X');
    EXPECT_EQ(in.m_strName, "Subject.top");
}

TEST(TzLLE, ExampleBytesAndRoundTrip) {
    CTzLLE lle;
    lle.m_nLID = 258;
    lle.m_nFID = 3;
    lle.m_strName = "Intro";
    const std::string bytes = TzStoreBytes(lle);
    EXPECT_EQ(bytes, TzBytes({0x02, 0x01, 0x00, 0x00, 0x03, 0x00, 0x30, 0x05, 0x49, 0x6E, 0x74, 0x72, 0x6F}));

    CTzLLE in;
    in.m_cFlag = 'Z';
    EXPECT_EQ(TzLoadBytes(in, bytes), bytes.size());
    EXPECT_EQ(in.m_nLID, 258u);
    EXPECT_EQ(in.m_nFID, 3);
    EXPECT_EQ(in.m_cFlag, '0');
    EXPECT_EQ(in.m_strName, "Intro");

    CTzLLE high;
    high.m_nLID = 0xFFFFFFFF;
    high.m_cFlag = char(0xE9);
    CTzLLE back;
    TzLoadBytes(back, TzStoreBytes(high));
    EXPECT_EQ(back.m_nLID, 0xFFFFFFFFu);
    EXPECT_EQ(back.m_cFlag, char(0xE9));
}

TEST(TzEntries, TruncatedInputRaisesArchiveException) {
    CTzFLE fle;
    fle.m_strName = "a.top";
    CTzLLE lle;
    lle.m_strName = "Node";
    for (CObject* obj : {static_cast<CObject*>(&fle), static_cast<CObject*>(&lle)}) {
        const std::string bytes = TzStoreBytes(*obj);
        for (size_t n = 0; n < bytes.size(); ++n) {
            std::unique_ptr<CObject> in(obj->GetRuntimeClass()->CreateObject());
            EXPECT_THROW(TzLoadBytes(*in, bytes.substr(0, n)), CArchiveException)
                << obj->GetRuntimeClass()->m_lpszClassName << " cut at " << n;
        }
    }
}

TEST(TzEntries, CreatedByClassName) {
    const struct {
        const char* name;
        uint16_t schema;
    } cases[] = {
        {"CTzFLE", 1},          {"CTzLLE", 1},          {"CTzItem", 1},          {"CTzEList", 1},
        {"CTzSLE", kTzSchemaNone}, {"CTzGDQ", kTzSchemaNone}, {"CTzLink", kTzSchemaNone},
        {"CTzIndxf", kTzSchemaNone}, {"CTzStatPak", kTzSchemaNone}, {"CTzSort", kTzSchemaNone},
        {"CTzNetMsg", kTzSchemaNone},
    };
    for (const auto& c : cases) {
        const CRuntimeClass* cls = CRuntimeClass::FromName(c.name);
        ASSERT_NE(cls, nullptr) << c.name;
        EXPECT_EQ(cls->m_wSchema, c.schema) << c.name;
        std::unique_ptr<CObject> obj(cls->CreateObject());
        ASSERT_NE(obj, nullptr) << c.name;
        EXPECT_STREQ(obj->GetRuntimeClass()->m_lpszClassName, c.name);
    }
    EXPECT_TRUE(CRuntimeClass::FromName("CTzStatPak")->IsDerivedFrom(TZ_RUNTIME_CLASS(CTzEList)));
}
