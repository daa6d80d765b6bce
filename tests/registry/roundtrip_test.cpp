// A registry of every type, with instances made by its counters and every
// parameter given a value of its own, saved as an XML parameter file, as
// "name = value" script lines and (the module families) as its share of a
// binary project, then read into a fresh registry of the same type: both
// data trees must hold the same nodes, instances and values.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>

#include "RegFilesFixture.h"
#include "registry/db/DbSource.h"
#include "corelib/BlobStream.h"
#include "platform/archive.h"
#include "platform/gui/msgbox.h"
#include "registry/MotorFields.h"
#include "registry/ProgramBlob.h"
#include "registry/ProgramNodes.h"

using namespace regfiles;

namespace {

constexpr RegistryIdType kProductRevInfo = 0x5022, kSequenceId = 0x22E2;
constexpr RegistryIdType kCvxTableSize = 0x20AE, kLinesUsed = 0x2546, kSelectLinesUsed = 0x20B4;

bool IsCount(RegistryIdType id) { return id == kCvxTableSize || id == kLinesUsed || id == kSelectLinesUsed; }

bool IsProgramObject(RegistryIdType id) {
    return id == RID_SysProgram || id == RID_Program || id == RID_SpecialProgram || id == RID_RealTimeProgram ||
           id == RID_CyclicProgram;
}

// What the description data leaves out and a device's description gives:
// every parameter is written to files (the instance counts first, so that
// the instances exist before their values are read), seen by programs and
// scripts, has its decimal places, and travels in the create datagrams of
// the system programs; each top-level object has an encode group.
// Both trees are marked: a data node keeps its own copy of some attributes,
// and instances made later take theirs from the description.
void Describe(DescNode* root) {
    int group = 0;
    std::function<void(DescNode*, int, bool)> walk = [&](DescNode* node, int depth, bool inProgram) {
        const RegistryIdType id = node->GetId();
        if (id == RID_cvxUnits || id == RID_cvxData) return;
        if (depth == 1 && IsObjectId(id) && !IsProgramObject(id)) {
            // Programs 0 (auto-start), 10 (kept as it is), 21 (option
            // slots) and 25 (cams, split) have rules of their own.
            do ++group;
            while (group == 10 || group == 21 || group == 25);
            node->SetAttribute(ATTR_EncodeGroup, TqlVariant(group));
        }
        TqlVariant max;
        const int type = node->GetDataType();
        const bool text = type == DTA_STRING || type == DTA_TEXT;
        // Texts that units objects compose have no length limit and are not
        // written (their parts are), nor are blobs.
        const bool written = (type >= DTA_INT16 && type <= DTA_BOOL) || type == DTA_SELECTION ||
                             (text && node->GetAttribute(ATTR_Max, max));
        // Byte arrays travel as the items of programs; a text without a
        // length, or a byte array among other values, has no datagram form.
        const bool blob = type == DTA_BLOB || type == DTA_BLOB2 || type == DTA_REGADDR || type == DTA_BLOB4;
        if (IsAtomicId(id) && (written || (blob && inProgram && IsInstanceId(node->GetParent()->GetId())))) {
            node->SetAttribute(ATTR_FnCreate, TqlVariant(1));
            node->SetAttribute(ATTR_FnRead, TqlVariant(1));
        }
        if (IsAtomicId(id) && written) {
            node->SetAttribute(ATTR_cvxEncodePriority, TqlVariant(IsCount(id) ? 1 : 2));
            node->SetAttribute(ATTR_UserLevelPgm, TqlVariant(0xF));
            TqlVariant digits;
            if (type >= DTA_INT16 && type <= DTA_UINT32 && !node->GetAttribute(ATTR_LSBDigits, digits))
                node->SetAttribute(ATTR_LSBDigits, TqlVariant(0));
        }
        for (const auto& c : node->Children()) walk(c.get(), depth + 1, inProgram || (depth == 1 && IsProgramObject(id)));
    };
    walk(root, 0, false);
}

// A created registry with both trees described.
std::unique_ptr<CoRegistry> MakeDescribed(RegTypeEnum type, int rev) {
    auto reg = std::make_unique<CoRegistry>();
    EXPECT_TRUE(SUCCEEDED(reg->Create(type, static_cast<RevEnum>(rev))));
    Describe(reg->GetDescRoot());
    Describe(reg->GetDataRoot());
    reg->_SetCreated();
    return reg;
}

// Every parameter of a subtree in tree order (units and data items left out).
void Parameters(RegNode* node, std::vector<RegNode*>& out) {
    const RegistryIdType id = node->GetId();
    if (id == RID_cvxUnits || id == RID_cvxData || IsInstancePlaceholder(id)) return;
    if (IsAtomicId(id)) out.push_back(node);
    for (const auto& c : node->Children()) Parameters(static_cast<RegNode*>(c.get()), out);
}

bool Writable(RegNode* node) {
    int64_t access = 0;
    const int type = node->GetDataType();
    return !(IntOfAttr(node, ATTR_DataAccess, access) && access == 1) &&
           ((type >= DTA_INT16 && type <= DTA_BOOL) || type == DTA_STRING || type == DTA_TEXT ||
            type == DTA_SELECTION);
}

// Two instances of every counted collection, then another valid value for
// every parameter that takes one.
void Fill(CoRegistry& reg) {
    std::vector<RegNode*> nodes;
    Parameters(reg.GetDataRoot(), nodes);
    for (RegNode* node : nodes) {
        TqlVariant two(2);
        if (IsCount(node->GetId())) node->SetAttribute(ATTR_cvxValue, two, static_cast<IDataSubscriber*>(nullptr), FALSE);
    }
    // The new instances' objects take up their work, as they do before a
    // user can edit the instances.
    reg._InvokeNewCalcObjects();
    nodes.clear();
    Parameters(reg.GetDataRoot(), nodes);
    int n = 0;
    for (RegNode* node : nodes) {
        if (IsCount(node->GetId()) || !Writable(node)) continue;
        // A project's custom motor is checked against the motor files when
        // it is read (the motor tests); these values make no valid motor,
        // so the projects keep their standard motor.
        if (node->GetId() == motorfields::RID_CustomMotorFlag) continue;
        ++n;
        TqlVariant current;
        node->GetAttribute(ATTR_cvxValue, current);
        int64_t cur = 0, min = 0, max = 0, number = 0;
        VariantToInt64(current, cur);
        TqlVariant value;
        const int type = node->GetDataType();
        if (type == DTA_BOOL || type == DTA_INPUT_EVENT || type == DTA_OUTPUT_EVENT) {
            value = cur ? 0 : 1;
        } else if (type == DTA_STRING || type == DTA_TEXT) {
            if (!IntOfAttr(node, ATTR_Max, max) || max < 1) continue;
            value = std::string("Zq9-" + std::to_string(n)).substr(0, static_cast<size_t>(max));
        } else if (type == DTA_SELECTION || IntOfAttr(node, ATTR_UnitsSelection, number)) {
            if (!IntOfAttr(node, ATTR_UnitsSelection, number) || !SelectionNumber(reg, number, number) || number == cur)
                continue;
            value = static_cast<int>(number);
        } else {
            if (node->GetId() == RID_TableSize) continue;  // the real number of instances
            if (!IntOfAttr(node, ATTR_Min, min)) min = INT32_MIN;
            if (!IntOfAttr(node, ATTR_Max, max)) max = INT32_MAX;
            // Away from the limits and not a round number; a small step
            // where no limits are given (decimal places, for one).
            int64_t v = max - min < 1000000 ? min + (max - min) / 3 + n % 7 : cur + 1 + n % 3;
            if (v == cur) ++v;
            if (v > max || v < min) continue;
            value = static_cast<int>(v);
        }
        node->SetAttribute(ATTR_cvxValue, value, static_cast<IDataSubscriber*>(nullptr), FALSE);
    }
    reg._InvokeNewCalcObjects();
}

std::string Shown(RegNode* node) {
    TqlVariant v;
    if (!node->GetAttribute(ATTR_cvxValue, v)) return "<none>";
    if (v.vt == VT_TQLBYTEARRAY) {
        std::string out;
        char hex[4];
        for (BYTE b : *v.pTqlBytes) {
            std::snprintf(hex, sizeof hex, "%02x", b);
            out += hex;
        }
        return out;
    }
    int64_t n = 0;
    if (v.vt != VT_BSTR && VariantToInt64(v, n)) return std::to_string(n);
    return v.GetText();
}

std::string NameOf(RegNode* node) {
    std::string name;
    for (DescNode* n = node; n && n->GetParent(); n = n->GetParent()) {
        char id[8];
        std::snprintf(id, sizeof id, "%04x", n->GetId());
        name = name.empty() ? id : std::string(id) + "." + name;
    }
    std::string full;
    node->GetFullName(full);
    return name + " (" + full + ")";
}

// The differences between two data trees: nodes one has and the other
// lacks, and values that differ.
void Compare(RegNode* a, RegNode* b, std::vector<std::string>& out, bool programs) {
    // The registry stamps the time of a change into the sequence id.
    if (a->GetId() == kSequenceId && a->GetParent()->GetId() == kProductRevInfo) return;
    if (!programs && IsProgramObject(a->GetId())) return;
    if (IsAtomicId(a->GetId())) {
        const std::string x = Shown(a), y = Shown(b);
        if (x != y) out.push_back(NameOf(a) + ": " + x + " became " + y);
    }
    for (const auto& c : a->Children()) {
        DescNode* twin = b->FindChild(c->GetId());
        if (!twin) out.push_back(NameOf(static_cast<RegNode*>(c.get())) + " is missing");
        else Compare(static_cast<RegNode*>(c.get()), static_cast<RegNode*>(twin), out, programs);
    }
    for (const auto& c : b->Children())
        if (!a->FindChild(c->GetId())) out.push_back(NameOf(static_cast<RegNode*>(c.get())) + " was added");
}

// With programs false, the program objects are left out.
void ExpectSameTrees(CoRegistry& a, CoRegistry& b, bool programs = true) {
    std::vector<std::string> differences;
    Compare(a.GetDataRoot(), b.GetDataRoot(), differences, programs);
    std::string shown;
    for (size_t i = 0; i < differences.size() && i < 20; ++i) shown += differences[i] + "\n";
    EXPECT_TRUE(differences.empty()) << differences.size() << " differences, the first:\n" << shown;
}

// The name of the selection of list whose number is value.
std::string SelectionName(CoRegistry& reg, int64_t list, int64_t value) {
    DescNode* units = reg.GetDescNode(Addr{RID_cvxUnits, static_cast<RegistryIdType>(list)});
    int64_t number = 0;
    if (units)
        for (const auto& s : units->Children())
            if (IsSelectionId(s->GetId()) && IntOfAttr(s.get(), ATTR_DefaultNum, number) && number == value)
                return reg.GetReader()->RidToName(s->GetId());
    return {};
}

// The script line that sets a parameter to its value: Booleans and
// selections by name, as a user writes them.
std::string ScriptLine(CoRegistry& reg, RegNode* node) {
    std::string name, value;
    node->GetFullName(name);
    TqlVariant v;
    int64_t n = 0, list = 0;
    const int type = node->GetDataType();
    node->GetAttribute(ATTR_cvxValue, v);
    VariantToInt64(v, n);
    if (type == DTA_BOOL || type == DTA_INPUT_EVENT || type == DTA_OUTPUT_EVENT)
        value = SelectionName(reg, RID_EnumBool, n ? 1 : 0);
    else if (type == DTA_SELECTION && IntOfAttr(node, ATTR_UnitsSelection, list))
        value = SelectionName(reg, list, n);  // empty: a value no selection names, which no line can set
    else
        node->FormatFileValue(value);
    return name + " = " + value;
}

using Carry = std::function<void(CoRegistry& from, CoRegistry& to, std::string& errors)>;

void ByXml(CoRegistry& from, CoRegistry& to, std::string& errors) {
    dltest::TempDir dir;
    const std::string path = dir.File("parms.xml");
    from._EncodeFile(path.c_str());
    EXPECT_TRUE(to._XMLMergeFile(path.c_str(), errors));
}

void ByScript(CoRegistry& from, CoRegistry& to, std::string& errors) {
    std::vector<RegNode*> nodes;
    Parameters(from.GetDataRoot(), nodes);
    // The counts first, then the rest, as the file's sections order them.
    std::stable_partition(nodes.begin(), nodes.end(), [](RegNode* n) { return IsCount(n->GetId()); });
    int line = 0;
    bool counted = false;
    for (RegNode* node : nodes) {
        if (!counted && !IsCount(node->GetId())) {
            to._InvokeNewCalcObjects();  // the new instances' objects start
            counted = true;
        }
        const std::string text = ScriptLine(from, node);
        if (Writable(node) && node->GetEncodePriority() && text.back() != ' ') to._SetVariable(++line, text, errors);
    }
}

// Binary projects are the module families'; the register-mapped families
// have no program objects, so their share holds nothing and storing it
// fails. A project is opened as its document opens it: the share is read,
// then every calculation object runs. Saving packs the source's programs:
// its values are compared first, then its programs once unpacked again.
void ByArchive(CoRegistry& from, CoRegistry& to, std::string&) {
    CArchive store;
    ASSERT_EQ(from.Encode(), S_OK);
    ASSERT_EQ(from._Serialize(store), S_OK);
    CArchive load(store.Buffer());
    EXPECT_EQ(to._Serialize(load), S_OK);
    EXPECT_TRUE(to.IsCreated());
    to._InvokeAllCalcs(1);
    ExpectSameTrees(from, to, false);
    ASSERT_EQ(from.Decode(), S_OK);
}

struct Kind {
    RegTypeEnum type;
    int rev;
};

// One registry of each description: every reader, and each fieldbus option
// (the types that differ only by reader options add nothing else).
const Kind kKinds[] = {
    {REG_KOR3, 28},     {REG_KOR3DN, 28}, {REG_KOR4PB, 28},  {REG_KOR3EIP, 28},   {REG_KOR4EIP, 28},
    {REG_XOL4, 30},     {REG_KORWYB, 20}, {REG_KORWYIDN, 20}, {REG_VYXB, 20},     {REG_VYXIDN, 20},
    {REG_VYXPPB, 20},   {REG_OVM, 20},    {REG_KOR2OVD, 20}, {REG_XOL4_PELLOR_B, 30},
};

}  // namespace

