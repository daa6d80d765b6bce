// The help text of a variable and its row of the Modbus CSV table, built
// from the same pieces: access, initial value with units, range, options.
#include "projmodel/ZentarVariables.h"
#include "platform/trim.h"

#include "corelib/IKor3Variables.h"
#include "corelib/IRegistry.h"
#include "corelib/IUnitsObject.h"
#include "projmodel/CUApp.h"
#include "registry/VariantInt.h"

#include <cmath>
#include <cstdio>

namespace {

// Number of registry ids in an address; the address buffers below get one element more, which
// stays zero.
constexpr int kHelpDepth = 5;
constexpr int kHelpWidth = 50;

// Prints exactly `digits` decimals, so Fixed(2, 1.5) gives "1.50". A negative count makes printf
// fall back to six decimals, and text beyond 63 characters is cut.
std::string Fixed(int digits, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", digits, value);
    return buffer;
}

}  // namespace

// In help mode a piece is text appended to `help`; in CSV mode a piece
// fills the Initial Value or the Range field, so that every row keeps one
// column set whatever the variable's type.
struct ZentarVariables::Piece {
    // Nonzero selects CSV mode. It must be set before the first piece is added, since Initial and
    // Range look at it to decide where their text goes.
    int csv = 0;
    std::string help;
    std::string initial;
    std::string range;
    // The two flags tell a CSV field that was filled, even with empty text, from one that no piece
    // touched. Help mode leaves them false.
    bool hasInitial = false;
    bool hasRange = false;
    // In CSV mode a later call replaces the earlier text; in help mode calls append, so their
    // order is the order of reading. An empty text still leaves its "\n," in the help.
    void Initial(const std::string& text) {
        if (csv) initial = text, hasInitial = true;
        else help += "\n," + text;
    }
    // `newLine` matters in help mode only: false keeps the range on the line of the initial value,
    // true starts a new one.
    void Range(const std::string& text, bool newLine) {
        if (csv) range = text, hasRange = true;
        else help += (newLine ? "\n," : ",") + text;
    }
    // The CSV form is two fields, each with its comma in front, so it can be put straight behind
    // an earlier column: initial "a" without a range gives ",a,".
    std::string Text() const { return csv ? "," + CsvField(initial) + "," + CsvField(range) : help; }
};

// Quotes a field only when it holds a comma, a quote or a line break, and doubles the quotes
// inside: 5" bore becomes "5"" bore". Other text comes back unchanged.
std::string ZentarVariables::CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

// Builds both pieces from raw integers scaled by the variable's decimal digits: raw 1250 with 2
// digits shows as 12.50. The result is 1 even when the digits can't be read; then no piece is
// added and both flags stay false, which callers in CSV mode use to pick their substitute.
int ZentarVariables::_PieceINT(int handle, int signedType, Piece& out) {
    int64_t digits = 0;
    if (!_ReadInt(handle, ATTR_LSBDigits, digits)) return 1;
    const int p = static_cast<int>(digits);
    const double scale = std::pow(10.0, p);
    std::string initial = out.csv ? "not Initialized" : "";
    int64_t value = 0, access = 0;
    // The initial value is shown only for access 2 and 3, the codes the CSV row prints as RW and
    // RPW; otherwise the default text above stands.
    if (_ReadInt(handle, ATTR_cvxValue, value) && _ReadInt(handle, ATTR_DataAccess, access) &&
        (access == 2 || access == 3)) {
        initial = " Initialized to: " + Fixed(p, static_cast<double>(value) / scale) + " ";
        TqlVariant units;
        if (_ReadAttribute(handle, ATTR_UnitString, units)) {
            std::string text = units.GetText();
            text = plat::TrimRight(text, plat::kBlanks);
            initial += text;
        }
    }
    out.Initial(initial);
    int64_t low = 0, high = 0;
    if (_ReadInt(handle, ATTR_Min, low) && _ReadInt(handle, ATTR_Max, high)) {
        // An unsigned type never shows a negative lower limit: a Min of -100 prints as 0. The
        // upper limit is left as read.
        if (!signedType && low < 0) low = 0;
        out.Range(" Range: " + Fixed(p, static_cast<double>(low) / scale) + " to " +
                      Fixed(p, static_cast<double>(high) / scale),
                  false);
    } else if (out.csv) {
        out.Range("Range: n/a", false);
    }
    return 1;
}

