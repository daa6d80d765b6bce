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

const std::vector<Kind> kKinds = {Kind{REG_KOR3, 28, kKorInputs, kKorOutputs}, Kind{REG_KOR3, 30, kKorInputs, kKorOutputs},
                                  Kind{REG_KOR3, 33, kKorInputs, kKorOutputs}, Kind{REG_KOR3, 36, kKorInputs, kKorOutputs},
                                  Kind{REG_KOR4, 36, kKorInputs, kKorOutputs},
                                  Kind{REG_VYXP, 36, Lines("DriveInput", 15), Lines("DriveOutput", 8)},
                                  Kind{REG_XOL4, 28, {}, {}},
                                  Kind{REG_KOR3EIP, 36, kKorInputs, kKorOutputs}};

INSTANTIATE_TEST_SUITE_P(Kinds, ProgramIoWords, ::testing::ValuesIn(kKinds), KindName);

// The same program on the simulated device: a download of the new project
// over Modbus TCP, then an upload into another new project of the kind.
class ProgramIoTransfer : public ProgramIoWords {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.Ok());
        dltest::PointAtSimulatedDevice(ini, sim.TcpPort(), sim.RtuPath(), kSimReplyMs);
        ini.Set("Commhub", "DirectReadTimeout", "5000");
        ini.Set("Serial", "FlashErase", "10000");
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"set","key":"registry_mode","value":"datagram"})"));
        ProgramIoWords::SetUp();
    }
    void TearDown() override {
        for (SimConnection<cKor3Stream>* c : {&source, &copy}) c->Close();
        if (source.reg) reg = std::move(source.reg);
        ProgramIoWords::TearDown();
    }
    // The program's value of that item in a registry; empty when it has none.
    static CByteArray Item(CoRegistry& in, const char* item) {
        TqlVariant v;
        const std::string name = std::string("Program.0.") + item;
        if (in.GetAttribute(name.c_str(), ATTR_cvxValue, v) != S_OK || v.vt != VT_TQLBYTEARRAY || !v.pTqlBytes) return {};
        return *v.pTqlBytes;
    }
    // The boxes a transfer showed.
    std::string TransferBoxes() const {
        std::string texts;
        for (const auto& r : boxes.Shown())
            if (r.text.find("ownload") != std::string::npos || r.text.find("pload") != std::string::npos ||
                r.text.find("ailed") != std::string::npos || r.text.find("rror") != std::string::npos)
                texts += r.text + "\n";
        return texts;
    }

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
    ASSERT_NO_FATAL_FAILURE(source.Open(Link::Tcp, 1, true));
    ASSERT_NO_FATAL_FAILURE(SimDeviceReadyForPrograms(sim, *source.reg));
    StatusWnd download("Download", nullptr, 10);
    EXPECT_EQ(source.reg->Download(&download), S_OK);
    EXPECT_EQ(TransferBoxes(), "");
    source.Close();

    copy.reg = MakeRegistry(GetParam().type, GetParam().rev);
    ASSERT_NE(Item(*copy.reg, "cvxCabinet"), cabinet);
    ASSERT_NO_FATAL_FAILURE(copy.Open(Link::Tcp, 1, true));
    StatusWnd upload("Upload", nullptr, 10);
    EXPECT_EQ(copy.reg->Upload(&upload), S_OK);
    EXPECT_EQ(TransferBoxes(), "");
    EXPECT_EQ(Item(*copy.reg, "cvxCabinet"), cabinet);
    EXPECT_EQ(Item(*copy.reg, "Code"), code);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ProgramIoTransfer, ::testing::ValuesIn(kKinds), KindName);

