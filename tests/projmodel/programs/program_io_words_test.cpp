// Every word a program page offers compiles in a motion program of a new
// project, in every kind of device that has programs: the texts the I/O
// picker inserts, every leaf of the program-function drag tree with
// instance 1 filled in, used as the tree means it, and the word choices the
// editor offers after an I/O object. A word the kind's variables do not
// know, or a program cannot use, is not offered.
#include "corelib/TqlWinRegistry.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CUAppKor3.h"
#include "projmodel/programs/DragTreeModel.h"
#include "projmodel/programs/DragTreeTables.h"
#include "projmodel/programs/PrgPopUps.h"
#include "projmodel/programs/PrgTreeMenu.h"
#include "projmodel/programs/PrgWndCtrl.h"
#include "projmodel/programs/UApp3Program.h"
#include "projmodel/programs/UApp3Programs.h"
#include "projmodel/programs/UApp3ProgramCyclicCollection.h"
#include "projmodel/programs/UApp3ProgramServoCollection.h"
#include "projmodel/fieldbus/UApp3Ethernet.h"
#include "projmodel/fieldbus/UApp3EthernetEmail.h"
#include "projmodel/fieldbus/vmEthernet.h"
#include "projmodel/fieldbus/vmMbSlaves.h"
#include "projmodel/programs/userdata/vmInstanceCountPage.h"
#include "projmodel/UAppCommonInstance.h"
#include "registry/CoRegistry.h"
#include "tests/projmodel/UAppFixture.h"
#include "tests/projmodel/programs/ProgramPageFixture.h"
#include "tests/projmodel/programs/DragFixture.h"
#include "tests/drivelink/TransportFixture.h"
#include "tests/registry/RegistryFixture.h"
#include "tests/registry/RegistryLink.h"
#include "tests/sim/SimDevice.h"
#include "tests/sim/SimValues.h"
#include "platform/gui/StatusWnd.h"
#include "zentar/cKor3Stream.h"
#include "viewkit/CoSvcGrdBtnCtrl.h"
#include "viewkit/IProgPublisher.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>

#include <set>
#include <string>
#include <vector>

