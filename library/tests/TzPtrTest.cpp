#include <gtest/gtest.h>

#include <memory>

#include "tz/kb/TzPtr.h"

TEST(TzPtr, DerivesHostPathAndKeyFromTheAddress) {
    struct Case {
        const char* url;
        const char* host;
        const char* path;
        const char* key;
    } cases[] = {
        {"http://www.harrow.com/", "www.harrow.com", "", "harrow.com"},
        {"http://www.harrow.com/my page.htm", "www.harrow.com", "/my page.htm", "harrow.com/my page.htm"},
        {"http://docs.harrow.com/a/b.htm", "docs.harrow.com", "/a/b.htm", "docs.harrow.com/a/b.htm"},
        {"https://www.harrow.com/news", "www.harrow.com", "/news", "harrow.com/news"},
        {"http://news.www.harrow.com/", "news.www.harrow.com", "", "www.harrow.com"},  // up to the first "."
        {"http://www.harrow.com/a\tb~c  d^e\r\n", "www.harrow.com", "/a bc d e", "harrow.com/a bc d e"},
        {"http://www.harrow.com", "www.harrow.com", "", "harrow.com"},  // a bare host keys by its host
        {"https://harrow.com", "harrow.com", "", "harrow.com"},
        {" http://harrow.com/x", "harrow.com", "/x", "harrow.com/x"},  // text before the scheme
        {"https://a.com/go?to=http://b.com/", "a.com", "/go?to=http://b.com/", "a.com/go?to=http://b.com/"},
        {"http:///only/path", "", "/only/path", "/only/path"},
    };
    for (const Case& c : cases) {
        CTzPtr ptr;
        ASSERT_TRUE(ptr.SetURL(c.url)) << c.url;
        EXPECT_EQ(ptr.GetURL(), c.url);
        EXPECT_EQ(ptr.GetHost(), c.host) << c.url;
        EXPECT_EQ(ptr.GetPath(), c.path) << c.url;
        EXPECT_EQ(ptr.GetKey(), c.key) << c.url;
    }
}

TEST(TzPtr, RefusedAddressLeavesTheFieldsAsTheyWere) {
    CTzPtr ptr;
    ASSERT_TRUE(ptr.SetURL("http://www.harrow.com/a"));
    for (const char* text : {"www.harrow.com/a", "ftp://harrow.com/", "HTTP//harrow.com", "http://", "https:///", ""}) {
        EXPECT_FALSE(ptr.SetURL(text)) << text;
        EXPECT_EQ(ptr.GetURL(), "http://www.harrow.com/a") << text;
        EXPECT_EQ(ptr.GetHost(), "www.harrow.com") << text;
        EXPECT_EQ(ptr.GetPath(), "/a") << text;
        EXPECT_EQ(ptr.GetKey(), "harrow.com/a") << text;
    }
}

TEST(TzPtr, IsCreatedByName) {
    std::unique_ptr<CObject> object(CRuntimeClass::CreateObject("CTzPtr"));
    EXPECT_NE(dynamic_cast<CTzPtr*>(object.get()), nullptr);
}
