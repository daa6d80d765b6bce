/*
 * Builds the texts shown or logged when communication with a device fails. A result code is mapped
 * to a message number or a fixed text, the message is loaded from the shared table, and the local
 * time is added.
 */
#include "drivelink/DisconnectException.h"

#include "drivelink/DlMessages.h"

#include <ctime>

// The source text is left out of the box; a catcher that wants it has to read m_strSource.
std::string CDisconnectException3::GetBoxText() const {
    return "Disconnecting\n\nProblem: " + m_strProblem + " \n\nSolution: " + m_strSolution;
}

void GetDateTime(std::string& text) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[64];
    size_t n = std::strftime(buf, sizeof buf, " %m/%d/%Y %I:%M %p", &local);
    text.assign(buf, n);
}

void ModbusTranslateResultToString(int code, std::string& text) {
    std::string when;
    GetDateTime(when);
    // Stays 0 when a case writes the text itself, which skips the table lookup below.
    UINT id = 0;
    switch (code) {
        case 0: id = 14326; break;
        case 1: id = 14319; break;
        case 2:
        case 14: id = 14359; break;
        case 4: id = 14389; break;
        case 5: id = 14342; break;
        case 10: id = 14206; break;
        case 11: id = 14200; break;
        case 12: id = 14239; break;
        case 13: id = 14284; break;
        case 15: id = 14199; break;
        case 17: id = 14245; break;
        case 18: id = 14249; break;
        case 19: id = 14247; break;
        case 20: id = 14248; break;
        case 21: id = 14246; break;
        // Code 22 has no message, so the result is only " On:" and the time.
        case 22: text.clear(); break;
        case 23: id = 14395; break;
        case 24: id = 14341; break;
        case 29: id = 14445; break;
        case 33: id = 14439; break;
        case 0x500000: text = "TL1 Bad Data"; break;
        case 0x500001: text = "Verify Error"; break;
        default: id = 14367; break;
    }
    if (id != 0) drivelink::LoadMessage(id, text);
    text += " On:";
    // The time already begins with a blank, so none is added after the colon.
    text += when;
}