namespace {

struct Kind {
    RegTypeEnum type;
    int rev;
    // The lines the kind has: what its picker offers.
    std::vector<std::string> inputs, outputs;
};

std::vector<std::string> Lines(const char* object, int count) {
    std::vector<std::string> out;
    for (int i = 1; i <= count; ++i) out.push_back(std::string(object) + "." + std::to_string(i));
    return out;
}
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<std::string> kKorInputs = Join(Lines("ModuleInput", 8), Lines("DriveInput", 4));
const std::vector<std::string> kKorOutputs = Join(Lines("ModuleOutput", 4), Lines("DriveOutput", 3));

std::string KindName(const ::testing::TestParamInfo<Kind>& info) {
    return "type" + std::to_string(info.param.type) + "_rev" + std::to_string(info.param.rev);
}

class ProgramIoWords : public ::testing::TestWithParam<Kind>, protected prgtest::ProjectWithProgram {
protected:
    void SetUp() override { Open(GetParam().type, GetParam().rev); }
    void TearDown() override { Close(); }
    // The drag texts of the I/O picker's cells, as the user's drags insert them.
    std::vector<std::string> PickerTexts() {
        std::vector<std::string> texts;
        if (program->OnEditorNotify(UApp3ProgramBase::kToolBarNotify, UApp3ProgramBase::kCmdIoPicker) != 1) return texts;
        PrgWndProxy* proxy = program->GetWndCtrl().FindProxy(PrgWndCtrl::kKindIO);
        auto* popup = proxy ? dynamic_cast<PrgPopUpGrid*>(proxy->GetPopUp()) : nullptr;
        CSoftView* view = popup ? popup->View() : nullptr;
        for (size_t i = 0; view && i < view->GetControlCount(); ++i)
            if (auto* grid = dynamic_cast<CoSvcGrdBtnCtrl*>(view->GetControlObject(i)))
                for (WORD column = 0; column < 2; ++column)
                    for (WORD row = 0; row < grid->RowCount(); ++row)
                        if (const CoSvcGrdBtnCtrl::Cell* cell = grid->FindCell(row, column))
                            texts.push_back(cell->dragText.empty() ? cell->text : cell->dragText);
        return texts;
    }
    // Compiles text as the program's text; the messages of the lines that failed.
    std::string Compile(const std::string& text) {
        std::string messages;
        for (const auto& [line, message] : LineErrors(*program, text))
            messages += (line ? std::to_string(line) + ": " : "") + message + "\n";
        return messages;
    }
    // Compiles text as a program's text; the messages of the lines that
    // failed by line, line 0 for a program that failed without one.
    static std::map<int, std::string> LineErrors(UApp3ProgramBase& p, const std::string& text) {
        p.SetText(text);
        std::map<int, std::string> messages;
        if (p.Compile() == 1 && p.IsValid()) return messages;
        IProgPublisher* pub = p.GetProgPublisher();
        for (int line = 1;; ++line) {
            BOOL error = 0;
            if (pub->GetLineError(line, &error) != S_OK) break;
            std::string message;
            if (error && pub->GetLineErrorText(line, message) == S_OK) messages[line] = message;
        }
        if (messages.empty()) messages[0] = "did not compile";
        return messages;
    }
    // The choices the editor offers after an I/O object.
    std::vector<std::string> WordChoices(const char* object, HRESULT& hr) {
        int mode = 0, type = 0, found = 0;
        std::string prompt;
        std::vector<std::string> names;
        hr = program->GetProgPublisher()->GetPickList(object, &mode, &type, prompt, &names, &found);
        return names;
    }
};

// An input is read as a state ("If ... = On") and waited for as an event;
// an output is set as the picker's " = On" / " = Off" say.
std::string Statements(const std::string& word, bool input) {
    if (input) return "If " + word + " = On Then\r\n  Wait For " + word + "\r\nEndif\r\n";
    return word + " = On\r\n" + word + " = Off\r\n";
}

bool IsInput(const std::string& word) { return word.find("Input") != std::string::npos; }

// A word as a program uses it: a line ("DriveInput.1") as the picker means
// it; any other word (a line's member, the map of all lines) read in a test.
std::string Use(const std::string& word) {
    const size_t dot = word.find('.');
    const bool line = dot != std::string::npos && word.find('.', dot + 1) == std::string::npos &&
                      std::isdigit(static_cast<unsigned char>(word[dot + 1]));
    return line ? Statements(word, IsInput(word)) : "If " + word + " = " + word + " Then\r\nEndif\r\n";
}

// A choice is a line's number with its name after a line feed, or a word
// of the object's own: the word it makes after the object.
std::string ChoiceWord(const char* object, const std::string& choice) {
    return std::string(object) + "." + choice.substr(0, choice.find('\n'));
}

// A program of the picker's texts: each point used as the picker means it,
// an output set with the picker's operators.
std::string PickerProgram(const std::vector<std::string>& texts) {
    std::vector<std::string> points, operators;
    for (const std::string& t : texts) (t[0] == ' ' ? operators : points).push_back(t);
    std::string text;
    for (const std::string& point : points)
        text += IsInput(point) || operators.size() < 2 ? Statements(point, IsInput(point))
                                                       : point + operators[0] + "\r\n" + point + operators[1] + "\r\n";
    return text;
}

constexpr const char* kIoObjects[] = {"ModuleInput", "ModuleOutput", "DriveInput", "DriveOutput"};

TEST_P(ProgramIoWords, ThePickersPointsAreTheKindsLinesAndEachCompilesAsThePickerMeansIt) {
    const Kind& kind = GetParam();
    const std::vector<std::string> texts = PickerTexts();
    std::vector<std::string> points, operators;
    for (const std::string& t : texts) (t[0] == ' ' ? operators : points).push_back(t);
    EXPECT_EQ(operators, (std::vector<std::string>{" = On", " = Off"}));
    const std::vector<std::string> lines = Join(kind.inputs, kind.outputs);
    EXPECT_EQ(std::set<std::string>(points.begin(), points.end()), std::set<std::string>(lines.begin(), lines.end()));
    const std::string text = PickerProgram(texts);
    EXPECT_EQ(Compile(text), "") << text;
}

TEST_P(ProgramIoWords, TheDragTreesIoLeavesWithInstanceOneCompile) {
    const Kind& kind = GetParam();
    DragTree tree(uapp.GetVariables(), ProgramTreeItemsSystem, USER_LEVEL_SYSTEM);
    ASSERT_NE(tree.top, nullptr);
    std::set<std::string> words;
    DragTree::Walk(tree.top, [&](DragDataNode* n) {
        std::string drag;
        if (n->GetDragType() != DRAG_HANDLE || !n->GetDragData(drag) || drag.empty() || drag[0] == '\n') return;
        const std::string object = drag.substr(0, drag.find('.'));
        if (object != "ModuleInput" && object != "ModuleOutput" && object != "DriveInput" && object != "DriveOutput")
            return;
        const size_t field = drag.find('#');
        if (field != std::string::npos) drag.replace(field, 1, "1");
        words.insert(drag);
    });
    std::string text;
    for (const std::string& word : words) text += Use(word);
    // The leaves of the lines the kind has are there; no other line is offered.
    for (const std::string& line : Join(kind.inputs, kind.outputs)) {
        const std::string one = line.substr(0, line.find('.')) + ".1";
        EXPECT_TRUE(words.count(one)) << one;
    }
    for (const std::string& word : words)
        EXPECT_TRUE(uapp.GetVariables().GetVarHandle(word.c_str(), static_cast<int>(word.size())) > 0) << word;
    if (!text.empty()) {
        EXPECT_EQ(Compile(text), "") << text;
    }
}

// Every variable a program tree of the kind offers is one the dictionary
// finds by the text its drag inserts; a word it does not know (the
// selections of a selector, which its numbers name as lines) is not offered.
TEST_P(ProgramIoWords, EveryVariableLeafOfTheProgramTreesNamesAVariable) {
    size_t leaves = 0;
    for (const auto& [table, level] : {std::pair<const tagTreeItem*, EnumUserLevel>{ProgramTreeItems, USER_LEVEL_EASY},
                                       {ProgramTreeItemsSystem, USER_LEVEL_SYSTEM}}) {
        SCOPED_TRACE(level);
        DragTree tree(uapp.GetVariables(), table, level);
        ASSERT_NE(tree.top, nullptr);
        std::vector<std::string> unknown;
        DragTree::Walk(tree.top, [&](DragDataNode* n) {
            std::string drag;
            if (n->GetDragType() != DRAG_HANDLE || !n->GetDragData(drag) || drag.empty() || drag[0] == '\n') return;
            ++leaves;
            if (uapp.GetVariables().GetVarHandle(drag.c_str(), static_cast<int>(drag.size())) <= 0) unknown.push_back(drag);
            EXPECT_EQ(drag.rfind("Selector.#.", 0), std::string::npos) << drag;
        });
        EXPECT_EQ(unknown, std::vector<std::string>{});
    }
    EXPECT_GT(leaves, 100u);
}

TEST_P(ProgramIoWords, TheWordChoicesAfterAnIoObjectCompile) {
    const Kind& kind = GetParam();
    std::string text;
    for (const char* object : kIoObjects) {
        HRESULT hr = E_FAIL;
        const std::vector<std::string> names = WordChoices(object, hr);
        std::set<std::string> lines, offered;
        for (const std::string& l : Join(kind.inputs, kind.outputs))
            if (l.rfind(std::string(object) + ".", 0) == 0) lines.insert(l);
        if (!lines.empty()) {
            ASSERT_EQ(hr, S_OK) << object;
        }
        for (const std::string& name : names) {
            const std::string word = ChoiceWord(object, name);
            text += Use(word);
            if (std::isdigit(static_cast<unsigned char>(name[0]))) offered.insert(word);
        }
        EXPECT_EQ(offered, lines) << object;
    }
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(Compile(text), "") << text;
}

// User variables are the numbers a program keeps: at every program level a
// program assigns one a number, the most a variable holds, a negative
// number and an expression, and reads it in a condition.
TEST_P(ProgramIoWords, AUserVariableIsAssignedAndReadAtEveryProgramLevel) {
    // Two user variables, the count the User Variables page sets.
    TqlVariant two(2L);
    ASSERT_EQ(reg->SetAttribute("Var.cvxTableSize", ATTR_cvxValue, two), S_OK);
    const std::string text = "Var.1.Value = 0\r\nVar.1.Value = 2147483647\r\nVar.0.Value = -5\r\n"
                             "Var.1.Value = Var.1.Value + Var.0.Value\r\nIf Var.1.Value > 100 Then\r\n"
                             "Var.0.Value = 1\r\nEndif\r\n";
    for (EnumUserLevel level : {USER_LEVEL_EASY, USER_LEVEL_DETAILED, USER_LEVEL_TOO_MUCH, USER_LEVEL_SYSTEM}) {
        SCOPED_TRACE(level);
        programs->SetLevel(level);
        EXPECT_EQ(Compile(text), "") << text;
    }
}

// Kor-3 at every interface revision from 28 to 36; the other kinds, with
// the module family's fieldbus types, at one.
std::vector<Kind> KindsWithPrograms() {
    std::vector<Kind> kinds;
    for (int rev = 28; rev <= 36; ++rev) kinds.push_back(Kind{REG_KOR3, rev, kKorInputs, kKorOutputs});
    kinds.insert(kinds.end(), {Kind{REG_KOR4, 36, kKorInputs, kKorOutputs},
                               Kind{REG_VYXP, 36, Lines("DriveInput", 15), Lines("DriveOutput", 8)},
                               Kind{REG_XOL4, 28, {}, {}}, Kind{REG_KOR3EIP, 36, kKorInputs, kKorOutputs},
                               Kind{REG_KOR3DN, 36, kKorInputs, kKorOutputs},
                               Kind{REG_KOR3PB, 36, kKorInputs, kKorOutputs},
                               Kind{REG_KOR4EIP, 36, kKorInputs, kKorOutputs}});
    return kinds;
}
const std::vector<Kind> kKinds = KindsWithPrograms();

INSTANTIATE_TEST_SUITE_P(Kinds, ProgramIoWords, ::testing::ValuesIn(kKinds), KindName);

// The same program on the simulated device: a download of the new project
// over Modbus TCP, then an upload into another new project of the kind.
class ProgramIoTransfer : public ProgramIoWords {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(PointAtSim());
        ProgramIoWords::SetUp();
    }
    void TearDown() override {
        for (SimConnection<cKor3Stream>* c : {&source, &copy}) c->Close();
        if (source.reg) reg = std::move(source.reg);
        ProgramIoWords::TearDown();
    }
    void PointAtSim() {
        ASSERT_TRUE(sim.Ok());
        dltest::PointAtSimulatedDevice(ini, sim.TcpPort(), sim.RtuPath(), kSimReplyMs);
        ini.Set("Commhub", "DirectReadTimeout", "5000");
        ini.Set("Serial", "FlashErase", "10000");
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"set","key":"registry_mode","value":"datagram"})"));
    }
    // The program's value of that item in a registry; empty when it has none.
    static CByteArray Item(CoRegistry& in, const char* item) {
        TqlVariant v;
        const std::string name = std::string("Program.0.") + item;
        if (in.GetAttribute(name.c_str(), ATTR_cvxValue, v) != S_OK || v.vt != VT_TQLBYTEARRAY || !v.pTqlBytes) return {};
        return *v.pTqlBytes;
    }
    // The code and text of every motion program of a registry, and from
    // interface revision 32, which transfers them, of every real-time and
    // cyclic program, by the item's name.
    static std::map<std::string, CByteArray> ProgramItems(CoRegistry& in, int rev) {
        std::map<std::string, CByteArray> items;
        std::vector<RegistryIdType> objects{static_cast<RegistryIdType>(RID_Program)};
        if (rev >= 32) objects.insert(objects.end(), {RID_RealTimeProgram, RID_CyclicProgram});
        for (RegistryIdType object : objects) {
            const RegistryIdType at[MAX_REGISTRY_DEPTH] = {object, 0, 0, 0, 0};
            RegNode* collection = in.GetRegNode(at);
            if (!collection) continue;
            for (const auto& i : collection->Children()) {
                if (!(static_cast<RegNode*>(i.get())->GetId() & 0x8000)) continue;
                for (const auto& c : i->Children()) {
                    auto* item = static_cast<RegNode*>(c.get());
                    std::string name;
                    item->GetFullName(name);
                    TqlVariant v;
                    const bool kept = name.size() > 5 && (name.compare(name.size() - 5, 5, ".Code") == 0 ||
                                                          name.find(".cvxCabinet") != std::string::npos);
                    if (kept && item->GetAttribute(ATTR_cvxValue, v) && v.vt == VT_TQLBYTEARRAY && v.pTqlBytes)
                        items[name] = *v.pTqlBytes;
                }
            }
        }
        return items;
    }
    // The boxes a transfer showed, from the shown box `from` on.
    std::string TransferBoxes(size_t from = 0) const {
        std::string texts;
        for (size_t i = from; i < boxes.Shown().size(); ++i) {
            const std::string& text = boxes.Shown()[i].text;
            if (text.find("ownload") != std::string::npos || text.find("pload") != std::string::npos ||
                text.find("ailed") != std::string::npos || text.find("rror") != std::string::npos)
                texts += text + "\n";
        }
        return texts;
    }
    // Puts the project `from` on the device with a Download over Modbus
    // TCP, and Uploads the device into `copy`, a new project of the kind.
    void DownloadAndUpload(SimConnection<cKor3Stream>& from) {
        const size_t shown = boxes.Shown().size();
        ASSERT_NO_FATAL_FAILURE(from.Open(Link::Tcp, 1, true));
        ASSERT_NO_FATAL_FAILURE(SimDeviceReadyForPrograms(sim, *from.reg));
        // The device's first real-time and cyclic programs, where the
        // project has them, are blocked: none runs.
        for (const auto& [object, instance] : {std::pair<RegistryIdType, RegistryIdType>{RID_RealTimeProgram, 0xA500},
                                               {RID_CyclicProgram, 0xA600}}) {
            const RegistryIdType at[MAX_REGISTRY_DEPTH] = {object, instance, 0x23F8, 0, 0};
            TqlVariant v;
            if (from.reg->GetAttribute(at, ATTR_cvxValue, v) == S_OK)
                ASSERT_NO_FATAL_FAILURE(SetSimValueAt(sim, {object, instance, 0x23F8}, static_cast<size_t>(v.GetSize()), 1));
        }
        StatusWnd download("Download", nullptr, 10);
        EXPECT_EQ(from.reg->Download(&download), S_OK);
        EXPECT_EQ(TransferBoxes(shown), "");
        from.Close();
        copy.reg = MakeRegistry(GetParam().type, GetParam().rev);
        ASSERT_NO_FATAL_FAILURE(copy.Open(Link::Tcp, 1, true));
        StatusWnd upload("Upload", nullptr, 10);
        EXPECT_EQ(copy.reg->Upload(&upload), S_OK);
        EXPECT_EQ(TransferBoxes(shown), "");
        copy.Close();
    }
    // The project's programs, downloaded and uploaded into a new project,
    // come back equal: the programs that did not, or that came unsent.
    std::vector<std::string> ProgramsThatDoNotComeBackEqual() {
        const std::map<std::string, CByteArray> sent = ProgramItems(*reg, GetParam().rev);
        source.reg = std::move(reg);
        DownloadAndUpload(source);
        reg = std::move(source.reg);
        const std::map<std::string, CByteArray> back = copy.reg ? ProgramItems(*copy.reg, GetParam().rev) : sent;
        std::vector<std::string> differ;
        for (const auto& [name, bytes] : sent) {
            const auto it = back.find(name);
            if (it == back.end()) differ.push_back(name + " did not come back");
            else if (it->second != bytes)
                differ.push_back(name + " came back different (" + std::to_string(bytes.size()) + " bytes sent, " +
                                 std::to_string(it->second.size()) + " back)");
        }
        for (const auto& item : back)
            if (!sent.count(item.first)) differ.push_back(item.first + " came back unsent");
        return differ;
    }
    // What compiling the leaves of the program trees gave.
    struct LeafRun {
        std::string failures;
        size_t motion = 0, loop = 0;  // leaves compiled in motion and in real-time or cyclic programs
        size_t picked = 0;            // of the motion program's, words only the variables picker offered
        std::set<std::string> stems;  // the objects whose leaves compiled with instance 1
    };
    using MakeInstanceOne = std::function<bool(const std::string& drag, const std::function<bool()>& exists)>;
    void CompileTreeLeaves(const std::function<bool(const std::string& drag)>& wanted, const MakeInstanceOne& make,
                           LeafRun& run);

    dltest::IniEnv ini;
    SimDevice sim;
    SimConnection<cKor3Stream> source, copy;
};

