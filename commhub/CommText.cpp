/*
 * Fills the placeholders of a message loaded by id.
 */
#include "commhub/CommText.h"

#include "trace/MessageBoxes.h"

std::string FormatMessageId(UINT id, const std::string& insert, const std::string& second) {
    std::string text = LoadMessageString(id);
    size_t at = text.find("%1");
    if (at != std::string::npos) text.replace(at, 2, insert);
    // Starting behind the insert keeps a "%2" within it from being replaced.
    at = text.find("%2", at == std::string::npos ? 0 : at + insert.size());
    if (at != std::string::npos) text.replace(at, 2, second);
    return text;
}
