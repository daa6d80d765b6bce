/*
 * Turns a cam table into text and reads such text back into points. Format builds every line
 * through Line; Read drops what follows a semicolon, takes the first line left as the kind's tag
 * and the later ones as points, and tests the tokens with IsNumber and IsInteger before it
 * converts them. The points gather in a local list that replaces the caller's only at the end, so
 * each early return leaves the caller's list as it was.
 */
#include "viewkit/editors/CamCsv.h"

#include "platform/atomicfile.h"
#include "viewkit/editors/CamTableArray.h"

#include <QFile>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// The format attribute has the compiler check the arguments against the format text, as it does
// for printf.
std::string Line(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Line(const char* format, ...) {
    char buf[512];
    va_list args;
    va_start(args, format);
    // Text beyond 511 characters is cut here; the line end is added afterwards, so even a cut line
    // ends in CR LF.
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    return std::string(buf) + "\r\n";
}

// A field is pushed only when it has characters, so a run of separators counts as one: "1, 2,,3"
// gives "1", "2" and "3", and an empty field shifts the later ones left.
std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> fields;
    std::string cur;
    for (char c : line) {
        if (c == ' ' || c == ',' || c == '\t' || c == '\r' || c == '\n') {
            if (!cur.empty()) fields.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) fields.push_back(cur);
    return fields;
}

// A checked number token as a double, whatever the locale; false when it
// does not fit a double.
bool ToDouble(const std::string& token, double& v) {
    const char* b = token.c_str();
    const char* e = b + token.size();
    // from_chars takes a minus sign but no plus sign, while IsNumber lets both through.
    if (*b == '+') ++b;
    const auto [end, ec] = std::from_chars(b, e, v, std::chars_format::fixed);
    return ec == std::errc() && end == e && std::isfinite(v);
}

std::string Msg(const char* format, const std::string& arg) {
    char buf[600];
    std::snprintf(buf, sizeof buf, format, arg.c_str());
    return buf;
}
}  // namespace

// At least one digit is needed, so "", "+" and "." are refused; letters are too, which keeps out
// "1e5", "inf" and "nan" that a library conversion would take.
bool CamCsv::IsNumber(const std::string& t) {
    size_t i = 0;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
    bool digits = false, point = false;
    for (; i < t.size(); ++i) {
        if (t[i] >= '0' && t[i] <= '9') digits = true;
        else if (t[i] == '.' && !point) point = true;
        else return false;
    }
    return digits;
}

// Checks the form only, not the size; Read deals with numbers out of range.
bool CamCsv::IsInteger(const std::string& t) {
    size_t i = 0;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
    if (i == t.size()) return false;
    for (; i < t.size(); ++i)
        if (t[i] < '0' || t[i] > '9') return false;
    return true;
}

std::string CamCsv::Format(const CamTable& table) {
    const int kind = table.GetType();
    std::string s;
    s += Line("; Coldmere Caldris Pro CAM Table");
    s += Line("; Number of points in table = %d", table.Count());
    s += Line("; Table is formated as a %s", CamTable::LongName(kind));
    switch (kind) {
        case CamTable::kMF: s += Line("; MF interpolation is fixed at linear"); break;
        case CamTable::kMFIAbs:
        case CamTable::kMFIInc:
            s += Line("; MFI interpolation is 0 is linear; 1 is Square; 2 is S-Curve; 3 is Cosine; 4 is Jerk Free.");
            break;
        case CamTable::kSpline: s += Line("; Cubic Spline interpolation is 0 is linear; 5 is Cubic."); break;
        default: s += Line("; Timed based index");
    }
    s += Line("[%s]  ; Table Format Type definition", CamTable::ShortName(kind));
    s += Line("%s", "");
    if (kind == CamTable::kMF) s += Line(";<Master>,<Follower>");
    else if (kind == CamTable::kTimedIndex) s += Line("; <none>");
    else s += Line(";<Master>,<Follower>,<Interpol>");
    // A timed index has no point lines, so its text ends after the header.
    if (kind == CamTable::kTimedIndex) return s;
    for (int i = 0; i < table.Count(); ++i) {
        // %f writes six decimals, so 0.1234567 comes back from the file as 0.123457.
        if (kind == CamTable::kMF) s += Line("%f,%f", table.GetMaster(i), table.GetFollower(i));
        else s += Line("%f,%f,%d", table.GetMaster(i), table.GetFollower(i), table.GetInterpolation(i));
    }
    return s;
}