TEST_P(ProgramIoTransfer, AProgramOfIoWordsDownloadsAndUploadsBackEqual) {
    // Every I/O word the kind offers, from its picker and its word choices.
    std::string text = PickerProgram(PickerTexts());
    for (const char* object : kIoObjects) {
        HRESULT hr = E_FAIL;
        for (const std::string& choice : WordChoices(object, hr)) text += Use(ChoiceWord(object, choice));
    }
    ASSERT_FALSE(text.empty());
    ASSERT_EQ(Compile(text), "") << text;
    const CByteArray cabinet = Item(*reg, "cvxCabinet"), code = Item(*reg, "Code");
    ASSERT_EQ(std::string(cabinet.begin(), cabinet.end()), text);
    ASSERT_GT(code.size(), 2u);

    source.reg = std::move(reg);
    ASSERT_NO_FATAL_FAILURE(DownloadAndUpload(source));
    ASSERT_NE(copy.reg, nullptr);
    EXPECT_EQ(Item(*copy.reg, "cvxCabinet"), cabinet);
    EXPECT_EQ(Item(*copy.reg, "Code"), code);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ProgramIoTransfer, ::testing::ValuesIn(kKinds), KindName);

// The word a leaf's drag inserts with its value fields filled by instance 1
// (or by `number`).
std::string WithInstanceOne(std::string word, char number = '1') {
    for (char& c : word)
        if (c == '#') c = number;
    return word;
}