// The word a leaf's drag inserts with its value fields filled by instance 1.
std::string WithInstanceOne(std::string word) {
    for (char& c : word)
        if (c == '#') c = '1';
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
// kind, so that their leaves, though offered, are not compiled there; each
// with the reason, and the kinds it holds for (all when none is given).
// No other object may be left without instance 1, and none of these may be
// given one in a kind it holds for.
struct NoInstance {
    const char* stem;
    const char* reason;
    bool (*holds)(RegTypeEnum type, int rev);
};
bool NoProfilesPage(RegTypeEnum type, int) {
    return type == REG_KOR3 || type == REG_KOR3DN || type == REG_KOR3PB || type == REG_KOR3EIP;
}
bool NoEthernetModule(RegTypeEnum type, int) { return type == REG_KOR3 || type == REG_KOR4 || type == REG_XOL4; }
bool NoModbusMasterPage(RegTypeEnum type, int rev) { return type != REG_VYXP || rev < 33; }
const NoInstance kNoInstanceInANewProject[] = {
    {"Home", "the device's fixed set of homes, read from it by Upload; the user adds or deletes none", nullptr},
    {"Jog", "the device's fixed set of jogs, read from it by Upload; the user adds or deletes none", nullptr},
    {"CyclicProgram", "as many as the device's table holds, made by Upload; not added from the tree", nullptr},
    {"RealTimeProgram", "as many as the device's table holds, made by Upload; not added from the tree", nullptr},
    {"Fault", "records the device keeps of its faults; never made in a project", nullptr},
    {"FaultLog", "the device's fault log; never made in a project", nullptr},
    {"DriveFaultLog", "the drive's fault log; never made in a project", nullptr},
    {"ErrorLog", "the device's error log; never made in a project", nullptr},
    {"TripLog", "the device's trip log; never made in a project", nullptr},
    {"Xol4Error", "records the option module keeps of its errors; never made in a project", nullptr},
    {"DriveAnalogOutput", "the drive's analog output channels: a new project drops the template's; an Upload brings them",
     nullptr},
    {"RkConnect.RkIO", "the lines of the drive on the option module: a new project drops the template's; an Upload "
                       "brings them", nullptr},
    {"RkConnect.RkInput", "the drive's fixed inputs: a new project drops the template's; an Upload brings them", nullptr},
    {"VrzConnect.VrzInput", "the option module's inputs: a new project drops the template's; an Upload brings them",
     nullptr},
    {"Ethernet.EthernetEmail", "added on the Ethernet e-mail page, which a kind without an Ethernet module lacks",
     NoEthernetModule},
    {"Ethernet.EthernetExplicit", "added on the Ethernet page, which a kind without an Ethernet module lacks",
     NoEthernetModule},
    {"MbMaster", "slaves are added on the Modbus master page, which Vyx-P and Kor-4 Ethernet have from revision 33",
     NoModbusMasterPage},
    {"Profile", "Kor-3 projects have no profiles page to choose their count on", NoProfilesPage},
};

// Every leaf of the drag tree a motion program's page offers at each
// program level compiles at that level as the tree means it, with instance
// 1 filled in; where a new project lacks that instance, it is added first
// as the user adds one: by its collection's New command, a higher count on
// its count page or its page's add button. An object a user cannot give instance 1 in a new project
// is one the table above gives a reason for. The same holds for the trees
// of the real-time and cyclic program pages in a program of their kind. A
// node that is no variable (an object, an instance) is the stem of the
// leaves below it.
TEST_P(ProgramIoWords, EveryLeafOfTheProgramTreesCompilesAsTheTreeMeansIt) {
    ZentarVariables& dict = uapp.GetVariables();
    std::vector<UApp3CommonInstances*> collections{programs.get()};
    std::vector<AddingPage> addingPages;
    Collections(uapp.GetUappRoot(), collections, addingPages);
    // Adds instances of the object the word's first value field numbers,
    // as the user does, until `exists` holds: by the New command of the
    // object's collection, or on a page that adds them (a higher count, an
    // add button). False when the project has neither.
    std::set<std::string> added, unreachable;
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
            if (!vkt::PumpUntil([&] { return uapp.GetUappCurrent() == c.node && c.page->IsDialogLoaded(); }, 15000)) {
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
        unreachable.insert(stem);
        return false;
    };
    std::string failures;
    // The leaves of a drag tree not seen before, each with its handle, and
    // a number variable among them; a stem is checked to be one.
    const auto leavesOf = [&](DragTreeModel& tree, std::set<std::string>& seen, std::string& number) {
        std::vector<std::pair<std::string, int>> leaves;
        DragTree::Walk(tree.Top(), [&](DragDataNode* n) {
            std::string drag;
            int handle = 0;
            if (n->GetDragType() != DRAG_HANDLE || !n->GetDragData(drag) || !n->GetDragData(handle)) return;
            RegistryTypeEnum kindEnum{};
            dict.GetVarHandleNodeType(handle, kindEnum);
            const int kind = kindEnum;
            if (kind == DRAGKIND_COMMAND || kind == DRAGKIND_ATOMIC || kind == DRAGKIND_SELECTION) {
                if (seen.insert(drag).second) leaves.emplace_back(drag, handle);
                return;
            }
            // A stem: the leaves below it begin with it.
            bool below = false;
            DragTree::Walk(n->FirstChild(), [&](DragDataNode* c) {
                std::string text;
                if (c->GetDragData(text) && !text.empty())
                    below = below || text.compare(text[0] == '\n' ? 1 : 0, drag.size() + 1, drag + ".") == 0;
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
    };
    const std::vector<EnumUserLevel> levels{USER_LEVEL_EASY, USER_LEVEL_DETAILED, USER_LEVEL_TOO_MUCH, USER_LEVEL_SYSTEM};
    std::set<std::string> seen;
    size_t count = 0;
    for (EnumUserLevel level : levels) {
        SCOPED_TRACE(level);
        programs->SetLevel(level);
        DragTreeModel tree;
        ASSERT_TRUE(tree.BuildProgramTree(&dict, level, DRAGFILTER_NORMAL, GetParam().type));
        std::string number;
        for (const auto& leaf : leavesOf(tree, seen, number)) {
            const std::string text = LeafUse(dict, WithInstanceOne(leaf.first), leaf.second, number);
            std::string result;
            const auto exists = [&] {
                result = Compile(text);
                return result.find("This instance does not exist.") == std::string::npos;
            };
            if (!exists()) {
                if (!makeInstanceOne(leaf.first, exists)) continue;
                exists();
            }
            ++count;
            if (!result.empty()) failures += text + " -> " + result + "\n";
        }
    }

    // The trees of the real-time and cyclic program pages, where the kind
    // has those pages: every leaf used as the tree means it in one program
    // of the page's kind (a real-time program waits for nothing), each
    // leaf's lines free of errors. The programs are the device's, as an
    // Upload brings them; the instances are those the motion trees made.
    struct LoopKind {
        UAppNodeBase::enumTypeID collection;
        RegistryIdType object, placeholder;
        EnumFilterDragDataNode filter;
        bool waits;
    };
    for (const LoopKind& k : {LoopKind{UAppNodeBase::idProgramServoCollection, 20664, 42495, DRAGFILTER_SERVO, false},
                              LoopKind{UAppNodeBase::idProgramCyclicCollection, 20666, 42751, DRAGFILTER_CYCLIC, true}}) {
        SCOPED_TRACE(k.object);
        if (!uapp.GetUappRoot()->FindNode(k.collection)) continue;
        RegistryIdType at[5] = {k.object, 0, 0, 0, 0};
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
        std::set<std::string> loopSeen, present;
        size_t loopCount = 0;
        for (EnumUserLevel level : levels) {
            SCOPED_TRACE(level);
            DragTreeModel tree;
            ASSERT_TRUE(tree.BuildProgramTree(&dict, level, k.filter, GetParam().type));
            std::string number;
            std::string text;
            std::map<int, std::string> starts;  // each leaf's lines by their first line
            int line = 1;
            for (const auto& leaf : leavesOf(tree, loopSeen, number)) {
                const std::string use = LeafUse(dict, WithInstanceOne(leaf.first), leaf.second, number, k.waits);
                // An object's instance 1 is made as for the motion page.
                const size_t field = leaf.first.find(".#");
                const std::string stem = leaf.first.substr(leaf.first[0] == '\n' ? 1 : 0, field);
                if (field != std::string::npos && !added.count(stem) && !present.count(stem)) {
                    const auto exists = [&] {
                        return Compile(LeafUse(dict, WithInstanceOne(leaf.first), leaf.second, number))
                                   .find("This instance does not exist.") == std::string::npos;
                    };
                    if (exists()) present.insert(stem);
                    else if (!makeInstanceOne(leaf.first, exists)) continue;
                }
                starts[line] = use;
                text += use;
                line += static_cast<int>(std::count(use.begin(), use.end(), '\n'));
                ++loopCount;
            }
            for (const auto& [at, message] : LineErrors(*node, text)) {
                const auto leaf = starts.upper_bound(at);
                failures += (leaf == starts.begin() ? std::string("the program") : std::prev(leaf)->second) + " -> " +
                            message + "\n";
            }
        }
        EXPECT_GT(loopCount, 50u);
    }
    EXPECT_EQ(failures, "");
    EXPECT_GT(count, 100u);
    // What was left without instance 1 is what a user cannot give one.
    std::map<std::string, const char*> none;
    for (const NoInstance& n : kNoInstanceInANewProject)
        if (!n.holds || n.holds(GetParam().type, GetParam().rev)) none[n.stem] = n.reason;
    for (const std::string& stem : unreachable) EXPECT_TRUE(none.count(stem)) << stem << " was given no instance 1";
    for (const auto& [stem, reason] : none) EXPECT_FALSE(added.count(stem)) << stem << ": " << reason;
}

}  // namespace
