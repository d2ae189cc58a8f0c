/*
 * Pins down what the message lookups return for a message number: network class, symbol name,
 * target name, sender rule and whether string arguments are shown in the log. Expected values are
 * spelled out here as number ranges instead of being read from the game's own table, so an
 * accidental renumbering or table edit fails a test. The lookups must also accept numbers outside
 * the table, and CapturedLog collects the lines they write.
 */
#include <gtest/gtest.h>

#include <string>

#include "fixtures/LogCapture.h"
#include "core/LogStream.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"

TEST(GameMessagesTest, NetworkClassTableIsTheWireTable)
{
    // Every number 0..125 against the class table, written out by range.
    for (int n = 0; n < kMessageCount; ++n) {
        // Class 4 is the default for numbers no branch names, such as 0, 112 and 125.
        int expected = 4;
        if (n == 93 || n == 94)
            expected = 0;
        else if (n == 107 || (n >= 109 && n <= 111) || (n >= 113 && n <= 116))
            expected = 1;
        else if (n >= 97 && n <= 106)
            expected = 2;
        else if ((n >= 12 && n <= 15) || (n >= 120 && n <= 124))
            expected = 3;
        else if (n >= 26 && n <= 29)
            expected = 7;
        else if (n == 91 || n == 92 || n == 95 || n == 96 || n == 108)
            expected = 6;
        EXPECT_EQ(GetNetworkMessageClass(n), expected) << "message " << n;
    }
    // The loop uses bare numbers; these two checks tie named constants to their classes.
    EXPECT_EQ(GetNetworkMessageClass(kMsgGameEnd), 4);
    EXPECT_EQ(GetNetworkMessageClass(kMsgAdvanceTime), 7);
}

TEST(GameMessagesTest, NumbersOutsideTheTableHaveNoClass)
{
    // 126 is the first number past the table. Each number gets a fresh log, so one lookup must
    // write exactly one line.
    for (int n : {126, -1, -1000, 1 << 30}) {
        CapturedLog log;
        EXPECT_EQ(GetNetworkMessageClass(n), -1) << n;
        ASSERT_EQ(log.Get().size(), 1u) << n;
        // rfind with position 0 matches only at the start, so text after the prefix is free to
        // differ.
        EXPECT_EQ(log.Get()[0].rfind("[NETWORKING ERROR] No message class defined for Unregistered Message Symbol", 0),
                  0u);
    }
}

TEST(GameMessagesTest, NamesAreFixedTexts)
{
    // 12 lies inside the table and has a class, yet still yields the fixed text.
    EXPECT_STREQ(GetMessageSymbolName(12), "Unregistered Message Symbol");
    EXPECT_STREQ(GetMessageSymbolName(-5), "Unregistered Message Symbol");
    EXPECT_STREQ(GetMessageTargetName(kRouteTeam), "Unknown Message Target");
    EXPECT_EQ(kMsgAddPlatoon, 18);
    EXPECT_EQ(kMsgLoadStart, 121);
    EXPECT_EQ(kRouteTeam, 5);
}

TEST(GameMessagesTest, SenderRules)
{
    // Runs from -3 to 128, so both ends are crossed; outside numbers must fall to the strictest
    // rule, server only.
    for (int n = -3; n < kMessageCount + 3; ++n) {
        MessageSenderRule expected = kSenderAny;
        if (n < 0 || n >= kMessageCount || n == 107 || n == 108 || n == 110 || (n >= 113 && n <= 125))
            expected = kSenderServerOnly;
        else if (n == 92 || n == 106 || n == 111)
            expected = kSenderOwnSlot;
        else if (n == 109)
            expected = kSenderSlotClaim;
        else if (n >= 97 && n <= 104)
            expected = kSenderOwnForce;
        EXPECT_EQ(GetMessageSenderRule(n), expected) << "message " << n;
    }
}

TEST(GameMessagesTest, PasswordMessagesHideTheirTexts)
{
    MessageArg password;
    password.SetString("hunter2");
    MessageArg id;
    id.SetNetworkID(2);
    CapturedLog log;
    // The same arguments go through all three numbers, so only the message number decides whether
    // the string is hidden. Chat is the control.
    for (int n : {kMsgPasswordRequest, kMsgPasswordReply, kMsgChat}) {
        WriteMessageArgOf(gLogStream, n, password) << " ";
        WriteMessageArgOf(gLogStream, n, id) << "\n";
        gLogStream.Flush();
    }
    ASSERT_EQ(log.Get().size(), 3u);
    EXPECT_EQ(log.Get()[0].rfind("String: (hidden) NetworkID: 2", 0), 0u);
    EXPECT_EQ(log.Get()[1].rfind("String: (hidden) NetworkID: 2", 0), 0u);
    EXPECT_EQ(log.Get()[2].rfind("String: hunter2 NetworkID: 2", 0), 0u);
    // The one occurrence is the chat line's, so the password appears nowhere in the other two,
    // even past the compared prefix.
    EXPECT_EQ(log.Count("hunter2"), 1);
}