// A program tree leaf used as the tree means it: a command is a statement
// of its own; a variable that may be written is assigned (a selection by
// one of its names, a text a quoted text, an address the address of the
// number `number`), one that may only be read is read in a condition, and
// an event is waited for too.
std::string LeafUse(ZentarVariables& dict, const std::string& word, int handle, const std::string& number,
                    bool waits = true) {
    if (word[0] == '\n') return word.substr(1) + "\r\n";
    DtaTypeEnum type{};
    dict.GetVarHandleDtaTypeEnum(handle, type);
    const bool writable = dict.IsWriteable(handle) != 0;
    const auto read = [&](const std::string& value) { return "If " + word + " = " + value + " Then\r\nEndif\r\n"; };
    if (dict.IsSelector(handle)) {
        std::vector<std::string> names;
        dict.ReadEnumArray(handle, names);
        const std::string choice = names.empty() ? "?" : names[0];
        return writable ? word + " = " + choice + "\r\n" : read(choice);
    }
    if (type == 8) return writable ? word + " = \"a\"\r\n" : read(word);
    if (type == 20) return writable ? word + " @= " + number + "\r\n" : read(word);
    std::string text = writable ? word + " = " + word + "\r\n" : read(word);
    if (waits && (type == 5 || type == 6)) text += "Wait For " + word + "\r\n";
    return text;
}

// The leaves of the variables picker that stand for the others: the
// picker repeats an object's variables under every folder that names the
// object (some thousand leaves), which all compile as the program tree's
// do. Taken, in the tree's order, is the first new leaf of each folder and
// object in it, of each object instance (so that every object the picker
// names is given its instance 1 or found to lack one), and of each kind of
// leaf: node type, data type, written or only read, a selection or not.
struct PickerSample {
    std::set<std::string> taken;  // the keys of the leaves taken
    bool Takes(ZentarVariables& dict, DragDataNode* n, const std::string& drag, int handle) {
        std::string folder;
        for (DragDataNode* up = n; up; up = up->Parent())
            if (up->GetTreeLevel() == 1) folder = up->GetText();
        const size_t from = drag[0] == '\n' ? 1 : 0;
        const std::string object = drag.substr(from, drag.find('.', from) - from);
        const size_t field = drag.rfind(".#");
        const std::string instance = field == std::string::npos ? std::string() : drag.substr(from, field - from);
        RegistryTypeEnum kind{};
        dict.GetVarHandleNodeType(handle, kind);
        DtaTypeEnum type{};
        dict.GetVarHandleDtaTypeEnum(handle, type);
        const std::string sort = std::to_string(kind) + "/" + std::to_string(type) + "/" +
                                 std::to_string(dict.IsWriteable(handle) != 0) + "/" +
                                 std::to_string(dict.IsSelector(handle) != 0);
        bool fresh = false;
        for (const std::string& key : {"folder " + folder + " " + object, "instance " + instance, "sort " + sort})
            fresh = taken.insert(key).second || fresh;
        return fresh;
    }
};

// The leaves of a drag tree not seen before, each with its handle (those
// `sample` takes, where given), and a number variable among them; a node
// that is no leaf is checked to be the stem of the leaves below it: each
// names a member of it, or the node itself (the state of an output line,
// which a program names by the line).
std::vector<std::pair<std::string, int>> NewLeaves(ZentarVariables& dict, DragDataNode* top,
                                                   std::set<std::string>& seen, std::string& number,
                                                   std::string& failures, PickerSample* sample = nullptr) {
    std::vector<std::pair<std::string, int>> leaves;
    DragTree::Walk(top, [&](DragDataNode* n) {
        std::string drag;
        int handle = 0;
        if (n->GetDragType() != DRAG_HANDLE || !n->GetDragData(drag) || !n->GetDragData(handle)) return;
        RegistryTypeEnum kindEnum{};
        dict.GetVarHandleNodeType(handle, kindEnum);
        const int kind = kindEnum;
        if (kind == DRAGKIND_COMMAND || kind == DRAGKIND_ATOMIC || kind == DRAGKIND_SELECTION) {
            if (!seen.count(drag) && (!sample || sample->Takes(dict, n, drag, handle))) {
                seen.insert(drag);
                leaves.emplace_back(drag, handle);
            }
            return;
        }
        bool below = false;
        DragTree::Walk(n->FirstChild(), [&](DragDataNode* c) {
            std::string text;
            if (below || !c->GetDragData(text) || text.empty()) return;
            const size_t from = text[0] == '\n' ? 1 : 0;
            below = below || text.compare(from, std::string::npos, drag) == 0 ||
                    text.compare(from, drag.size() + 1, drag + ".") == 0;
        });
        if (!below) failures += drag + " is no stem of the leaves below it\n";
    });
    number.clear();
    for (const auto& leaf : leaves)
        if (leaf.first.find('#') == std::string::npos && leaf.first[0] != '\n') {
            DtaTypeEnum type{};
            if (dict.GetVarHandleDtaTypeEnum(leaf.second, type) && (type == 2 || type == 4)) {
                number = leaf.first;
                break;
            }
        }
    return leaves;
}