// Shows the text value in quotes and the maximum length. The length is looked up only once both
// value and access could be read, so without them the limit stays empty.
int ZentarVariables::_PieceSTRING(int handle, Piece& out) {
    std::string initial = out.csv ? "not initialized" : "";
    std::string limit;
    TqlVariant value;
    int64_t access = 0;
    if (_ReadAttribute(handle, ATTR_cvxValue, value) && _ReadInt(handle, ATTR_DataAccess, access)) {
        if (access == 2 || access == 3) initial = " Initialized to: \"" + value.GetText() + "\"";
        int64_t max = 0;
        if (_ReadInt(handle, ATTR_Max, max)) limit = " Max Chars: " + std::to_string(max);
    }
    // CSV mode sets both fields even when they are empty, which keeps the flags true. Help mode
    // bypasses Range so that the comma before the limit disappears along with an empty limit.
    if (out.csv) {
        out.Initial(initial);
        out.Range(limit, false);
    } else {
        out.help += "\n," + initial + (limit.empty() ? "" : "," + limit);
    }
    return 1;
}

// Follows the address stored in the variable to the variable it points at and shows that one's
// drag string after "@". Without write access or a readable value the initial text is empty.
int ZentarVariables::_PieceADDRESS(int handle, Piece& out) {
    std::string initial;
    TqlVariant value;
    int64_t access = 0;
    if (_ReadAttribute(handle, ATTR_cvxValue, value) && _ReadInt(handle, ATTR_DataAccess, access) &&
        (access == 2 || access == 3)) {
        // The value's bytes in pairs, high byte first, are the address.
        CByteArray bytes;
        value.Get(bytes);
        RegistryIdType address[kHelpDepth + 1] = {};
        // Bytes 50 07 80 01 give the ids 0x5007 and 0x8001. The bound stops after five ids and
        // ignores an odd last byte; ids that aren't supplied stay 0.
        for (int i = 0; i < kHelpDepth && 2 * i + 1 < static_cast<int>(bytes.size()); ++i)
            address[i] = static_cast<RegistryIdType>((bytes[2 * i] << 8) | bytes[2 * i + 1]);
        // A handle of -1 means that no variable has this address; the text then ends at the bare
        // "@".
        const int target = GetVarHandle(address);
        TqlVariant drag;
        if (target != -1 && _ReadAttribute(target, ATTR_DragString, drag))
            initial = " Initialized to: @" + drag.GetText();
        else
            initial = " Initialized to: @";
    }
    out.Initial(initial);
    return 1;
}

// Returns 0 and adds nothing for another type or an unreadable value, which _RangePieces relies on
// to put in its own default. Access isn't looked at here.
int ZentarVariables::_PieceBOOL(int handle, Piece& out) {
    int64_t value = 0;
    if (!IsType(handle, static_cast<DtaTypeEnum>(7)) || !_ReadInt(handle, ATTR_cvxValue, value)) return 0;
    out.Initial(std::string(" Initialized to: ") + (value ? "TRUE" : "FALSE"));
    return 1;
}

// Shows the name of the current enum value, taken from the units object. A 0 result usually leaves
// `out` untouched, but the unreadable value adds a text and still returns 0, so callers must
// choose whether to keep it.
int ZentarVariables::_PieceEnum(int handle, Piece& out) {
    if (!IsType(handle, static_cast<DtaTypeEnum>(10))) return 0;
    int64_t access = 0;
    // For a read-only enum the value is left out; the options that _PieceEnumList adds afterwards
    // complete the line.
    if (_ReadInt(handle, ATTR_DataAccess, access) && access == 1) {
        out.Initial(" Read Only Enum: ");
        return 1;
    }
    int64_t value = 0;
    if (!_ReadInt(handle, ATTR_cvxValue, value)) {
        out.Initial(" Initialized to unknown: ");
        return 0;
    }
    IUnitsObject* units = _UnitsObject(handle);
    if (!units) return 0;
    std::string text;
    // The units object is released before the result is tested, so the failing path gives up its
    // reference too.
    const HRESULT r = units->FormatValue(static_cast<int>(value), text, 0, -1);
    units->Release();
    if (FAILED(r)) return 0;
    out.Initial(" Initialized to: " + text);
    return 1;
}

