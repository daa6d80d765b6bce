// A motion program's device commands and the pruning of unused tasks,
// over a registry whose device reads and writes a test controls: run, stop
// and where-am-I as the device answers them or fails.
#include "platform/gui/msgbox.h"
#include "projmodel/CUApp.h"
#include "projmodel/programs/UApp3Program.h"
#include "projmodel/programs/UApp3Programs.h"
#include "tests/projmodel/InstanceFakes.h"
#include "tests/viewkit/ViewkitFakes.h"
#include "viewkit/editors/IProgSubscriber.h"

#include <gtest/gtest.h>

namespace {

using instancetest::InstanceAddress;

constexpr RegistryIdType kPrograms = 20490, kProgramTemplate = 34047;
constexpr RegistryIdType kTasks = 20501, kTaskTemplate = 50431;
constexpr RegistryIdType kThreadNumber = 8623, kRunAnytime = 8722, kInitiate = 8202, kCurrentIP = 8258;
const Address kStop = Addr({20486, 8260});

// The device side: values read from it, writes it takes or refuses.
class DeviceRegistry : public instancetest::InstanceRegistry {
public:
    // An address without an entry fails and leaves the value untouched, so a test makes the device
    // silent by leaving the entry out.
    HRESULT ReadDirect(const RegistryIdType* address, TqlVariant& value, OnlineValueStorageEnum, int) override {
        const Address a = Addr({address[0], address[1], address[2]});
        auto it = device.find(a);
        if (it == device.end()) return E_FAIL;
        value = it->second;
        return S_OK;
    }
    HRESULT WriteDirect(const RegistryIdType* address, TqlVariant& value, int) override {
        // The write is recorded before it is refused, so a refused one still counts in writes. The
        // size is at least 1 here, which is why failWrite 0 refuses nothing.
        writes.emplace_back(Addr({address[0], address[1], address[2]}), static_cast<int>(value));
        return writes.size() == failWrite ? E_FAIL : S_OK;
    }
    // Changes the registry's own node. It neither reaches the device map nor shows up in writes.
    HRESULT SetAttribute(RegistryIdType* address, AttributeIdEnum attribute, TqlVariant& value) override {
        Add(Addr({address[0], address[1], address[2]})).attrs[attribute] = value;
        return S_OK;
    }
    void Value(const Address& a, int v) { Add(a).attrs[ATTR_cvxValue] = TqlVariant(v); }
    // Gives -1 when the value cannot be read, which keeps a missing node apart from a stored 0.
    int ValueOf(const Address& a) {
        TqlVariant v;
        return GetAttribute(a.data(), ATTR_cvxValue, v) == S_OK ? static_cast<int>(v) : -1;
    }

    std::map<Address, TqlVariant> device;
    std::vector<std::pair<Address, int>> writes;
    size_t failWrite = 0;  // the write (counted from 1) the device refuses
};

class ProgramDevice : public ::testing::Test {
protected:
    void SetUp() override {
        vkt::TestHome();
        reg.templates[kTasks] = kTaskTemplate;
        // The two instances must be held before CreateUappFromRegistry runs, since the program
        // objects are built from them.
        reg.Hold(kPrograms, kProgramTemplate, {0, 1});
        uapp.Initialize(&reg, nullptr, nullptr, nullptr);
        programs = std::make_unique<UApp3Programs>(&uapp, nullptr, nullptr);
        int ok = 1;
        std::string messages;
        programs->CreateUappFromRegistry(ok, messages, 0);
        ASSERT_EQ(programs->Instances().size(), 2u);
        // A plain pointer to the first of the instances in programs, valid only until TearDown
        // resets programs.
        program = dynamic_cast<UApp3Program*>(programs->Instances()[0]);
        ASSERT_NE(program, nullptr);
    }
    void TearDown() override {
        // The programs were built with a pointer to uapp, so they go before it is shut down.
        programs.reset();
        uapp.ShutDown();
    }
    // Takes the address of instance n and swaps its third part for the wanted item.
    Address At(int n, RegistryIdType item) {
        Address a = InstanceAddress(kPrograms, kProgramTemplate, n);
        a[2] = item;
        return a;
    }
    // Tasks 0 to count-1 with the given task of each program.
    void Tasks(int count, std::vector<int> taskOfProgram) {
        // Adds to the tasks already held, so a test that wants an exact set clears them first. The
        // count is updated after the inserts so that it matches them.
        for (int n = 0; n < count; ++n) reg.instances[kTasks].insert(n);
        reg.UpdateCount(kTasks);
        // A program past the end of taskOfProgram gets no value here, which leaves its task number
        // unreadable unless an earlier call set it.
        for (size_t p = 0; p < taskOfProgram.size(); ++p)
            reg.Value(At(static_cast<int>(p), kThreadNumber), taskOfProgram[p]);
    }
    std::vector<int> TaskNumbers() {
        const std::set<int>& held = reg.instances[kTasks];
        return std::vector<int>(held.begin(), held.end());
    }