// The tree of the variables picker a program's Variables button shows, at
// the program's level; null when it shows none.
DragDataNode* VariablesPicker(UApp3ProgramBase& p) {
    if (p.OnEditorNotify(UApp3ProgramBase::kToolBarNotify, UApp3ProgramBase::kCmdVariablesTree) != 1) return nullptr;
    PrgWndProxy* proxy = p.GetWndCtrl().FindProxy(PrgWndCtrl::kKindVariables);
    auto* tree = proxy ? dynamic_cast<PrgTreeMenu*>(proxy->GetPopUp()) : nullptr;
    return tree ? tree->GetRoot() : nullptr;
}

// The object a leaf with value fields belongs to: its word up to the first
// field; empty for a leaf without one.
std::string StemOf(const std::string& drag) {
    const size_t field = drag.find(".#");
    if (field == std::string::npos) return {};
    const size_t from = drag[0] == '\n' ? 1 : 0;
    return drag.substr(from, field - from);
}

// The entries of the device's logs and the faults and errors it raises are
// made only by the device, and so are real-time and cyclic programs below
// interface revision 32: a new project holds none, so the program trees
// offer no word naming one. Once the project holds such a record, as made
// from what the device reported, its words are offered and compile as the
// tree means them.
TEST_P(ProgramIoWords, TheDevicesOwnRecordsAreOfferedOnlyWhileTheProjectHoldsOne) {
    ZentarVariables& dict = uapp.GetVariables();
    const std::set<std::string> records = {"FaultLog", "DriveFaultLog", "ErrorLog", "TripLog", "Xol4Error", "Fault"};
    const std::vector<EnumUserLevel> levels{USER_LEVEL_EASY, USER_LEVEL_DETAILED, USER_LEVEL_TOO_MUCH, USER_LEVEL_SYSTEM};
    // The words naming the device's records that a level's tree offers,
    // with their handles.
    const auto offered = [&](EnumUserLevel level) {
        std::map<std::string, int> words;
        DragTreeModel tree;
        EXPECT_TRUE(tree.BuildProgramTree(&dict, level, DRAGFILTER_NORMAL, GetParam().type));
        DragTree::Walk(tree.Top(), [&](DragDataNode* n) {
            std::string drag;
            int handle = 0;
            if (n->GetDragType() == DRAG_HANDLE && n->GetDragData(drag) && n->GetDragData(handle) &&
                records.count(StemOf(drag)))
                words.emplace(drag, handle);
        });
        return words;
    };
    const bool vyxP = GetParam().type == REG_VYXP, xol4 = GetParam().type == REG_XOL4;
    for (EnumUserLevel level : levels)
        for (const auto& word : offered(level)) {
            // A Vyx-P's project holds the faults its fault report made, an
            // option module's the error its error report made (the host
            // drive's trip, which carries the trip code).
            EXPECT_TRUE((vyxP && StemOf(word.first) == "Fault") || (xol4 && StemOf(word.first) == "Xol4Error"))
                << word.first << " is offered in a new project";
        }
    // A new project holds no real-time or cyclic program and no page adds
    // one: their words are not offered (an Upload brings them from
    // interface revision 32).
    std::set<std::string> loops;
    DragTreeModel system;
    ASSERT_TRUE(system.BuildProgramTree(&dict, USER_LEVEL_SYSTEM, DRAGFILTER_NORMAL, GetParam().type));
    DragTree::Walk(system.Top(), [&](DragDataNode* n) {
        std::string drag;
        const std::string stem = n->GetDragData(drag) ? StemOf(drag) : std::string();
        if (n->GetDragType() == DRAG_HANDLE && (stem == "RealTimeProgram" || stem == "CyclicProgram")) loops.insert(stem);
    });
    EXPECT_EQ(loops, std::set<std::string>{});

    // The fault log's entry 1, as the device reported it.
    const RegistryIdType log[MAX_REGISTRY_DEPTH] = {0x5014, 0, 0, 0, 0};
    ASSERT_EQ(reg->CreateSpecificInstance(log, 0xA4FF, 1), S_OK);
    std::set<std::string> words;
    for (EnumUserLevel level : levels) {
        SCOPED_TRACE(level);
        programs->SetLevel(level);
        std::string text;
        for (const auto& [word, handle] : offered(level)) {
            if (StemOf(word) != "FaultLog") continue;
            words.insert(word);
            dict.SetXolAdvSysMode(level, EnumUserLevelGroup{});
            text += LeafUse(dict, WithInstanceOne(word), handle, "");
        }
        EXPECT_EQ(Compile(text), "") << text;
    }
    EXPECT_TRUE(words.count("FaultLog.#.FaultType"));
}

// A page on which the user adds instances of an object: its node, the
// object, and one step of the user's that adds one (a higher count chosen,
// an add button pressed); false when the page refused it.
struct AddingPage {
    UAppNodeBase* node;
    BaseViewManager* page;
    RegistryIdType object;
    std::function<bool()> addOne;
};

// The collections of numbered instances in a project tree, and the pages
// that add instances: the count pages, the Modbus master's page of slaves
// and the Ethernet pages of explicit messages and e-mails.
void Collections(TqlNode<>* node, std::vector<UApp3CommonInstances*>& out, std::vector<AddingPage>& adding) {
    const auto higher = [](BaseViewManager* page, UINT choice, long stored) {
        TqlVariant value(stored + 1);
        return page->SetAttribute(choice, ATTR_cvxValue, value) == 1;
    };
    for (TqlNode<>* n = node ? node->FindHead() : nullptr; n; n = n->GetNext()) {
        if (auto* c = dynamic_cast<UApp3CommonInstances*>(n)) out.push_back(c);
        auto* u = dynamic_cast<UAppNodeBase*>(n);
        BaseViewManager* vm = u ? u->GetViewManager() : nullptr;
        if (auto* page = dynamic_cast<userdata::vmInstanceCountPage*>(vm))
            adding.push_back({u, page, page->Layout().countObject,
                              [=] { return higher(page, page->Layout().choiceControl, page->StoredCount()); }});
        if (auto* page = dynamic_cast<vmMbSlaves*>(vm))
            adding.push_back({u, page, vmMbSlaves::kObject, [=] { return higher(page, vmMbSlaves::kCount, page->StoredCount()); }});
        if (auto* page = dynamic_cast<vmEthernet*>(vm))
            adding.push_back({u, page, ethernet::kExplicit,
                              [page] { return page->LeftClick(vmEthernet::kSheet, static_cast<DWORD>(-1)) == 1; }});
        if (auto* page = dynamic_cast<vmEthernetEmail*>(vm))
            adding.push_back({u, page, ethernet::kEmail,
                              [page] { return page->LeftClick(vmEthernetEmail::kSheet, static_cast<DWORD>(-1)) == 1; }});
        Collections(n->GetChild(), out, adding);
    }
}