// Lists the options of types 5, 7 and 10, except for commands. It returns 1 once there is a units
// object, even if that has no first entry and therefore no range was set.
int ZentarVariables::_PieceEnumList(int handle, Piece& out) {
    DtaTypeEnum type;
    if (!GetVarHandleDtaTypeEnum(handle, type) || (type != 5 && type != 7 && type != 10) ||
        IsVariableCommand(handle))
        return 0;
    IUnitsObject* units = _UnitsObject(handle);
    if (!units) return 0;
    POSITION position = nullptr;
    std::string list;
    if (SUCCEEDED(units->GetHeadPosition(position)) && position) {
        // GetNext moves `position` on and a null position ends the list. The break on failure
        // keeps the loop from running on with a position that no longer advances.
        while (position) {
            int value = 0;
            std::string name;
            const HRESULT r = units->GetNext(position, value, name, 1);
            name = plat::TrimRight(name, plat::kBlanks);
            list += out.csv ? name + "=" + std::to_string(value) + "; " : name + ", ";
            if (FAILED(r)) break;
        }
        // Drops the separator after the last option, two characters in both modes: "Off=0; On=1; "
        // becomes "Off=0; On=1". An empty list stays empty.
        list.resize(list.size() >= 2 ? list.size() - 2 : 0);
        out.Range(" Options: " + list, true);
    }
    units->Release();
    return 1;
}

// Picks the piece builders by data type and, in CSV mode, fills in defaults where a builder had
// nothing to say. GetDataRangeString and the CSV row both come through here.
void ZentarVariables::_RangePieces(int handle, int dataType, Piece& out) {
    switch (dataType) {
    case 1: case 2: case 16: _PieceINT(handle, 1, out); break;
    case 3: case 4: case 17: _PieceINT(handle, 0, out); break;
    case 5:
        if (out.csv) out.Initial("not Initialized");
        if (!_PieceEnumList(handle, out) && out.csv) out.Range("Range: n/a", false);
        break;
    // The options of type 6 are fixed text and appear in CSV mode only; help mode adds nothing.
    case 6:
        if (out.csv) out.Initial("not Initialized"), out.Range("Off=0; On=1", false);
        break;
    case 7:
        if (!_PieceBOOL(handle, out) && out.csv) out.Initial("not Initialized");
        _PieceEnumList(handle, out);
        break;
    case 8: case 18: _PieceSTRING(handle, out); break;
    case 10: {
        // The enum's value is collected in a piece of its own, so that the text _PieceEnum leaves
        // behind when it returns 0 is dropped instead of reaching the result.
        Piece selection;
        selection.csv = out.csv;
        if (_PieceEnum(handle, selection)) {
            out.help += selection.help;
            if (selection.hasInitial) out.Initial(selection.initial);
        }
        _PieceEnumList(handle, out);
        break;
    }
    case 20: _PieceADDRESS(handle, out); break;
    default:
        if (out.csv) out.Initial("n/a");
        else out.help += "n/a";
    }
}

// Accepts types 1 to 21; those without a builder, such as 9, come out as "n/a".
std::string ZentarVariables::GetDataRangeString(int handle, int dataType, int csv) {
    if (dataType < 1 || dataType > 21) return "Internal Error- not defined";
    Piece out;
    out.csv = csv;
    _RangePieces(handle, dataType, out);
    // An empty string, not two empty columns, reports that no piece was found, for example for an
    // integer type whose digits can't be read.
    if (csv && !out.hasInitial && !out.hasRange) return "";
    return out.Text();
}

// Body shared by the six wrappers below. It expects parameters named `text` and `csv`, and `call`
// must write into `out`. `text` is replaced whatever the result, and the closing semicolon comes
// from the place of use.
#define ZV_PIECE(call)        \
    Piece out;                \
    out.csv = csv;            \
    const int result = call;  \
    text = out.Text();        \
    return result

int ZentarVariables::_GetHelpStringDT_INT(int handle, int signedType, std::string& text, int csv) {
    ZV_PIECE(_PieceINT(handle, signedType, out));
}
int ZentarVariables::_GetHelpStringDT_STRING(int handle, std::string& text, int csv) {
    ZV_PIECE(_PieceSTRING(handle, out));
}
int ZentarVariables::_GetHelpStringDT_ADDRESS(int handle, std::string& text, int csv) {
    ZV_PIECE(_PieceADDRESS(handle, out));
}
int ZentarVariables::_ReadBOOL(int handle, std::string& text, int csv) { ZV_PIECE(_PieceBOOL(handle, out)); }
int ZentarVariables::_ReadEnum(int handle, std::string& text, int csv) { ZV_PIECE(_PieceEnum(handle, out)); }
int ZentarVariables::_ReadEnumList(int handle, std::string& text, int csv) {
    ZV_PIECE(_PieceEnumList(handle, out));
}
#undef ZV_PIECE