// The parameters whose full names do not find them again.
std::vector<std::string> LostNames(CoRegistry& reg) {
    std::vector<RegNode*> nodes;
    Parameters(reg.GetDataRoot(), nodes);
    std::vector<std::string> lost;
    for (RegNode* node : nodes) {
        std::string name, own;
        node->GetFullName(name);
        node->GetUserName(own);
        // The description data leaves a few parameters without a name.
        const bool named = !own.empty() && (std::isalpha(static_cast<unsigned char>(own[0])) || own[0] == '_');
        if (named && reg.GetRegNode(name.c_str(), -1) != node) lost.push_back(NameOf(node));
    }
    return lost;
}

TEST(RegistryRoundTrip, EveryTypeKeepsItsWholeDataTreeThroughXmlScriptsAndArchive) {
    plat::ScopedMessageBoxAnswer boxes;
    const std::pair<const char*, Carry> forms[] = {{"XML", ByXml}, {"script", ByScript}, {"archive", ByArchive}};
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(RegistryTypeRegText(kind.type));
        auto source = MakeDescribed(kind.type, kind.rev);
        Fill(*source);
        // A project's values agree with its calculations, as the program
        // keeps them after every change.
        source->_InvokeAllCalcs(1);
        // Files and scripts name parameters: every name must find its own.
        const std::vector<std::string> lost = LostNames(*source);
        EXPECT_TRUE(lost.empty()) << lost.size() << " names find another node or none, the first: " << lost.front();
        for (const auto& [form, carry] : forms) {
            SCOPED_TRACE(form);
            if (form == std::string("archive") && source->GetRegistryCategory() > 2) {
                CArchive store;
                EXPECT_EQ(source->_Serialize(store), E_FAIL);
                continue;
            }
            auto copy = MakeDescribed(kind.type, kind.rev);
            std::string errors;
            carry(*source, *copy, errors);
            EXPECT_EQ(errors, "");
            // The calculations bring the carried values into step, as the
            // program runs them once a project is opened.
            copy->_InvokeAllCalcs(1);
            ExpectSameTrees(*source, *copy);
        }
    }
}

