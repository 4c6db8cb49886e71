#include <gtest/gtest.h>

#include "TzArchiveBytes.h"
#include "TzMailRecords.h"
#include "TzTestApp.h"

namespace {

std::vector<std::string> Names(const CTzMsgQueue& q) {
    std::vector<std::string> names;
    for (size_t i = 0; i < q.GetCount(); ++i) names.push_back(q.GetAt(i).m_strName);
    return names;
}

}  // namespace

TEST(TzMailRecords, FolderEntryAndPteStoreTheirFieldsInOrder) {
    CTzMQE e(-2, MQE_FOLDER_TREE, 1, "In");
    EXPECT_EQ(TzStoreBytes(e), TzBytes({0xFE, 0xFF, 2, 1, 2, 'I', 'n'}));
    CTzPTE p;
    p.m_nValue = 0x0102;
    p.m_nKind = 7;
    p.m_strName = "x";
    EXPECT_EQ(TzStoreBytes(p), TzBytes({2, 1, 7, 1, 'x'}));
    CTzPTE back;
    TzLoadBytes(back, TzStoreBytes(p));
    EXPECT_EQ(back.m_nValue, 0x0102);
    EXPECT_EQ(back.m_strName, "x");
}

TEST(TzMailRecords, QueueRoundTripKeepsEntriesInOrder) {
    CTzMsgQueue q;
    q.AddSampleFolders();
    ASSERT_EQ(q.GetCount(), 10u);
    std::string bytes = TzStoreBytes(q);
    EXPECT_EQ(bytes.substr(0, 4), TzBytes({10, 0, 0, 0}));

    CTzMsgQueue back;
    EXPECT_EQ(TzLoadBytes(back, bytes), bytes.size());
    EXPECT_EQ(Names(back), Names(q));
    for (size_t i = 0; i < q.GetCount(); ++i) {
        EXPECT_EQ(back.GetAt(i).m_nLevel, q.GetAt(i).m_nLevel);
        EXPECT_EQ(back.GetAt(i).m_nKind, q.GetAt(i).m_nKind);
        EXPECT_EQ(back.GetAt(i).m_nDepth, q.GetAt(i).m_nDepth);
    }

    CTzMsgQueue empty;
    EXPECT_EQ(TzStoreBytes(empty), TzBytes({0, 0, 0, 0}));
}

TEST(TzMailRecords, DamagedQueueLoadsEmptyAndLogs) {
    CTzTestApp app;
    std::string good = TzBytes({2, 0, 0, 0, 1, 0, 1, 0, 2, 'I', 'n', 1, 0, 1, 0, 3, 'O', 'u', 't'});
    struct Case { const char* what; std::string bytes; CArchive::Limits limits; };
    CArchive::Limits small;
    small.maxCount = 1;
    const Case cases[] = {
        {"cut short", good.substr(0, good.size() - 1), {}},
        {"count beyond the archive's limit", good, small},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTzMsgQueue q;
        q.AddSampleFolders();
        TzLoadBytes(q, c.bytes, c.limits);
        EXPECT_EQ(q.GetCount(), 0u);
        EXPECT_TRUE(app.LoggedPrefix("eMail folder queue not loaded"));
    }
    CTzMsgQueue q;
    TzLoadBytes(q, good);
    EXPECT_EQ(Names(q), (std::vector<std::string>{"In", "Out"}));
}

TEST(TzMailRecords, AddFolderTrimsAndRefusesBlanks) {
    CTzMsgQueue q;
    EXPECT_FALSE(q.AddFolder(CTzMQE(1, MQE_FOLDER, 0, " \t ")));
    EXPECT_FALSE(q.m_bModified);
    EXPECT_EQ(q.GetCount(), 0u);
    EXPECT_TRUE(q.AddFolder(CTzMQE(2, MQE_FOLDER_TREE, 1, "  Vendor A ")));
    EXPECT_TRUE(q.m_bModified);
    ASSERT_EQ(q.GetCount(), 1u);
    EXPECT_EQ(q.GetAt(0).m_strName, "Vendor A");
    EXPECT_EQ(q.GetAt(0).m_nLevel, 2);
    EXPECT_EQ(q.GetAt(0).m_nKind, MQE_FOLDER_TREE);
    EXPECT_EQ(q.GetAt(0).m_nDepth, 1);
}

TEST(TzMailRecords, MailCopiedFromMessageKeepsTextAndItems) {
    CTzNetMsg msg;
    msg.m_nType = 16;
    msg.m_strText = "body";
    msg.m_strPeer = "peer";
    msg.m_List1 = {"u", "s", "d", "subj"};
    msg.m_List2 = {"extra"};
    CTzMailList list;
    list.AddMail(msg);
    EXPECT_TRUE(list.m_bModified);
    msg.m_strText = "changed";
    const CTzMail* mail = list.GetAt(0);
    ASSERT_NE(mail, nullptr);
    EXPECT_EQ(mail->m_nType, 16u);
    EXPECT_EQ(mail->m_strText, "body");
    EXPECT_EQ(mail->m_strPeer, "peer");
    EXPECT_EQ(mail->m_List1, (std::vector<std::string>{"u", "s", "d", "subj"}));
    EXPECT_EQ(mail->m_List2, (std::vector<std::string>{"extra"}));
    EXPECT_EQ(*mail->GetSender(), "s");
    EXPECT_EQ(*mail->GetDateTime(), "d");
    EXPECT_EQ(*mail->GetSubject(), "subj");

    CTzNetMsg shortMsg;
    shortMsg.m_List1 = {"u", "s"};
    CTzMail shortMail(shortMsg);
    EXPECT_EQ(*shortMail.GetSender(), "s");
    EXPECT_EQ(shortMail.GetDateTime(), nullptr);
    EXPECT_EQ(shortMail.GetSubject(), nullptr);
}

TEST(TzMailRecords, SampleMails) {
    CTzMailList list;
    list.AddSampleMails();
    ASSERT_EQ(list.GetCount(), 3u);
    EXPECT_EQ(list.GetAt(1)->m_strText, "This is a very short message [2].");
    EXPECT_EQ(*list.GetAt(2)->GetSender(), "Third User");
    EXPECT_EQ(list.GetAt(0)->m_List1[0], "First User");
    EXPECT_EQ(list.GetAt(3), nullptr);
}
