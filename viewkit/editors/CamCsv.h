// Cam tables as comma-separated text: comment lines, the kind's tag in
// square brackets, then one line per point. A read is all or nothing: the
// points are parsed into a list of their own and handed over only when every
// line read; numbers are whole tokens of digits with one optional sign and
// one optional decimal point.
#pragma once
#include "viewkit/editors/CamTable.h"

#include <string>
#include <vector>

class CamCsv {
public:
    // The text of the file (lines end in CR LF).
    static std::string Format(const CamTable& table);
    // Writes the text of the table to path, replacing the file whole. False
    // with the message when it cannot be written.
    static bool Write(const CamTable& table, const std::string& path, std::string& error);

    // Reads the points of a file tagged with the kind's short name. False
    // with the message of the first fault; points are then untouched.
    // opened is false when the file could not be opened at all.
    static bool Read(const std::string& path, int kind, std::vector<tagSegment>& points, std::string& error,
                     bool* opened = nullptr);

    // A whole token that is a decimal number ("-1.25", "+3", ".5", "7.").
    static bool IsNumber(const std::string& token);
    // A whole token that is an integer ("-3", "+2", "5").
    static bool IsInteger(const std::string& token);
};