// Assembles the text in reading order: online value, help string, key value, access note, type
// pieces, and wraps it last. An early return of 0 can leave a partly built, unwrapped text behind.
int ZentarVariables::GetVarHandleHelpString(int handle, std::string& text, int withOnline) {
    if (InValidVarHandle(handle)) {
        text = "internal error";
        return 0;
    }
    text.clear();
    if (withOnline) {
        IRegistry* registry = m_pApp ? m_pApp->GetIRegistry() : nullptr;
        if (!registry) {
            text = "internal error";
            return 0;
        }
        int64_t korParameter = 0;
        TqlVariant korValue;
        // The online line is optional: offline, or for a variable without a Kor parameter, it is
        // skipped and the rest of the help still follows.
        if (m_pApp->GetOnlineStatus() == 1 && _ReadInt(handle, ATTR_KorParameter, korParameter) && korParameter &&
            _ReadAttribute(handle, ATTR_korValue, korValue)) {
            RegistryIdType address[kHelpDepth + 1] = {};
            TqlVariant raw;
            if (GetVarHandleRegAddr(handle, address, kHelpDepth) &&
                registry->ReadDirect(address, raw, static_cast<OnlineValueStorageEnum>(1), 1) == S_OK) {
                std::string value;
                GetVarHandleCvxKorValueString(handle, value);
                // The converted value is preferred; the raw reading takes its place, marked as
                // such, when conversion gives nothing or reports an uninitialized value.
                if (value.empty() || value.find("NOT INITIALIZED") != std::string::npos)
                    value = raw.GetText() + " (Raw data)";
                text = "Online Value: " + value + "\n";
            }
        }
    }
    if (!_RegPreamble()) return 0;
    TqlVariant help;
    if (_ReadAttribute(handle, ATTR_HelpString, help)) text += help.GetText();
    int64_t access = 0;
    const bool hasAccess = _ReadInt(handle, ATTR_DataAccess, access);
    std::string key;
    if (hasAccess && (access == 2 || access == 3) && GetVarHandleKeyData(handle, key))
        text += "\n, Initialized to: " + key;
    RegistryTypeEnum kind;
    if (!GetVarHandleNodeType(handle, kind)) return 0;
    DtaTypeEnum type;
    // Kind 4 is an atomic variable; other nodes have no access note or type pieces and go straight
    // to the wrapping.
    if (kind == 4 && GetVarHandleDtaTypeEnum(handle, type)) {
        if (_ReadInt(handle, ATTR_DataAccess, access)) {
            // User level 15 sees the difference between access 1 and 3. Every other level gets the
            // same read-only note for whatever isn't access 2, so access 3 counts as read-only
            // there.
            if (m_UserLevel == 15) {
                if (access == 1) text += ",[Read Only all Modes]";
                else if (access == 3) text += ",[SYSMode Writeable]";
            } else if (access != 2) {
                text += ",[Read Only]";
            }
        }
        Piece out;
        // Differs from _RangePieces in that the builders' results are ignored, so the "unknown"
        // text of an enum is kept, and a type without a builder adds nothing instead of "n/a".
        switch (static_cast<int>(type)) {
        case 1: case 2: case 16: _PieceINT(handle, 1, out); break;
        case 3: case 4: case 17: _PieceINT(handle, 0, out); break;
        case 7: _PieceBOOL(handle, out), _PieceEnumList(handle, out); break;
        case 8: case 18: _PieceSTRING(handle, out); break;
        case 10: _PieceEnum(handle, out), _PieceEnumList(handle, out); break;
        case 5: _PieceEnumList(handle, out); break;
        case 20: _PieceADDRESS(handle, out); break;
        default: break;
        }
        text += out.help;
    }
    GetLinelengthLimitedString(text, kHelpWidth);
    return 1;
}