// The objects whose instances a user cannot make in a new project of a
// kind, so that their words are offered only while the project holds one
// (as an Upload brings them); each with the reason, and the kinds it holds
// for (all when none is given). None of these may be given an instance by
// a page in a kind it holds for.
struct NoInstance {
    const char* stem;
    const char* reason;
    bool (*holds)(RegTypeEnum type, int rev);
    // The kinds whose Upload brings instance 1 from a device that holds
    // it (none: an Upload brings none, which the reason says).
    bool (*uploaded)(RegTypeEnum type, int rev);
};
bool Always(RegTypeEnum, int) { return true; }
bool WithLoopPrograms(RegTypeEnum, int rev) { return rev >= 32; }
bool VyxP(RegTypeEnum type, int) { return type == REG_VYXP; }
bool Xol4(RegTypeEnum type, int) { return type == REG_XOL4; }
bool NoProfilesPage(RegTypeEnum type, int) {
    return type == REG_KOR3 || type == REG_KOR3DN || type == REG_KOR3PB || type == REG_KOR3EIP;
}
bool NoEthernetModule(RegTypeEnum type, int) {
    return type == REG_KOR3 || type == REG_KOR3DN || type == REG_KOR3PB || type == REG_KOR4 || type == REG_KOR4DN ||
           type == REG_KOR4PB || type == REG_XOL4;
}
bool NoModbusMasterPage(RegTypeEnum type, int rev) {
    return (type != REG_VYXP && type != REG_KOR4EIP) || rev < 33;
}
const NoInstance kNoInstanceInANewProject[] = {
    {"Home", "the device's fixed set of homes, read from it by Upload; the user adds or deletes none", nullptr, Always},
    {"Jog", "the select lines of the device's jogs (every project holds the jogs), read from it by Upload; the user "
            "adds none", nullptr, Always},
    {"CyclicProgram", "as many as the device's table holds, made by Upload from interface revision 32; not added from the tree", nullptr, WithLoopPrograms},
    {"RealTimeProgram", "as many as the device's table holds, made by Upload from interface revision 32; not added from the tree", nullptr, WithLoopPrograms},
    {"Fault", "the faults a Vyx-P raises, which the project holds once its fault report made them; an Upload brings them",
     VyxP, VyxP},
    {"Xol4Error", "the option module's errors, of which the project holds error 0 once its error report made it (the "
                  "host drive's trip, which carries the trip code); no page adds one and an Upload brings none",
     Xol4, nullptr},
    {"DriveAnalogOutput", "the drive's analog output channels: a new project drops the template's; an Upload brings them",
     nullptr, Always},
    {"RkConnect.RkIO", "the lines of the drive on the option module: a new project drops the template's; an Upload "
                       "brings them", nullptr, Always},
    {"RkConnect.RkInput", "the drive's fixed inputs: a new project drops the template's; an Upload brings them", nullptr, Always},
    {"VrzConnect.VrzInput", "the option module's inputs: a new project drops the template's; an Upload brings them",
     nullptr, Always},
    {"Ethernet.EthernetEmail", "added on the Ethernet e-mail page, which a kind without an Ethernet module lacks; "
                               "an Upload brings them", NoEthernetModule, Always},
    {"Ethernet.EthernetExplicit", "added on the Ethernet page, which a kind without an Ethernet module lacks; an "
                                  "Upload brings them", NoEthernetModule, Always},
    {"MbMaster", "slaves are added on the Modbus master page, which Vyx-P and Kor-4 Ethernet have from revision 33",
     NoModbusMasterPage, Always},
    {"Profile", "Kor-3 projects have no profiles page to choose their count on", NoProfilesPage, Always},
};

