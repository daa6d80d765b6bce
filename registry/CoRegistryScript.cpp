// CoRegistry: "name = value" script lines and the program texts of new
// projects of the Xol4 family.
#include <cstdio>
#include <fstream>
#include <iterator>

#include "corelib/IKor3Variables.h"
#include "corelib/TqlWinRegistry.h"
#include "corelib/LockedBoxes.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "registry/CoHandleProxy.h"
#include "registry/CoRegistry.h"
#include "registry/GuardedValues.h"
#include "registry/ProgramBlob.h"
#include "registry/VariableText.h"
#include "registry/VariantInt.h"
#include "trace/TraceFilter.h"
#include "trace/Utils.h"
#include "trace/tqlTraceDlg.h"

namespace {

// The drive-mode program used when its file can't be opened.
const char* const kBuiltInDriveMode =
    "if (Menu.11.31 <> 2) AND (Menu.11.31 <> 3) then\t\r\n"
    "   Menu.0.0        = 1254\t\t\t' US Defaults\t\r\n"
    "   Menu.11.31      = 3\t\t\t\t' Drive mode\t\r\n"
    "   Menu.10.38      = 100           ' Reset drive\t\r\n"
    "   Do While (Menu.10.38 <> 0) OR (Menu.0.0 <> 0) \t\r\n"
    "      Wait For Time 0.05\t\t\t' Seconds\t  \t\r\n"
    "   Loop\t\t\t\t\t\t\t\t\t\t  \t\r\n"
    "Endif\t\t\t\t\t\t\t\t\t\t\t  \t\r\n"
    "\r\n";

constexpr RegistryIdType kDriveInitialise = 0x8400;  // special program 0
constexpr RegistryIdType kDriveMode = 0x8401;        // special program 1

// The format must take an int and then a string, in that order. Text beyond 1199 characters is cut
// off, so a very long script line shortens the message instead of overrunning the buffer.
std::string LineError(const char* format, int line, const std::string& text) {
    char buf[1200];
    std::snprintf(buf, sizeof buf, format, line, text.c_str());
    return buf;
}

// Binary mode keeps the line ends as they are in the file. An empty file counts as read and gives
// an empty text; after a read error the text may hold a part of the file, so callers must replace
// it when this returns false.
bool ReadWhole(const std::string& path, std::string& text) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    text.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return !f.bad();
}

}  // namespace

