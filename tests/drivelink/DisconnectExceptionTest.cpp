/*
 * Checks the texts made from transport result codes and the data that the disconnect exceptions
 * carry to their handler. A result text ends in the current time, so it is compared in two parts:
 * the fixed head literally, the rest against the same pattern that the plain date-time text has to
 * match. The exception tests throw and catch by reference, then read the members and the box text
 * from the caught object.
 */
#include "drivelink/DisconnectException.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

// " %m/%d/%Y %I:%M %p"
const std::regex kDateTime(R"( \d\d/\d\d/\d{4} \d\d:\d\d (AM|PM))");

TEST(ResultTexts, EachCodeGivesItsMessageAndTheTime) {
    struct Case {
        int code;
        const char* text;
    } cases[] = {
        {0, "No errors."},
        {1, "No response from device."},
        {2, "Time-out while waiting for device response."},
        {14, "Time-out while waiting for device response."},
        {3, "Undefined error code."},
        {4, "Unable to write to PC hardware port."},
        {5, "Unable to read from PC hardware port."},
        {10, "During a broadcast, a device [address %1] failed to acknowledge."},
        {11, "Received invalid packet."},
        {12, "Modbus message had exception error."},
        {13, "Message had CRC error."},
        {15, "Missing modbus address."},
        {17, "Flash checksum exception occurred."},
        {18, "Flash write exception occurred."},
        {19, "Flash read exception occurred."},
        {20, "Flash start update exception occurred."},
        {21, "Flash hardware exception occurred."},
        {22, ""},
        {23, "Clear diagnostic counters failed."},
        {24, "Query diagnostic counter failed."},
        {29, "Flash command timeout."},
        {33, "Stream protocol severe error."},
        {0x500000, "TL1 Bad Data"},
        {0x500001, "Verify Error"},
        {-1, "Undefined error code."},
    };
    for (const Case& c : cases) {
        // Starts non-empty, so a translation that appended instead of replacing would fail the
        // comparison at position 0.
        std::string text = "left over";
        ModbusTranslateResultToString(c.code, text);
        std::string head = std::string(c.text) + " On:";
        // A mismatch ends the test here, because substr below throws when text is shorter than
        // head. For code 22 the message is empty and head is just " On:".
        ASSERT_EQ(text.compare(0, head.size(), head), 0) << c.code << ": " << text;
        EXPECT_TRUE(std::regex_match(text.substr(head.size()), kDateTime)) << text;
    }
}

TEST(ResultTexts, DateTimeHasLeadingBlank) {
    std::string text;
    GetDateTime(text);
    EXPECT_TRUE(std::regex_match(text, kDateTime)) << text;
}

TEST(DisconnectExceptions, CaughtByReferenceKeepTheirData) {
    try {
        throw CDisconnectException3("p", "[X::Y]", "s");
    } catch (CDisconnectExceptionBase& e) {
        // The reference keeps the derived object whole. Caught by value it would be sliced to the
        // base and this cast would give null.
        auto* e3 = dynamic_cast<CDisconnectException3*>(&e);
        ASSERT_NE(e3, nullptr);
        EXPECT_EQ(e3->m_strSource, "[X::Y]");
        EXPECT_EQ(e3->GetBoxText(), "Disconnecting\n\nProblem: p \n\nSolution: s");
    }
    try {
        throw CDisconnectException(14048, 14049);
    } catch (CDisconnectException& e) {
        EXPECT_EQ(e.m_nProblemId, 14048u);
        EXPECT_EQ(e.m_nSolutionId, 14049u);
    }
    EXPECT_THROW(throw CDisconnectException2(), CDisconnectExceptionBase);
    // With empty parts the blank after "Problem:" and the one before the line break meet, which
    // gives two blanks in a row.
    CDisconnectException3 empty("", "", "");
    EXPECT_EQ(empty.GetBoxText(), "Disconnecting\n\nProblem:  \n\nSolution: ");
}

}  // namespace
