// The I/O pages in the program against the simulated drive: File > New makes
// a Kor-3 project whose I/O branch holds the drive's and the module's lines;
// an input dragged onto an output on the assignments page is downloaded with
// the project; online, each I/O page chosen in the tree shows the lines'
// live states as the drive reports them; a second new project's upload
// brings the same wire back. Each page online is kept as a PNG.
#include "corelib/TqlWinRegistry.h"
#include "projmodel/io/Analog.h"
#include "projmodel/io/Assignments.h"
#include "projmodel/io/DigitalIo.h"
#include "projmodel/io/Pls.h"
#include "projmodel/io/Selector.h"
#include "projmodel/wiring/AssignmentsCalcObject.h"
#include "projmodel/wiring/WireNode.h"
#include "projmodel/wiring/ZentarWireing.h"
#include "tests/projmodel/UAppFixture.h"
#include "tests/projmodel/io/KorProgramSim.h"
#include "tests/projmodel/io/TreeListRows.h"
#include "viewkit/CSoftView.h"
#include "viewkit/SvcDragFormats.h"
#include "viewkit/SvcTreeListCtrl.h"

#include <QMimeData>


namespace {

using namespace korprogram;
using iotest::RowOf;
using uapptest::FindIn;

constexpr RegistryIdType kDriveInput1[5] = {0x5020, 0x8C01, 0, 0, 0};
constexpr RegistryIdType kModuleOutput2[5] = {0x5009, 0x9002, 0, 0, 0};

// What the drive reports of its lines: the state of each line, a 16-bit
// Boolean (the debounced state of an input, the state of an output). Drive
// input 1 and module output 2 are on, every other line is off.
void DriveLineStates(SimDevice& sim) {
    struct Lines {
        int object, kind, count, item, bytes;
    };
    for (const Lines& l : {Lines{0x5020, 0x8C, 4, 0x2529, 2}, Lines{0x5008, 0x8C, 8, 0x2529, 2},
                           Lines{0x5105, 0x90, 3, 0x25E0, 2}, Lines{0x5009, 0x90, 4, 0x25E0, 2}})
        for (int n = 1; n <= l.count; ++n) {
            const bool on = (l.object == 0x5020 && n == 1) || (l.object == 0x5009 && n == 2);
            std::string value(static_cast<size_t>(l.bytes) * 2, '0');
            if (on) value.back() = '1';
            ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set","path":[)" + std::to_string(l.object) + "," +
                                std::to_string(l.kind << 8 | n) + "," + std::to_string(l.item) + R"(],"value":")" +
                                value + "\"}"));
        }
}

class IoProgram : public KorProgramSim {
protected:
    void SetUp() override {
        TqlWinRegistry().SetUserLevel("MaxLevel", USER_LEVEL_SYSTEM);
        TqlWinRegistry().SetUserLevel("AssignmentLevel", USER_LEVEL_SYSTEM);
        KorProgramSim::SetUp();
    }
    static ZentarWireing* Wiring(ZentarBaseDoc& doc) { return dynamic_cast<ZentarWireing*>(doc.GetUApp()->GetWiring()); }
    static SvcTreeListCtrl* List(ZentarBaseDoc& doc, int id) {
        return iotest::TreeListIn(doc.GetUApp()->GetSoftView()->GetWindow(), id);
    }
    // The lamp a digital page's row of that line shows (0 for none).
    static DWORD Lamp(vmDigitalIo& page, const RegistryIdType* line) {
        for (WireNode* r = page.Rows(); r; r = r->Next()) {
            RegistryIdType at[5] = {};
            IKor3Variables* vars = r->GetVariables();
            if (vars && SUCCEEDED(vars->GetVarHandleRegAddr(r->GetHandle(), at, 5)) && at[0] == line[0] && at[1] == line[1])
                return r->Attr(0, WireNode::kAttrImage);
        }
        return 0;
    }
};

