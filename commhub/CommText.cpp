#include "commhub/CommText.h"

#include "trace/MessageBoxes.h"

std::string FormatMessageId(UINT id, const std::string& insert) {
    std::string text = LoadMessageString(id);
    size_t at = text.find("%1");
    if (at != std::string::npos) text.replace(at, 2, insert);
    return text;
}