// Handles one script line: split at "=", resolve the name to a handle, address and data type,
// convert the value by that type, then store it. Mistakes in the line mostly give S_FALSE, which
// the SUCCEEDED macro accepts, so callers must compare with S_OK or look at errors. E_FAIL is for
// a missing "=" or for lookups that fail after the name was found. Messages are appended to
// errors, one per line, so one string can collect those of a whole script.
HRESULT CoRegistry::_SetVariable(int line, std::string text, std::string& errors) {
    Guard guard = Lock();
    std::string error;
    HRESULT result = S_OK;
    // Only records the outcome. The value cases below must also clear store, or the line would
    // still be written after its error.
    auto fail = [&](HRESULT hr, const std::string& message) {
        error = message;
        result = hr;
    };
    // The deleter releases the interface on each way out. Being declared after the guard, it is
    // destroyed first, so the release happens with the lock still held.
    std::unique_ptr<IKor3Variables, void (*)(IKor3Variables*)> variables(CoHandleProxy::MakeVariables(this),
                                                                         [](IKor3Variables* v) {
                                                                             if (v) v->Release();
                                                                         });
    // The first "=" splits the line, so a value may contain more of them: "A = b=c" gives the name
    // "A" and the value "b=c".
    const size_t eq = text.find('=');
    if (!variables) {
        fail(E_FAIL, "Kor3 Internal Error[CoRegistry::_SetVariable], failed to get interface IKor3Varaibles.");
    } else if (eq == std::string::npos) {
        fail(E_FAIL, LineError("Line: %d, Can not find \" = \"character in  \"%s\"", line, text));
    } else {
        variables->SetXolAdvSysMode(static_cast<EnumUserLevel>(15), static_cast<EnumUserLevelGroup>(0));
        const std::string name = VariableText::Trim(text.substr(0, eq));
        const std::string value = VariableText::Trim(text.substr(eq + 1));
        int handle = 0;
        // Zeroed because shown() can read it before the name is resolved. The lambda holds it by
        // reference, so calls made after GetVarHandleRegAddr test the real address.
        RegistryIdType address[MAX_REGISTRY_DEPTH] = {};
        // A line that sets a secret is never shown with its value: known by
        // its name, or by the address the name reached once it is resolved.
        const auto shown = [&] {
            return GuardedValues::IsGuardedName(name.c_str()) || GuardedValues::IsGuarded(address)
                       ? name + " = " + GuardedValues::kMask
                       : text;
        };
        TqlVariant v;
        int64_t type = 0;
        // The order matters: the handle found here is the key for the address and data type
        // lookups that follow, and each failure ends the chain with its own message.
        if (FAILED(variables->GetVarHandleAtomic(name.c_str(), static_cast<int>(name.size()), handle))) {
            fail(S_FALSE, LineError("Line: %d, Can not find variable in  \"%s\"", line, shown()));
        } else if (FAILED(variables->GetVarHandleRegAddr(handle, address, MAX_REGISTRY_DEPTH))) {
            fail(E_FAIL, LineError("Line: %d, failed get Registry address from handle: \"%s\"", line, shown()));
        } else if (FAILED(variables->GetVarHandleAttribute(handle, ATTR_AtomicDataType, v)) || !VariantToInt64(v, type)) {
            fail(E_FAIL, LineError("Line: %d, Failed to get ATTR_AtomicDataType for variable: \"%s\"", line, name));
        } else {
            // The cases below fill this in, and the single SetAttribute after the switch writes
            // it, so range refusals are caught in one place for the supported types.
            TqlVariant stored;
            bool store = true;
            int64_t n = 0;
            switch (type) {
            case DTA_INT16:
            case DTA_INT32:
            case DTA_UINT16:
            case DTA_UINT32: {
                // A double holds any 32-bit integer exactly, signed or unsigned, which lets the
                // four integer types share this path.
                double number = 0;
                const VariableText::NumberRead read = VariableText::ReadFixedPoint(variables.get(), handle, value, number);
                // Reading needs the variable's number of decimals as well as the text, so a
                // missing ATTR_LSBDigits is reported apart from a malformed number.
                if (read == VariableText::NumberRead::NoDecimals) {
                    fail(S_FALSE, LineError("Line: %d, failed to get ATTR_LSBDigits for variable in line: \"%s\"", line, shown()));
                    store = false;
                } else if (read == VariableText::NumberRead::NotANumber) {
                    fail(S_FALSE, LineError("Line: %d, Numeric value not valid for line: \"%s\"", line, shown()));
                    store = false;
                } else {
                    stored = number;
                }
                break;
            }
            case DTA_INPUT_EVENT:
            case DTA_OUTPUT_EVENT:
            case DTA_BOOL: {
                // The answer has three states: E_FAIL means not a Boolean, S_OK means true, and
                // any other result is stored as 0. A plain SUCCEEDED test would lose the
                // difference between true and false.
                const HRESULT b = variables->GetBoolean(value.c_str(), static_cast<int>(value.size()));
                if (b == E_FAIL) {
                    fail(S_FALSE, LineError("Line: %d, Variable requires a Boolean for line: \"%s\"", line, shown()));
                    store = false;
                } else {
                    stored = b == S_OK ? 1 : 0;
                }
                break;
            }
            case DTA_STRING:
            case DTA_TEXT:
                if (FAILED(variables->GetVarHandleAttribute(handle, ATTR_Max, v)) || !VariantToInt64(v, n)) {
                    fail(S_FALSE, LineError("Line: %d, failed to get ATTR_Max for string variable in line: \"%s\"", line, shown()));
                    store = false;
                } else {
                    // Text that is too long is cut, not refused: with a maximum of 8, "abcdefghij"
                    // is stored as "abcdefgh". The length counts bytes. A negative maximum means
                    // no cut, and it must be tested before the cast, which would turn it into a
                    // huge size.
                    stored = n >= 0 && value.size() > static_cast<size_t>(n) ? value.substr(0, static_cast<size_t>(n)) : value;
                }
                break;
            case DTA_SELECTION: {
                int selection = 0, number = 0;
                // Two steps: the word is first turned into a selection, then into the number this
                // variable uses for it. A valid word that the variable doesn't offer fails only at
                // the second step.
                if (FAILED(variables->GetSelection(value.c_str(), static_cast<int>(value.size()), selection))) {
                    fail(S_FALSE, LineError("Line: %d, Selection not valid for line: \"%s\"", line, shown()));
                    store = false;
                } else if (FAILED(variables->GetSelectionValue(handle, selection, number))) {
                    fail(S_FALSE, LineError("Line: %d, Selection does not match the variable for line: \"%s\"", line, shown()));
                    store = false;
                } else {
                    stored = number;
                }
                break;
            }
            default:
                // An unsupported type leaves a message but returns S_OK, so a caller that tests
                // only the result doesn't count the line as failed.
                fail(S_OK, LineError("Line: %d, Variable ATTR_AtomicDataType is not supported for loading, line: \"%s\"",
                                     line, text));
                store = false;
                break;
            }
            // A value the parameter refuses (out of its range) is a failed
            // line, never a silent success.
            if (store && FAILED(SetAttribute(address, ATTR_cvxValue, stored)))
                fail(S_FALSE, LineError("Line: %d, Failed to set data for line: \"%s\"", line, shown()));
        }
    }
    // Tests the message and not the result, because the unsupported type case reports text
    // together with S_OK.
    if (!error.empty()) {
        errors += error + "\n";
        tqlTraceDlg::PostMsg("[CoRegistry::_SetVariable]%s", error.c_str());
    }
    return result;
}