TEST_F(IoProgram, TheIoPagesShowTheDrivesLinesLiveAndADraggedWireTravelsToTheDriveAndBack) {
    ZentarBaseDoc* doc = NewProject(true);
    ASSERT_NE(doc, nullptr);
    CUApp* uapp = doc->GetUApp();
    ASSERT_NE(uapp, nullptr);
    ZentarWireing* wiring = Wiring(*doc);
    ASSERT_NE(wiring, nullptr);
    ASSERT_NE(wiring->GetInputEvents(), nullptr);
    WireNode* input = wiring->GetInputEvents()->FindByAddress(kDriveInput1, 1);
    WireNode* output = wiring->GetOutputEvents() ? wiring->GetOutputEvents()->FindByAddress(kModuleOutput2, 1) : nullptr;
    ASSERT_NE(input, nullptr) << "the drive's first input is a source of the wiring";
    ASSERT_NE(output, nullptr) << "the module's second output is a destination";

    // The drive's first input dragged onto the module's second output.
    auto* assignments = dynamic_cast<vmAssignments*>(Choose(*doc, FindIn<UApp3Assignments>(uapp->GetUappRoot())));
    ASSERT_NE(assignments, nullptr);
    SvcTreeListCtrl* sources = List(*doc, vmAssignments::kSourceTree);
    SvcTreeListCtrl* destinations = List(*doc, vmAssignments::kDestinationTree);
    ASSERT_NE(sources, nullptr);
    ASSERT_NE(destinations, nullptr);
    sources->expandAll();
    destinations->expandAll();
    const QModelIndex from = RowOf(sources, input);
    const QModelIndex onto = RowOf(destinations, output);
    ASSERT_TRUE(from.isValid());
    ASSERT_TRUE(onto.isValid());
    QMimeData drag;
    SvcSetDragValue(drag, kSvcFormatNode, sources->Model().ItemOf(from)->NodeValue());
    SvcMarkOwnDrag(drag);
    const DWORD target = destinations->Model().ItemOf(onto)->NodeValue();
    ASSERT_EQ(assignments->TestDrag(target, vmAssignments::kDestinationTree, &drag), 1);
    ASSERT_EQ(assignments->DropDrag(target, vmAssignments::kDestinationTree, &drag), 1);
    ASSERT_TRUE(input->IsWired());
    ASSERT_TRUE(output->IsWired());
    const uint16_t wireType = wiring->GetWireType(input);
    Shot("io_program_assignment_dragged");

    // Downloaded with the project; online, the pages show what the drive reports.
    ASSERT_TRUE(Download(*doc)) << AllBoxes();
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    // The drive's lines as they stand after the download (which sets its outputs as the project holds them).
    ASSERT_NO_FATAL_FAILURE(DriveLineStates(sim));
    const std::string sent = roundtrip::Programs(doc->GetCoRegistry());
    ASSERT_EQ(doc->GetRegistry()->SetOnlineStatus(1), S_OK);
    ASSERT_TRUE(ProcessUntil([&] { return uapp->GetOnlineStatus() == 1; }));

    struct Page {
        UAppNodeBase* node;
        const char* shot;
    };
    const Page pages[] = {{FindIn<UApp3Assignments>(uapp->GetUappRoot()), "io_program_assignments_online"},
                          {FindIn<UApp3Selector>(uapp->GetUappRoot()), "io_program_selector_online"},
                          {FindIn<UApp3Input>(uapp->GetUappRoot()), "io_program_inputs_online"},
                          {FindIn<UApp3Output>(uapp->GetUappRoot()), "io_program_outputs_online"},
                          {FindIn<UApp3AnalogIn>(uapp->GetUappRoot()), "io_program_analog_input_online"},
                          {FindIn<UApp3Analog>(uapp->GetUappRoot()), "io_program_analog_outputs_online"},
                          {FindIn<UApp3Pls>(uapp->GetUappRoot()), "io_program_pls_online"}};
    for (const Page& p : pages) {
        SCOPED_TRACE(p.shot);
        ASSERT_NE(p.node, nullptr);
        BaseViewManager* page = Choose(*doc, p.node);
        ASSERT_NE(page, nullptr);
        if (auto* lines = dynamic_cast<vmDigitalIo*>(page)) {
            // Each row's lamp follows its line's state on the drive.
            const bool inputs = lines->GetLayout().inputs;
            const RegistryIdType on[5] = {static_cast<RegistryIdType>(inputs ? 0x5020 : 0x5009),
                                          static_cast<RegistryIdType>(inputs ? 0x8C01 : 0x9002), 0, 0, 0};
            const RegistryIdType off[5] = {static_cast<RegistryIdType>(inputs ? 0x5008 : 0x5105),
                                           static_cast<RegistryIdType>(inputs ? 0x8C03 : 0x9001), 0, 0, 0};
            const DWORD active = inputs ? AssignmentsCalcObject::kImageActiveSource
                                        : AssignmentsCalcObject::kImageActiveDestination;
            EXPECT_TRUE(ProcessUntil([&] { return Lamp(*lines, on) == active; })) << Lamp(*lines, on);
            EXPECT_TRUE(ProcessUntil([&] { return Lamp(*lines, off) == AssignmentsCalcObject::kImageInactive; }))
                << Lamp(*lines, off);
        }
        Shot(p.shot);
    }
    doc->GetRegistry()->SetOnlineStatus(0);
    ASSERT_TRUE(ProcessUntil([&] { return uapp->GetOnlineStatus() == 0; }));

    // A second new project's upload brings the wire back.
    boxes.clear();
    ZentarBaseDoc* copy = UploadIntoNewProject();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(roundtrip::Programs(copy->GetCoRegistry()), sent) << AllBoxes();
    // Only whether the drive's non-volatile values come too was asked (the
    // new project holds nothing entered that the upload would replace).
    EXPECT_EQ(boxes.size(), 1u) << AllBoxes();
    ZentarWireing* back = Wiring(*copy);
    ASSERT_NE(back, nullptr);
    WireNode* wired = back->GetInputEvents() ? back->GetInputEvents()->FindByAddress(kDriveInput1, 1) : nullptr;
    ASSERT_NE(wired, nullptr);
    EXPECT_TRUE(wired->IsWired());
    EXPECT_EQ(back->GetWireType(wired), wireType);
    WireNode* to = back->GetOutputEvents() ? back->GetOutputEvents()->FindByAddress(kModuleOutput2, 1) : nullptr;
    ASSERT_NE(to, nullptr);
    EXPECT_TRUE(to->IsWired());
}

}  // namespace