// Appends one line to `row`, so a caller can gather several; only an invalid handle replaces its
// content. Without `extra` there are eight leading fields and three for initial value, range and
// help, 11 in all; with it there are 12.
int ZentarVariables::GetVarHandleCSVString(int handle, const std::string& extra, int modbusAddress, std::string& row,
                                           int full) {
    if (InValidVarHandle(handle)) {
        row = "internal error";
        return 0;
    }
    if (!_RegPreamble()) return 0;
    constexpr int kColumns = 12;
    std::vector<std::string> fields;
    TqlVariant v;
    fields.push_back(_ReadAttribute(handle, ATTR_cvxUserAddr, v) ? v.GetText() : "ERROR");
    RegistryTypeEnum kind;
    int answer = 1;
    if (!GetVarHandleNodeType(handle, kind) || kind != 4) {
        // A node that isn't atomic still yields a full row: this message is its second field, the
        // resize below pads the rest, and the result is 0.
        fields.push_back("Internal ERROR: Node is not an Atomic");
        answer = 0;
    } else {
        DtaTypeEnum type;
        const bool hasType = GetVarHandleDtaTypeEnum(handle, type);
        fields.push_back(hasType ? GetDataTypeString(type) : "ERROR");
        // This address is fixed and doesn't depend on the handle, so the third column is the same
        // for every variable of a project.
        const RegistryIdType nameAddress[kHelpDepth] = {0x5006, 0x2001, 0, 0, 0};
        IRegistry* registry = m_pApp ? m_pApp->GetIRegistry() : nullptr;
        TqlVariant name;
        fields.push_back(registry && registry->GetAttribute(nameAddress, ATTR_cvxValue, name) == S_OK ? name.GetText()
                                                                                                        : "n/a");
        fields.push_back(std::to_string(modbusAddress));
        fields.push_back("0");
        int64_t access = -1;
        const char* accessText = "n/a";
        if (_ReadInt(handle, ATTR_DataAccess, access))
            accessText = access == 2 ? "RW" : access == 3 ? "RPW" : access == 1 ? "RO" : access == 0 ? "ERROR" : "n/a";
        fields.push_back(accessText);
        fields.push_back(_ReadAttribute(handle, ATTR_UnitString, v) ? v.GetText() : "n/a");
        int64_t digits = 0;
        fields.push_back(_ReadInt(handle, ATTR_LSBDigits, digits) ? std::to_string(digits) : "n/a");
        // The extra text (the drive-menu map's Modbus function) is a column
        // of its own only when there is one: the Modbus map's file has no
        // heading for it, and its Initialize to, Range and Help would stand
        // one column right of their headings.
        if (!extra.empty()) fields.push_back(extra);
        if (full) {
            Piece out;
            out.csv = 1;
            if (hasType) _RangePieces(handle, type, out);
            // Covers both an unreadable type and a builder that added nothing, so the two columns
            // are never silently blank in those cases.
            if (!out.hasInitial && !out.hasRange) out.initial = "Initialized to:n/a", out.range = "Range: n/a";
            fields.push_back(out.initial);
            fields.push_back(out.range);
            std::string help = _ReadAttribute(handle, ATTR_HelpString, v) ? v.GetText() : "n/a";
            // With its commas turned into semicolons the help text needs quoting only if it
            // contains a quote.
            for (char& c : help)
                if (c == ',') c = ';';
            fields.push_back(help);
        }
    }
    // Every row of a file has the same columns: those of its headings.
    fields.resize(extra.empty() ? kColumns - 1 : kColumns);
    // A row is one line: the files are read line by line.
    for (std::string& f : fields)
        for (char& c : f)
            if (c == '\r' || c == '\n') c = ' ';
    // Quoting comes after the line breaks were replaced and the fields counted, so commas inside a
    // field can't shift the columns. When `full` is 0 the last three fields are the empty ones
    // from the resize.
    for (size_t i = 0; i < fields.size(); ++i) row += (i ? "," : "") + CsvField(fields[i]);
    row += "\n";
    return answer;
}

// Cuts lines at exactly `width` characters, without regard to words, and ends the text with a
// newline: width 5 turns "abcdefgh\nij" into "abcde\nfgh\nij\n". A width of 0 or less leaves the
// text alone.
void ZentarVariables::GetLinelengthLimitedString(std::string& text, int width) {
    if (width <= 0) return;
    const size_t w = static_cast<size_t>(width);
    std::string result;
    std::string rest = text;
    bool more = true;
    while (more) {
        std::string line;
        const size_t br = rest.find('\n');
        // A newline at the very front ends the splitting: the remainder is taken as one piece with
        // its own newlines in it, which is why the code below looks for a newline before it adds
        // one.
        if (br == std::string::npos || br == 0) {
            line = rest;
            more = false;
        } else {
            line = rest.substr(0, br);
            rest = rest.substr(br + 1);
        }
        // The comparison is strict, so a line of exactly `width` characters isn't followed by an
        // empty one.
        while (line.size() > w) {
            const std::string head = line.substr(0, w);
            result += head;
            if (head.find('\n') == std::string::npos) result += '\n';
            line = line.substr(w);
        }
        result += line;
        if (line.find('\n') == std::string::npos) result += '\n';
    }
    text = result;
}