// Replaces the program text of one special program, after making sure that instances 0 and 1
// exist. The other instance's text isn't touched, so the two callers below can run in either
// order.
HRESULT CoRegistry::_StoreSpecialProgram(RegistryIdType instance, std::string text) {
    Guard guard = Lock();
    const size_t n = text.size();
    // "Loop" gains a line end and "Loop\r\n" stays as it is. The size test comes first because n -
    // 2 would wrap around for shorter texts, which are stored unchanged, the empty one included.
    if (n >= 2 && text[n - 2] != '\r' && text[n - 1] != '\n') text += "\r\n";
    // The auto-start program of the family calls special programs 1 and 0:
    // both exist in every such registry.
    _CreateProgramInstances(RID_SpecialProgram, 2);
    const RegistryIdType at[MAX_REGISTRY_DEPTH] = {RID_SpecialProgram, instance, RID_cvxCabinet, 0, 0};
    TqlVariant v;
    RegNode* cabinet = GetRegNode(at);
    if (!cabinet || !cabinet->GetAttribute(ATTR_cvxValue, v) || v.vt != VT_TQLBYTEARRAY || !v.pTqlBytes) return E_FAIL;
    // No SetAttribute follows, so this relies on the variant pointing at the node's own byte
    // array; written to a copy, the new text would be lost.
    v.pTqlBytes->assign(text.begin(), text.end());
    return S_OK;
}

// Gives a new REG_XOL4 project its drive-mode program and does nothing for other types. An
// unusable file isn't an error: the built-in text takes its place, and only a bad file name is
// traced.
HRESULT CoRegistry::_SetNewFileRkMode() {
    Guard guard = Lock();
    if (m_eRegType != REG_XOL4) return S_OK;
    std::string ini, folder, text;
    GetINIFileName(ini);
    char name[256] = {};
    GetPrivateProfileString("General", "RkModeFile", "rkmode.ini", name, sizeof name, ini.c_str());
    const std::string file = name;
    GetExePath(folder);
    // The name comes from a settings file: it names a file of the program
    // folder and can't lead out of it.
    const bool plainName = !file.empty() && file.find_first_of("/\\") == std::string::npos && file != "." && file != "..";
    // The parts are joined without a separator, so the folder must already end in one. The path is
    // used only if the name passed the check above.
    const std::string path = folder + file;
    if (!plainName) {
        tqlTraceDlg::PostMsg("[CoRegistry::_SetNewFileRkMode] RkModeFile \"%s\" is not a file name of the program folder; "
                             "the built-in program is used.", file.c_str());
        text = kBuiltInDriveMode;
    } else if (plat::OthersCanWrite(path) || !ReadWhole(path, text)) {
        // Assigned even after a failed read, which may have left part of the file in text. An
        // empty file counts as read, so it doesn't lead here.
        text = kBuiltInDriveMode;
    }
    if (FAILED(_StoreSpecialProgram(kDriveMode, text))) return E_FAIL;
    const RegistryIdType size[MAX_REGISTRY_DEPTH] = {RID_SpecialProgram, RID_TableSize, 0, 0, 0};
    TqlVariant v;
    int64_t n = 0;
    if (FAILED(GetAttribute(size, ATTR_cvxValue, v)) || !VariantToInt64(v, n)) return E_FAIL;
    // The drive-mode program is instance 1, so the table must count at least two entries. A larger
    // size is left alone.
    if (n < 2) {
        TqlVariant two(2);
        SetAttribute(size, ATTR_cvxValue, two);
    }
    return S_OK;
}

// Loads special program 0 for three registry types. Unlike the drive-mode program it has no
// built-in substitute, so a file that is missing or refused is shown to the user and the call
// fails.
HRESULT CoRegistry::_SetNewFileRkInitialize() {
    Guard guard = Lock();
    if (m_eRegType != REG_XOL4 && m_eRegType != REG_XOL4_PELLOR_B && m_eRegType != REG_XOL4_PELLOR_VRZ) return S_OK;
    std::string folder, text;
    GetUserHomeDir_DefaultToExe(folder);
    const std::string path = folder + "RkInitialize.ini";
    // Checked before the file is opened, so that text other users could have changed never reaches
    // the project.
    if (plat::OthersCanWrite(path)) {
        lockedboxes::ShowBox("RkInitialize.ini was not loaded: other users can change it or its folder.", MB_OK);
        tqlTraceDlg::PostMsg("[CoRegistry::_SetNewFileRkInitialize] - Error RkInitialize.ini is writable by other users");
        return E_FAIL;
    }
    if (!ReadWhole(path, text)) {
        lockedboxes::ShowBox("Unable to open RkInitialize.ini", MB_OK);
        tqlTraceDlg::PostMsg("[CoRegistry::_SetNewFileRkInitialize] - Error Unable to open RkInitialize.ini");
        return E_FAIL;
    }
    // Reached only with a complete text, so a failure above leaves the program already in the
    // registry unchanged.
    if (FAILED(_StoreSpecialProgram(kDriveInitialise, text))) {
        tqlTraceDlg::PostMsg("[CoRegistry::_SetNewFileRkInitialize] - Error SpecialProgram.ProgramInstance not found.");
        return E_FAIL;
    }
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[CoRegistry::_SetNewFileRkInitialize] -  RkInitialize.ini loaded");
    return S_OK;
}