bool CamCsv::Write(const CamTable& table, const std::string& path, std::string& error) {
    // Replaced whole or not at all, and never through a link planted at the name.
    if (!plat::ReplaceFileContents(path, Format(table))) {
        error = "Unable to open " + path + ", cause: " + std::strerror(errno);
        return false;
    }
    return true;
}

bool CamCsv::Read(const std::string& path, int kind, std::vector<tagSegment>& points, std::string& error,
                  bool* opened) {
    QFile file(QString::fromLocal8Bit(path.c_str()));
    // Set before the open is tried, so the caller can tell a file that would not open from one
    // with a fault in its text.
    if (opened) *opened = false;
    if (!file.open(QIODevice::ReadOnly)) {
        error = "Unable to open " + path;
        return false;
    }
    if (opened) *opened = true;
    const std::string expected = std::string("[") + CamTable::ShortName(kind) + "]";
    bool tagged = false;
    std::string fileTag;
    std::vector<tagSegment> read;
    int count = 0;
    while (!file.atEnd()) {
        QByteArray raw = file.readLine();
        std::string asRead = raw.toStdString();
        while (!asRead.empty() && (asRead.back() == '\n' || asRead.back() == '\r')) asRead.pop_back();
        if (asRead.empty()) continue;
        // Without a semicolon find gives npos and substr keeps the whole line; a line that starts
        // with one becomes empty and is skipped.
        std::string line = asRead.substr(0, asRead.find(';'));
        if (line.empty() || line == ",") continue;
        if (!tagged) {
            if (line[0] == '[' && line.find(']') != std::string::npos) fileTag = line.substr(0, line.find(']') + 1);
            // The comparison covers the closing bracket: "[MF]" does not match the first four
            // characters "[MFI" of "[MFI-Abs]". What follows the tag on its line is ignored.
            if (line.compare(0, expected.size(), expected) != 0) {
                if (!fileTag.empty()) {
                    char buf[400];
                    std::snprintf(buf, sizeof buf,
                                  "The Cam Table format %s does not match the CSV file format %s .\n Change the "
                                  "CamType and try again.",
                                  expected.c_str(), fileTag.c_str());
                    error = buf;
                } else {
                    error = Msg("Missing Cam Table type definition \"[MF],[MFI-Abs],[MFI-Inc],[Cubic-Spline]\" prior "
                                "to line %s.",
                                asRead);
                }
                return false;
            }
            tagged = true;
            continue;
        }
        ++count;
        // Asked with the count so far, so a size that is refused ends the read at that line,
        // before its values are parsed.
        if (kind != CamTable::kTimedIndex && !CamTableArray::IsValidSize(kind, count)) {
            error = CamTableArray::SizeErrorText(kind);
            return false;
        }
        if (kind == CamTable::kTimedIndex) continue;
        const std::vector<std::string> fields = SplitFields(line);
        const size_t wanted = kind == CamTable::kMF ? 2 : 3;
        if (fields.size() < 1 || !IsNumber(fields[0])) {
            error = Msg("Illegal Master value in Line \"%s\" .", asRead);
            return false;
        }
        if (fields.size() < 2 || !IsNumber(fields[1])) {
            error = Msg("Illegal Follower value in Line \"%s\" .", asRead);
            return false;
        }
        if (wanted == 3 && (fields.size() < 3 || !IsInteger(fields[2]))) {
            error = Msg("Illegal Interpolation value in Line \"%s\" .", asRead);
            return false;
        }
        if (fields.size() > wanted) {
            error = Msg("Too many values in Line \"%s\" .", asRead);
            return false;
        }
        tagSegment p;
        // The form was checked above, so this fails for a number outside a double's range.
        if (!ToDouble(fields[0], p.master)) {
            error = Msg("Illegal Master value in Line \"%s\" .", asRead);
            return false;
        }
        if (!ToDouble(fields[1], p.follower)) {
            error = Msg("Illegal Follower value in Line \"%s\" .", asRead);
            return false;
        }
        if (wanted == 3) {
            const long n = std::strtol(fields[2].c_str(), nullptr, 10);
            // "70000" and "-3" both become 0; strtol gives the limit of long on overflow, which
            // falls out of the range as well.
            p.interpolation = n >= 0 && n <= 0xFFFF ? static_cast<int>(n) : 0;
        }
        read.push_back(p);
    }
    if (!tagged) {
        error = Msg("Missing Cam Table type definition \"[MF],[MFI-Abs],[MFI-Inc],[Cubic-Spline]\" prior to line %s.",
                    "<end of file>");
        return false;
    }
    points = std::move(read);
    return true;
}