// Every leaf of the drag trees the program pages offer at each program
// level, and the variables picker's leaves `PickerSample` takes, that
// `wanted` takes, used as the tree means it with instance 1 filled in:
// compiled leaf by leaf in the motion program, then a level's leaves
// together in a motion program of their own. Where the instance is
// missing, `make` is asked for it; a leaf it makes none for is left. The
// trees of the real-time and cyclic program pages, where the kind has
// those pages, go into one program of the page's kind (a real-time program
// waits for nothing), each leaf's lines free of errors; that program is
// the device's first, as an Upload brings it.
void ProgramIoTransfer::CompileTreeLeaves(const std::function<bool(const std::string& drag)>& wanted,
                                          const MakeInstanceOne& make, LeafRun& run) {
    ZentarVariables& dict = uapp.GetVariables();
    const std::vector<EnumUserLevel> levels{USER_LEVEL_EASY, USER_LEVEL_DETAILED, USER_LEVEL_TOO_MUCH, USER_LEVEL_SYSTEM};
    std::set<std::string> seen;
    std::vector<std::string> levelPrograms;
    PickerSample sample;
    // A number variable of a new leaf, else of an earlier level's (a level
    // offers what the levels below it do).
    std::string lastNumber;
    for (EnumUserLevel level : levels) {
        SCOPED_TRACE(level);
        programs->SetLevel(level);
        DragTreeModel tree;
        ASSERT_TRUE(tree.BuildProgramTree(&dict, level, DRAGFILTER_NORMAL, GetParam().type));
        std::string number, all;
        // The page's tree, then the variables picker's words not seen in it.
        std::vector<std::pair<std::string, int>> leaves = NewLeaves(dict, tree.Top(), seen, number, run.failures);
        std::string pickerNumber;
        DragDataNode* picker = VariablesPicker(*program);
        ASSERT_NE(picker, nullptr);
        for (const auto& leaf : NewLeaves(dict, picker, seen, pickerNumber, run.failures, &sample)) {
            leaves.push_back(leaf);
            ++run.picked;
        }
        if (number.empty()) number = pickerNumber;
        if (number.empty()) number = lastNumber;
        lastNumber = number;
        for (const auto& leaf : leaves) {
            const std::string stem = StemOf(leaf.first);
            if (!wanted(leaf.first)) continue;
            // A page a click brought up may have built its own tree since,
            // at its own level: the word is used as the program's level
            // allows, at which the compile checks it.
            dict.SetXolAdvSysMode(level, EnumUserLevelGroup{});
            std::string text = LeafUse(dict, WithInstanceOne(leaf.first), leaf.second, number);
            bool another = false;  // an instance other than 1 is used
            std::string result;
            const auto exists = [&] {
                result = Compile(text);
                return result.find("This instance does not exist.") == std::string::npos;
            };
            if (!exists()) {
                // Where the project holds other instances only (a record
                // the device made, a first program, the lines an Upload
                // brought), the value-entry dialog offers those: the first
                // is taken.
                const std::string one = text;
                for (char digit = '0'; digit <= '9'; ++digit) {
                    text = LeafUse(dict, WithInstanceOne(leaf.first, digit), leaf.second, number);
                    if (digit != '1' && exists()) break;
                    text = one;
                }
                another = text != one;
                if (text == one) {
                    if (!make(leaf.first, exists)) continue;
                    exists();
                }
            }
            ++run.motion;
            if (!stem.empty() && !another) run.stems.insert(stem);
            if (!result.empty()) run.failures += text + " -> " + result + "\n";
            else all += text;
        }
        levelPrograms.push_back(all);
    }
    for (const std::string& text : levelPrograms) {
        if (text.empty()) continue;
        Compile("");
        ASSERT_TRUE(programs->AddProgram());
        auto* p = dynamic_cast<UApp3ProgramBase*>(programs->Instances().back());
        ASSERT_NE(p, nullptr);
        for (const auto& [line, message] : LineErrors(*p, text))
            run.failures += "a level's program, line " + std::to_string(line) + " -> " + message + "\n";
    }
    Compile("");

    struct LoopKind {
        UAppNodeBase::enumTypeID collection;
        RegistryIdType object, placeholder;
        EnumFilterDragDataNode filter;
        bool waits;
    };
    for (const LoopKind& k : {LoopKind{UAppNodeBase::idProgramServoCollection, RID_RealTimeProgram, 0xA5FF,
                                       DRAGFILTER_SERVO, false},
                              LoopKind{UAppNodeBase::idProgramCyclicCollection, RID_CyclicProgram, 0xA6FF,
                                       DRAGFILTER_CYCLIC, true}}) {
        SCOPED_TRACE(k.object);
        if (!uapp.GetUappRoot()->FindNode(k.collection)) continue;
        RegistryIdType at[MAX_REGISTRY_DEPTH] = {k.object, 0, 0, 0, 0};
        ASSERT_EQ(reg->CreateSpecificInstance(at, k.placeholder, 0), S_OK);
        std::unique_ptr<UApp3ProgramBaseCollection> loop;
        if (k.filter == DRAGFILTER_CYCLIC) loop = std::make_unique<UApp3ProgramCyclicCollection>(&uapp, &pv.view, pv.module.get());
        else loop = std::make_unique<UApp3ProgramServoCollection>(&uapp, &pv.view, pv.module.get());
        int ok = 1;
        std::string messages;
        loop->CreateUappFromRegistry(ok, messages, 0);
        ASSERT_FALSE(loop->Instances().empty());
        auto* node = dynamic_cast<UApp3ProgramBase*>(loop->Instances()[0]);
        ASSERT_NE(node, nullptr);
        std::set<std::string> loopSeen;
        std::map<std::string, char> present;  // the instances used, by the word up to them
        std::string text;
        std::map<int, std::string> starts;  // each leaf's lines by their first line
        int line = 1;
        PickerSample loopSample;
        std::string lastNumber;
        for (EnumUserLevel level : levels) {
            SCOPED_TRACE(level);
            DragTreeModel tree;
            ASSERT_TRUE(tree.BuildProgramTree(&dict, level, k.filter, GetParam().type));
            std::string number, pickerNumber;
            std::vector<std::pair<std::string, int>> leaves = NewLeaves(dict, tree.Top(), loopSeen, number, run.failures);
            programs->SetLevel(level);
            DragDataNode* picker = VariablesPicker(*node);
            ASSERT_NE(picker, nullptr);
            for (const auto& leaf : NewLeaves(dict, picker, loopSeen, pickerNumber, run.failures, &loopSample))
                leaves.push_back(leaf);
            if (number.empty()) number = pickerNumber;
            if (number.empty()) number = lastNumber;
            lastNumber = number;
            for (const auto& leaf : leaves) {
                const std::string stem = StemOf(leaf.first);
                if (!wanted(leaf.first)) continue;
                dict.SetXolAdvSysMode(level, EnumUserLevelGroup{});
                // An object's instance 1 is made as for the motion page
                // (another taken where the project holds other instances
                // only); an instance within it (a jog's select line) is
                // looked for on its own.
                const std::string instance = stem.empty() ? stem : leaf.first.substr(0, leaf.first.rfind(".#") + 2);
                if (!instance.empty() && !present.count(instance)) {
                    char digit = '1';
                    const auto exists = [&] {
                        return Compile(LeafUse(dict, WithInstanceOne(leaf.first, digit), leaf.second, number))
                                   .find("This instance does not exist.") == std::string::npos;
                    };
                    if (!exists()) {
                        for (digit = '0'; digit <= '9'; ++digit)
                            if (digit != '1' && exists()) break;
                        if (digit > '9') {
                            digit = '1';
                            if (!make(leaf.first, exists)) continue;
                        }
                    }
                    present[instance] = digit;
                }
                const std::string use = LeafUse(dict, WithInstanceOne(leaf.first, instance.empty() ? '1' : present[instance]),
                                                leaf.second, number, k.waits);
                starts[line] = use;
                text += use;
                line += static_cast<int>(std::count(use.begin(), use.end(), '\n'));
                ++run.loop;
            }
        }
        // The program is checked at the widest level, which takes each
        // leaf as its own level used it.
        dict.SetXolAdvSysMode(USER_LEVEL_SYSTEM, EnumUserLevelGroup{});
        for (const auto& [at, message] : LineErrors(*node, text)) {
            const auto leaf = starts.upper_bound(at);
            run.failures += (leaf == starts.begin() ? std::string("the program") : std::prev(leaf)->second) + " -> " +
                            message + "\n";
        }
    }
    Compile("");
}