    // Members are destroyed in reverse order, so programs goes before the uapp and the registry it
    // works on.
    vkt::AppInit init;
    plat::ScopedMessageBoxAnswer boxes{IDYES};
    DeviceRegistry reg;
    CUApp uapp;
    std::unique_ptr<UApp3Programs> programs;
    UApp3Program* program = nullptr;
};

TEST_F(ProgramDevice, RunStartsTheProgramWhenTheDriveMayRunIt) {
    struct Case {
        int driveEnabled;
        int runAnytime;  // -1: the device does not answer
        bool refuseInitiate;
        bool started;
        const char* message;
    };
    // With the drive enabled the program starts although RunAnytime gives no answer. With it
    // disabled only a RunAnytime of 1 lets it start; both 0 and no answer stop it before the
    // Initiate write.
    const Case cases[] = {
        {1, -1, false, true, nullptr},
        {0, 1, false, true, nullptr},
        {0, 0, false, false, "FYI: Drive must be enabled to run a program(or RunAnytime set).\n"},
        // The box says which step failed.
        {0, -1, false, false, "The program was not started: the drive did not answer the read of its RunAnytimeEnable.\n"},
        {1, -1, true, false, "The program was not started: the drive did not take its Initiate command.\n"},
    };
    for (const Case& c : cases) {
        reg.writes.clear();
        reg.device.clear();
        // The list of writes was just cleared, so Initiate is write number 1.
        reg.failWrite = c.refuseInitiate ? 1 : 0;
        if (c.runAnytime >= 0) reg.device[At(0, kRunAnytime)] = TqlVariant(c.runAnytime);
        uapp.SetDriveEnableStatus(c.driveEnabled);
        // The boxes pile up over the cases, so each case compares with the count before its own
        // command.
        const size_t shown = boxes.Shown().size();
        EXPECT_EQ(program->OnEditorNotify(UApp3ProgramBase::kToolBarNotify, UApp3ProgramBase::kCmdRun), 1);
        if (c.started) {
            ASSERT_EQ(reg.writes.size(), 1u);
            EXPECT_EQ(reg.writes[0], std::make_pair(At(0, kInitiate), 1));
            EXPECT_EQ(boxes.Shown().size(), shown);
        } else {
            // A refused Initiate was still attempted and is on record; the other failures must not
            // write at all.
            EXPECT_EQ(reg.writes.size(), c.refuseInitiate ? 1u : 0u);
            ASSERT_EQ(boxes.Shown().size(), shown + 1);
            // Only the start of the text is compared, so more may follow the message.
            EXPECT_EQ(boxes.Shown().back().text.substr(0, std::string(c.message).size()), c.message);
        }
    }
    // Puts the drive state back to disabled once the cases are through.
    uapp.SetDriveEnableStatus(0);
    reg.failWrite = 0;
}

TEST_F(ProgramDevice, StopWritesOneThenZeroAndReportsAWriteTheDeviceRefused) {
    // 0 refuses nothing, 1 refuses the write of the one and 2 the write of the zero. Either
    // refusal must give a result of 0 and exactly one box.
    for (size_t fail : {0u, 1u, 2u}) {
        reg.writes.clear();
        reg.failWrite = fail;
        const size_t shown = boxes.Shown().size();
        EXPECT_EQ(program->StopProgram(), fail ? 0 : 1) << fail;
        if (!fail) { EXPECT_EQ(reg.writes, (std::vector<std::pair<Address, int>>{{kStop, 1}, {kStop, 0}})); }
        EXPECT_EQ(boxes.Shown().size(), shown + (fail ? 1 : 0)) << fail;
    }
    reg.failWrite = 0;
}

TEST_F(ProgramDevice, WhereAmIMovesTheCaretToTheStatementTheDeviceIsAt) {
    // The device reports an address, not a line; these records are what turns it into one.
    program->GetInstrMsg(1, 0);
    program->GetInstrMsg(3, 10);
    program->GetInstrMsg(5, 20);
    // Stands in for the editor. Only SetRowCol does anything: it keeps the line the caret was sent
    // to. The reference counts are fixed because the object lives on the stack.
    struct Caret : IProgSubscriber {
        HRESULT QueryInterface(const GUID&, void**) override { return E_NOINTERFACE; }
        ULONG AddRef() override { return 1; }
        ULONG Release() override { return 1; }
        HRESULT SetPublisher(IProgPublisher*) override { return S_OK; }
        HRESULT SetText(const std::string&, BOOL) override { return S_OK; }
        HRESULT GetText(std::string&) override { return E_FAIL; }
        HRESULT Paste() override { return E_FAIL; }
        HRESULT GetFirstLine(std::string&) override { return E_FAIL; }
        HRESULT GetNextLine(std::string&) override { return E_FAIL; }
        HRESULT SetTextIntoLine(std::string&) override { return E_FAIL; }
        HRESULT GetRowCol(int*, int*) override { return E_FAIL; }
        HRESULT SetRowCol(int l, int) override {
            line = l;
            return S_OK;
        }
        HRESULT DoEditCommand(UINT) override { return E_FAIL; }
        HRESULT ReloadSettings() override { return S_OK; }
        HRESULT ClosePopUp() override { return S_OK; }
        HRESULT SetToolBarResourceId(UINT) override { return S_OK; }
        int line = -1;
    } editor;
    program->SetEditor(&editor);
    struct Case {
        int address, line;
    };
    // Past the last statement's start is still the last statement.
    for (const Case& c : {Case{15, 3}, Case{0, 1}, Case{25, 5}, Case{20, 5}}) {
        reg.device[At(0, kCurrentIP)] = TqlVariant(c.address);
        EXPECT_EQ(program->OnEditorNotify(UApp3ProgramBase::kToolBarNotify, UApp3ProgramBase::kCmdWhereAmI), 1);
        EXPECT_EQ(program->GetWhereAmILine(), c.line) << c.address;
        EXPECT_EQ(editor.line, c.line) << c.address;
    }
    // The global where-am-I of the user application: with the mark, and
    // following the device without it.
    program->UpdateWhereAmI(12);
    EXPECT_EQ(program->GetWhereAmILine(), -1);
    EXPECT_EQ(editor.line, 3);
    // The editor is a local of this test and the program outlives it, so it is detached before it
    // goes out of scope.
    program->SetEditor(nullptr);
}

TEST_F(ProgramDevice, UnusedTasksGoOnlyWhenEveryTaskNumberIsKnownAndTheUserAgrees) {
    struct Case {
        std::vector<int> taskOfProgram;  // of programs 0 and 1; a missing one is not readable
        int answer;
        std::vector<int> left;
        bool asked;
    };
    // Only tasks above the highest one in use can go. With programs on 2 and 0 that is task 3;
    // task 1 is unused as well but lies below 2 and stays. With a program on 3 nothing lies above,
    // so the user is not asked.
    const Case cases[] = {
        {{2, 0}, IDYES, {0, 1, 2}, true},
        {{2, 0}, IDNO, {0, 1, 2, 3}, true},
        {{3, 1}, IDYES, {0, 1, 2, 3}, false},
        // Program 1's task cannot be read: it may be on task 3.
        {{2}, IDYES, {0, 1, 2, 3}, false},
    };
    for (const Case& c : cases) {
        reg.instances[kTasks].clear();
        // The task numbers of the case before must go, or the last case would still read program
        // 1's task as 1.
        reg.nodes.erase(At(0, kThreadNumber));
        reg.nodes.erase(At(1, kThreadNumber));
        Tasks(4, c.taskOfProgram);
        // A fresh answer for each case starts with no boxes shown, so an empty list means the user
        // was not asked.
        plat::ScopedMessageBoxAnswer answer(c.answer);
        program->PruneUnusedTasks(1);
        EXPECT_EQ(TaskNumbers(), c.left);
        // The stored task count must follow the pruning, for example 3 after task 3 is gone.
        EXPECT_EQ(reg.ValueOf(Addr({kTasks, 0x2015})), static_cast<int>(c.left.size()));
        // This has to stop the test on a mismatch, because the next line reads the first box.
        ASSERT_EQ(answer.Shown().empty(), !c.asked);
        if (c.asked) { EXPECT_EQ(answer.Shown()[0].text.rfind("Deleting Unused Tasks.", 0), 0u); }
    }
    // Without a save or a download nothing is pruned.
    reg.instances[kTasks].clear();
    // Both programs are on task 0, so tasks 1 to 3 would be up for deletion; the argument 0 alone
    // keeps all four.
    Tasks(4, {0, 0});
    program->PruneUnusedTasks(0);
    EXPECT_EQ(TaskNumbers().size(), 4u);
}

TEST_F(ProgramDevice, ANewProgramTheRegistryRefusesIsNotKept) {
    // The existing programs hold empty texts, so they compile.
    CByteArray texts[2], codes[2];
    // The nodes get the addresses of these arrays, so the code that compiling stores can be read
    // straight from codes.
    for (int n = 0; n < 2; ++n) {
        reg.Add(At(n, UApp3ProgramBase::kItemCabinet)).attrs[ATTR_cvxValue] = &texts[n];
        reg.Add(At(n, UApp3ProgramBase::kItemCode)).attrs[ATTR_cvxValue] = &codes[n];
    }
    reg.createResult = E_FAIL;
    EXPECT_FALSE(programs->AddProgram());
    EXPECT_EQ(programs->Instances().size(), 2u);
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_EQ(boxes.Shown().back().text, "Error: The maximum limit of Instances is reached.");
    // The existing program was compiled although the new one was refused; an empty text gives just
    // the two bytes of the end word.
    EXPECT_EQ(codes[0], (CByteArray{0x00, 0x38}));
    reg.createResult = S_OK;
    // The refusal must leave nothing behind that blocks a later try: the same call now takes the
    // count from 2 to 3.
    EXPECT_TRUE(programs->AddProgram());
    EXPECT_EQ(programs->Instances().size(), 3u);
}

}  // namespace