// A project of a register-mapped family, saved as the program saves it and
// opened again, keeps the settings of its description data (the drive's
// address among them) and leaves live values and the privileged key out.
TEST(RegistryRoundTrip, RegisterMappedProjectsKeepTheirSettingsFromTheShippedData) {
    plat::ScopedMessageBoxAnswer boxes;
    for (RegTypeEnum type : {REG_KORWYB, REG_KORWYI, REG_KORWYIDN, REG_VYXB, REG_VYXI, REG_VYXIDN, REG_OVM, REG_KOR2OVD}) {
        SCOPED_TRACE(RegistryTypeRegText(type));
        CoRegistry source;
        ASSERT_TRUE(SUCCEEDED(source.Create(type, static_cast<RevEnum>(36))));
        source._SetCreated();
        TqlVariant address(7), shunt(470), name("Feeder");
        ASSERT_EQ(source.SetAttribute("Setup.ModbusId", ATTR_cvxValue, address), S_OK);
        ASSERT_EQ(source.SetAttribute("Setup.ShuntResistance", ATTR_cvxValue, shunt), S_OK);
        ASSERT_EQ(source.SetAttribute("Setup.AxisName", ATTR_cvxValue, name), S_OK);
        dltest::TempDir dir;
        const std::string path = dir.File("project.ex");
        source._EncodeFile(path.c_str());
        const std::vector<unsigned char> bytes = dltest::ReadFile(path);
        const std::string text(bytes.begin(), bytes.end());
        EXPECT_NE(text.find("<Parm name=\"Setup.ModbusId\">7</Parm>"), std::string::npos);
        for (const char* left : {"Setup.ModulePrivilegedKey", "AxisStatus.", "cvxData."})
            EXPECT_EQ(text.find(left), std::string::npos) << left;

        CoRegistry opened;
        std::string errors;
        ASSERT_TRUE(opened._DecodeFile(path.c_str(), errors));
        EXPECT_EQ(errors, "");
        EXPECT_EQ(opened.GetCurrentRegistryType(), type);
        TqlVariant got;
        ASSERT_EQ(opened.GetAttribute("Setup.ModbusId", ATTR_cvxValue, got), S_OK);
        EXPECT_EQ(static_cast<long>(got), 7);
        ASSERT_EQ(opened.GetAttribute("Setup.ShuntResistance", ATTR_cvxValue, got), S_OK);
        EXPECT_EQ(static_cast<long>(got), 470);
        ASSERT_EQ(opened.GetAttribute("Setup.AxisName", ATTR_cvxValue, got), S_OK);
        EXPECT_EQ(got.GetText().substr(0, 6), "Feeder");
    }
}