// Every leaf of the drag tree a motion program's page offers at each
// program level, and the words of its variables picker that stand for the
// others (`PickerSample`), compile at that level as the tree means them, with instance 1 filled in; where a new
// project lacks that instance, it is added first as the user adds one: by
// its collection's New command, a higher count on its count page or its
// page's add button. No word names an object a user cannot give instance
// 1 in a new project. The same holds for the trees and pickers of the
// real-time and cyclic program pages in a program of their kind. A
// node that is no variable (an object, an instance) is the stem of the
// leaves below it. The programs holding the leaves download to the device
// and come back equal with an Upload.
TEST_P(ProgramIoTransfer, EveryLeafOfTheProgramTreesCompilesAsTheTreeMeansIt) {
    ZentarVariables& dict = uapp.GetVariables();
    std::vector<UApp3CommonInstances*> collections{programs.get()};
    std::vector<AddingPage> addingPages;
    Collections(uapp.GetUappRoot(), collections, addingPages);
    // Adds instances of the object the word's first value field numbers,
    // as the user does, until `exists` holds: by the New command of the
    // object's collection, or on a page that adds them (a higher count, an
    // add button). False when the project has neither.
    std::set<std::string> added;
    std::map<std::string, std::string> unreachable;  // by object, the first word naming it
    const auto makeInstanceOne = [&](const std::string& drag, const std::function<bool()>& exists) {
        const size_t from = drag[0] == '\n' ? 1 : 0;
        const std::string stem = drag.substr(from, drag.find(".#") - from);
        if (added.count(stem)) return true;
        if (unreachable.count(stem)) return false;
        const int handle = dict.GetVarHandle(stem.c_str(), static_cast<int>(stem.size()));
        unsigned short id = 0;
        if (handle <= 0 || !dict.GetVarHandleRID(handle, id)) id = 0;
        for (UApp3CommonInstances* c : collections) {
            DWORD command = 0;
            if (c->GetRegistryObjectId() != id || !c->GetCommandItems() || !c->GetCommandItems()->GetID(0, command))
                continue;
            // A program is added only while the one being edited is valid.
            for (int before = -1; !exists() && c->GetInstanceCount() != before;) {
                before = c->GetInstanceCount();
                Compile("");
                c->OnCommand(command, 0);
                // The New asks for the new instance's page by a selection
                // posted to the tree; the program's loop delivers it before
                // the user's next click, and so does the test, lest it land
                // after a later click and take the page back.
                QCoreApplication::sendPostedEvents();
            }
        }
        bool counted = false;  // a page that adds them was shown
        for (const AddingPage& c : addingPages) {
            // Only a page the project tree shows is reached.
            if (c.object != id || !pv.tree.ItemOf(c.node) || exists()) continue;
            pv.Click(c.node);
            if (!vkt::PumpUntil([&] { return uapp.GetUappCurrent() == c.node && c.page->IsDialogLoaded(); })) {
                ADD_FAILURE() << "the page that adds " << stem << " did not come up";
                continue;
            }
            counted = true;
            for (int step = 0; step < 4 && !exists(); ++step)
                if (!c.addOne()) break;
        }
        if (exists()) {
            added.insert(stem);
            return true;
        }
        // A page that adds the object's instances gives its instance 1.
        EXPECT_FALSE(counted) << "the page that adds " << stem << " gave no instance 1";
        unreachable.emplace(stem, drag);
        return false;
    };
    ProgramIoTransfer::LeafRun run;
    CompileTreeLeaves([](const std::string&) { return true; }, makeInstanceOne, run);
    EXPECT_EQ(run.failures, "");
    EXPECT_GT(run.motion, 100u);
    EXPECT_GT(run.picked, 0u);
    if (uapp.GetUappRoot()->FindNode(UAppNodeBase::idProgramServoCollection)) {
        EXPECT_GT(run.loop, 50u);
    }
    // What was left without instance 1 is what a user cannot give one.
    std::map<std::string, const char*> none;
    for (const NoInstance& n : kNoInstanceInANewProject)
        if (!n.holds || n.holds(GetParam().type, GetParam().rev)) none[n.stem] = n.reason;
    // Every word offered compiled: none names an object the user cannot add
    // and the project holds none of.
    for (const auto& [stem, word] : unreachable)
        ADD_FAILURE() << word << " is offered, and a new project holds no instance 1 of it nor can the user add one"
                      << (none.count(stem) ? std::string(": ") + none[stem] : std::string());
    for (const auto& [stem, reason] : none) EXPECT_FALSE(added.count(stem)) << stem << ": " << reason;
    EXPECT_EQ(ProgramsThatDoNotComeBackEqual(), std::vector<std::string>{});
}

// The device as a user gets it holds instance 1 of each object the table
// above names for the kind, and the first real-time and cyclic programs,
// as the set-up it was last given left them. An Upload into a new project
// brings them; then every leaf of those objects compiles as the tree means
// it, and the programs holding them download and come back equal.
class ProgramIoUploaded : public ProgramIoTransfer {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(PointAtSim());
        vkt::TestHome();
        source.reg = MakeRegistry(GetParam().type, GetParam().rev);
        for (const NoInstance& n : kNoInstanceInANewProject)
            if (!n.holds || n.holds(GetParam().type, GetParam().rev)) ASSERT_NO_FATAL_FAILURE(Hold(n.stem, 1));
        for (const char* loop : {"RealTimeProgram", "CyclicProgram"}) ASSERT_NO_FATAL_FAILURE(Hold(loop, 0));
        ASSERT_NO_FATAL_FAILURE(DownloadAndUpload(source));
        source.reg.reset();
        ASSERT_NE(copy.reg, nullptr);
        ASSERT_NO_FATAL_FAILURE(Open(GetParam().type, GetParam().rev, std::move(copy.reg)));
    }
    // The device's set-up holds instance `number` of the object named so,
    // where the kind has that object, and instance 1 of each numbered
    // object within that instance (a jog's select lines).
    void Hold(const char* object, short number) {
        RegNode* node = source.reg->GetRegNode(object, -1);
        if (!node) return;
        int made = 0;
        ASSERT_NO_FATAL_FAILURE(HoldIn(node, number, 2, made));
        EXPECT_GT(made, 0) << object << " has no numbered instances";
    }
    void HoldIn(RegNode* node, short number, int depth, int& made) {
        std::vector<RegistryIdType> path;
        for (DescNode* n = node; n && n->GetParent(); n = n->GetParent()) path.insert(path.begin(), n->GetId());
        path.resize(MAX_REGISTRY_DEPTH, 0);
        std::vector<RegistryIdType> placeholders;
        for (const auto& d : node->GetDesc() ? node->GetDesc()->Children() : node->Children())
            if ((d->GetId() & 0x8000) && (d->GetId() & 0xFF) == 0xFF) placeholders.push_back(d->GetId());
        for (RegistryIdType placeholder : placeholders) {
            ASSERT_EQ(source.reg->CreateSpecificInstance(path.data(), placeholder, number), S_OK);
            ++made;
            auto* instance = static_cast<RegNode*>(
                node->FindChild(static_cast<RegistryIdType>((placeholder & 0xFF00) | static_cast<RegistryIdType>(number))));
            int inner = 0;
            if (instance && depth > 1) ASSERT_NO_FATAL_FAILURE(HoldIn(instance, 1, depth - 1, inner));
        }
    }
};

TEST_P(ProgramIoUploaded, TheLeavesOfObjectsAnUploadBringsCompileAndComeBackEqual) {
    const RegTypeEnum type = GetParam().type;
    const int rev = GetParam().rev;
    std::set<std::string> table, uploaded, notBrought;
    for (const NoInstance& n : kNoInstanceInANewProject) {
        if (n.holds && !n.holds(type, rev)) continue;
        table.insert(n.stem);
        if (n.uploaded && n.uploaded(type, rev)) uploaded.insert(n.stem);
    }
    LeafRun run;
    CompileTreeLeaves(
        [&](const std::string& drag) { return table.count(StemOf(drag)) != 0; },
                      [&](const std::string& drag, const std::function<bool()>&) {
                          const std::string stem = StemOf(drag);
                          if (uploaded.count(stem)) run.failures += drag + ": the Upload brought no instance 1\n";
                          else notBrought.insert(stem);
                          return false;
                      },
                      run);
    EXPECT_EQ(run.failures, "");
    EXPECT_FALSE(run.stems.empty());
    // An object the table says an Upload does not bring is not brought.
    for (const std::string& stem : run.stems) EXPECT_TRUE(uploaded.count(stem)) << stem << " came with the Upload";
    EXPECT_EQ(ProgramsThatDoNotComeBackEqual(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Kinds, ProgramIoUploaded, ::testing::ValuesIn(kKinds), KindName);

}  // namespace