// The digital I/O set up on the input and output pages (a function's
// options and the line it is wired to, a line's debounce time and options)
// and the Graph page's capture settings are kept by a saved register-mapped
// project and come back when it is opened: the functions and lines are
// named by words the registry also knows ("ifnStop", "Line01"). Forcing a
// line is an online action and is not kept.
TEST(RegistryRoundTrip, RegisterMappedProjectsKeepTheirIoAndCaptureSettings) {
    plat::ScopedMessageBoxAnswer boxes;
    constexpr RegistryIdType kInputFunction = 0x509E, kInputLine = 0x509F, kOutputFunction = 0x50A3,
                             kOutputLine = 0x50A4, kGraph = 0x508E;
    struct Setting {
        Addr at;
        long value;
        const char* what;
    };
    const Setting settings[] = {
        {Addr{kInputFunction, 0xA100, 0x23B9}, 1, "input function 0 active off"},
        {Addr{kInputFunction, 0xA102, 0x20EC}, 1, "input function 2 always active"},
        {Addr{kInputFunction, 0xA100, 0x237C}, 2, "input function 0 wired to line 2"},
        {Addr{kInputLine, 0x9901, 0x20C5}, 7, "input line 1 debounce"},
        {Addr{kOutputFunction, 0x9B00, 0x237C}, 1, "output function 0 wired to line 1"},
        {Addr{kOutputLine, 0x9D01, 0x23B9}, 1, "output line 1 active off"},
        {Addr{kGraph, 0x22D1}, 5, "capture sample period"},
        {Addr{kGraph, 0x22D4}, 1, "capture trigger polarity"},
        {Addr{kGraph, 0x22D2}, 796, "capture trigger location"},
        {Addr{kGraph, 0x2526}, 32, "capture buffer pages"},
    };
    const Setting notKept = {Addr{kInputLine, 0x9901, 0x20A9}, 1, "input line 1 forced"};
    for (RegTypeEnum type : {REG_KORWYB, REG_KORWYI, REG_KORWYIDN, REG_VYXB, REG_VYXI, REG_VYXIDN, REG_OVM, REG_KOR2OVD}) {
        SCOPED_TRACE(RegistryTypeRegText(type));
        CoRegistry source;
        ASSERT_TRUE(SUCCEEDED(source.Create(type, static_cast<RevEnum>(36))));
        source._SetCreated();
        source._InvokeAllCalcs(1);  // the I/O objects make their functions and lines
        for (const Setting& s : {settings[0], settings[1], settings[2], settings[3], settings[4], settings[5],
                                 settings[6], settings[7], settings[8], settings[9], notKept}) {
            TqlVariant v(s.value);
            ASSERT_EQ(source.SetAttribute(s.at, ATTR_cvxValue, v), S_OK) << s.what;
        }
        dltest::TempDir dir;
        const std::string path = dir.File("project.ex");
        source._EncodeFile(path.c_str());

        CoRegistry opened;
        std::string errors;
        ASSERT_TRUE(opened._DecodeFile(path.c_str(), errors));
        EXPECT_EQ(errors, "");
        opened._InvokeAllCalcs(1);
        for (const Setting& s : settings) {
            TqlVariant got;
            ASSERT_EQ(opened.GetAttribute(s.at, ATTR_cvxValue, got), S_OK) << s.what;
            long n = static_cast<long>(got);
            if (got.vt == VT_BOOL) n = n ? 1 : 0;
            EXPECT_EQ(n, s.value) << s.what;
        }
        TqlVariant forced;
        ASSERT_EQ(opened.GetAttribute(notKept.at, ATTR_cvxValue, forced), S_OK);
        EXPECT_EQ(static_cast<long>(forced), 0) << notKept.what;
    }
}
