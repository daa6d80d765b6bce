// The DeviceNet, index and digital I/O pages of the register-mapped families
// offscreen, opened from the project tree and bound to a real registry: the
// DeviceNet assembly types with their trees and what is editable online;
// the index page's bit groups, captions and enabling rules; the input and
// output pages' details of the activated row and their wiring by drops; the
// graph page's trigger in the drive's units and its CSV bit columns.
#include "QdOpen.h"
#include "QdShot.h"
#include "altmodel/CUAppQd.h"
#include "altmodel/pages/vmQdDeviceNet.h"
#include "altmodel/pages/vmQdGraph.h"
#include "altmodel/pages/vmQdIndex.h"
#include "altmodel/pages/vmQdIoPages.h"
#include "altmodel/pages/QdPageSupport.h"
#include "viewkit/ITreeList.h"
#include "viewkit/SvcDragFormats.h"

#include <QLabel>
#include <QMimeData>
#include "tests/projmodel/UAppFixture.h"
#include "tests/registry/RegistryFixture.h"
#include "platform/gui/msgbox.h"
#include "viewkit/IViewkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>
#include <utility>

namespace {

using qdtest::Shot;

class QdWiredPages : public ::testing::Test {
protected:
    void TearDown() override { uapp.ShutDown(); }
    template <typename Page>
    Page* Open(RegTypeEnum type, int rev, const char* caption) {
        return Open<Page>(type, rev, qdtest::Captioned(caption));
    }
    template <typename Page>
    Page* Open(RegTypeEnum type, int rev, const std::function<bool(UAppNodeBase&)>& is) {
        reg = MakeRegistry(type, rev);
        // Four indexes of the project (the description data make none).
        const RegistryIdType indexes[5] = {20487, 0, 0, 0, 0};
        for (short n : {0, 1, 2, 3}) reg->CreateSpecificInstance(indexes, 0x80FF, n);
        if (uapp.Initialize(reg->GetRegistryInterface(), &pv.tree, &pv.view, module.get()) != 1) return nullptr;
        UAppNodeBase* node = qdtest::FindNode(uapp.GetUappRoot(), is);
        return dynamic_cast<Page*>(qdtest::ShowNode(pv, uapp, node));
    }
    bool Enabled(BaseViewManager* page, UINT id) {
        BOOL on = FALSE;
        IViewkit* c = page->GetControl(id);
        return c && SUCCEEDED(c->IsWindowEnabled(&on)) && on;
    }
    int Checked(BaseViewManager* page, UINT id) {
        TqlVariant v;
        EXPECT_EQ(page->GetAttribute(id, ATTR_cvxValue, v), 1) << id;
        return static_cast<int>(v);
    }
    std::string Text(BaseViewManager* page, UINT id, AttributeIdEnum attribute) {
        TqlVariant v;
        EXPECT_EQ(page->GetAttribute(id, attribute, v), 1) << id;
        return v.GetText();
    }
    int Value(std::initializer_list<RegistryIdType> a) { return static_cast<int>(IntOf(*reg, Addr(a))); }
    void Write(std::initializer_list<RegistryIdType> a, int value) {
        TqlVariant v(value);
        ASSERT_EQ(reg->SetAttribute(Addr(a), ATTR_cvxValue, v), S_OK);
    }
    int IndexValue(unsigned short n, RegistryIdType parameter) {
        RegistryIdType templ[5] = {20487, 0x80FF, parameter, 0, 0}, at[5] = {};
        if (FAILED(reg->GetRegistryInterface()->ConvertInstance(templ, at, n))) return -999999;
        return static_cast<int>(IntOf(*reg, at));
    }
    void SetIndex(unsigned short n, RegistryIdType parameter, int value) {
        RegistryIdType templ[5] = {20487, 0x80FF, parameter, 0, 0}, at[5] = {};
        ASSERT_EQ(reg->GetRegistryInterface()->ConvertInstance(templ, at, n), S_OK);
        TqlVariant v(value);
        ASSERT_EQ(reg->GetRegistryInterface()->SetAttribute(at, ATTR_cvxValue, v), S_OK);
    }
    // The captions of the top rows of the DeviceNet trees and the number of
    // rows below each.
    static std::vector<std::pair<std::string, int>> Blocks(vmQdDeviceNet* page) {
        std::vector<std::pair<std::string, int>> out;
        for (TqlNode<>* n = page->Connection().GetFirstNode(); n; n = n->GetNext()) {
            int below = 0;
            for (TqlNode<>* c = n->GetChild() ? n->GetChild()->FindHead() : nullptr; c; c = c->GetNext()) ++below;
            out.push_back({n->GetAt(0).GetValue(), below});
        }
        return out;
    }

    static std::function<bool(UAppNodeBase&)> IndexNode(unsigned short n) {
        return [n](UAppNodeBase& node) { return node.GetNodeID() == UAppNodeBase::idIndex && node.GetNodeInstance() == n; };
    }

    uapptest::ProjectView pv;
    std::shared_ptr<plat::ResModule> module = plat::ResModule::Load("QdRZ");
    std::unique_ptr<CoRegistry> reg;
    CUAppQd uapp;
};

constexpr RegistryIdType kDevicenet = 20526;

// Choosing an assembly type writes it and rebuilds both trees with its
// table; the selectors read back the chosen one only; a type outside the
// tables selects nothing; online the types, host mode, MAC id and baud rate
// are locked and the Online tab is shown.
TEST_F(QdWiredPages, TheDeviceNetAssemblyTypesChooseTheirTrees) {
    auto* page = Open<vmQdDeviceNet>(REG_VYXIDN, 30, "DeviceNet");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetuiDialog(), vmQdDeviceNet::kDialog);
    TqlVariant any(0);
    ASSERT_EQ(page->SetAttribute(vmQdDeviceNet::kSendType0 + 3, ATTR_cvxValue, any), 1);
    EXPECT_EQ(Value({kDevicenet, 9052}), 3);
    for (UINT n = 0; n < 5; ++n) EXPECT_EQ(Checked(page, vmQdDeviceNet::kSendType0 + n), n == 3 ? 1 : 0) << n;
    auto blocks = Blocks(page);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[1].first, "Master Send Assembly Block - Position Control");
    EXPECT_EQ(blocks[1].second, 4);  // its four words
    TqlVariant type;
    ASSERT_EQ(page->GetAttribute(vmQdDeviceNet::kSendType0, ATTR_AtomicDataType, type), 1);
    EXPECT_EQ(static_cast<int>(type), 7);

    ASSERT_EQ(page->SetAttribute(vmQdDeviceNet::kSendType0 + 4, ATTR_cvxValue, any), 1);
    blocks = Blocks(page);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[1], (std::pair<std::string, int>{"Master Send Assembly Block - No Operation", 0}));

    Write({kDevicenet, 9050}, 7);
    for (UINT n = 0; n < 4; ++n) EXPECT_EQ(Checked(page, vmQdDeviceNet::kReceiveType0 + n), 0) << n;
    ASSERT_EQ(page->SetAttribute(vmQdDeviceNet::kReceiveType0 + 2, ATTR_cvxValue, any), 1);
    EXPECT_EQ(Value({kDevicenet, 9050}), 2);
    EXPECT_EQ(Blocks(page)[0].first, "Master Receive Assembly Block - Index Type");

    for (UINT id : {46121u, 46129u, 47187u, 47201u, 47171u}) EXPECT_TRUE(Enabled(page, id)) << id;
    Shot(&pv.frame, "qd_page_devicenet");
    uapp.SimulateOnline(1);
    EXPECT_EQ(page->ChangeOnlineStatus(1), 1);
    EXPECT_EQ(page->Connection().IsActive(), 1);
    for (UINT id : {46121u, 46129u, 47187u, 47201u, 47171u}) EXPECT_FALSE(Enabled(page, id)) << id;
    uapp.SimulateOnline(0);
    EXPECT_EQ(page->ChangeOnlineStatus(0), 1);
    EXPECT_EQ(page->Connection().IsActive(), 0);
    EXPECT_TRUE(Enabled(page, 46121));

    EXPECT_EQ(Text(page, 44672, ATTR_cvxValue), "Explicit");
    TqlVariant help;
    ASSERT_EQ(page->GetAttribute(44673, ATTR_HelpId, help), 1);
    EXPECT_EQ(static_cast<unsigned long>(help), 372353ul);
    RECT r{0, 0, 600, 400}, empty{0, 0, 0, 400};
    EXPECT_EQ(page->SetSize(vmQdDeviceNet::kSetupTab, r), 1);
    EXPECT_EQ(page->SetSize(vmQdDeviceNet::kOnlineTab, r), 1);
    EXPECT_EQ(page->SetSize(vmQdDeviceNet::kDialog, empty), 0);

    // Leaving the page takes the connection offline and the tree away from it.
    ASSERT_NE(qdtest::ShowNode(pv, uapp, uapp.GetUappRoot()->FindNode(UAppNodeBase::idStatus)), nullptr);
    EXPECT_EQ(page->Connection().IsActive(), 0);
    EXPECT_EQ(page->ChangeOnlineStatus(1), 0);
}

constexpr RegistryIdType kType = 8194, kControlRegister = 9034, kRepeatCount = 9126;

// The bit groups of the control register: each radio reads its group and
// writes only it, clearing the bits above bit 10; the repeat count, the
// chain-into and the registration controls follow the register and the type.
TEST_F(QdWiredPages, TheIndexPageEditsTheControlRegisterByGroups) {
    auto* page = Open<vmQdIndex>(REG_VYXI, 30, IndexNode(1));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->IndexNumber(), 1);
    EXPECT_EQ(page->GetuiDialog(), vmQdIndex::kDialog);
    SetIndex(1, kType, 0);
    SetIndex(1, kControlRegister, 0x8A21);
    TqlVariant any(0);
    ASSERT_EQ(page->SetAttribute(46068, ATTR_cvxValue, any), 1);  // infinite repeat
    EXPECT_EQ(IndexValue(1, kControlRegister), 0x31);
    EXPECT_EQ(IndexValue(0, kControlRegister), IndexValue(2, kControlRegister));  // other indexes untouched
    EXPECT_EQ(Checked(page, 46068), 1);
    EXPECT_EQ(Checked(page, 46069), 0);
    EXPECT_FALSE(Enabled(page, 46071));
    ASSERT_EQ(page->SetAttribute(46069, ATTR_cvxValue, any), 1);
    EXPECT_TRUE(Enabled(page, 46071));
    // The user specified repeat count is the shown index's own setting.
    TqlVariant repeats(7);
    ASSERT_EQ(page->SetAttribute(46071, ATTR_cvxValue, repeats), 1);
    EXPECT_EQ(IndexValue(1, kRepeatCount), 7);
    EXPECT_NE(IndexValue(0, kRepeatCount), 7);
    TqlVariant shown;
    ASSERT_EQ(page->GetAttribute(46071, ATTR_cvxValue, shown), 1);
    EXPECT_EQ(static_cast<int>(shown), 7);

    // The end action that stops locks the chain-into controls.
    EXPECT_EQ(Checked(page, 46105), 1);
    EXPECT_FALSE(Enabled(page, 46110));
    ASSERT_EQ(page->SetAttribute(46106, ATTR_cvxValue, any), 1);
    EXPECT_EQ(IndexValue(1, kControlRegister) & 0x4E0, 0x40);
    EXPECT_TRUE(Enabled(page, 46110));

    // Registration: the specified offset enables the offset box.
    EXPECT_FALSE(Enabled(page, 46089));
    TqlVariant registration(2);
    ASSERT_EQ(page->SetAttribute(vmQdIndex::kType, ATTR_cvxValue, registration), 1);
    EXPECT_EQ(IndexValue(1, kType), 2);
    EXPECT_TRUE(Enabled(page, 46089));
    ASSERT_EQ(page->SetAttribute(46094, ATTR_cvxValue, any), 1);
    EXPECT_TRUE(Enabled(page, 46096));
    ASSERT_EQ(page->SetAttribute(46093, ATTR_cvxValue, any), 1);
    EXPECT_FALSE(Enabled(page, 46096));
    EXPECT_EQ(Text(page, vmQdIndex::kDistanceCaption, ATTR_Title), "Limit Distance");
}

// The distance caption follows the type; a positioned type enables the
// start position; the index list switches to another index's page; the
// list's range is the index numbers.
TEST_F(QdWiredPages, TheIndexPageFollowsItsTypeAndSwitchesIndexes) {
    auto* page = Open<vmQdIndex>(REG_VYXI, 30, IndexNode(0));
    ASSERT_NE(page, nullptr);
    SetIndex(0, kType, 0);
    page->_UpdateControls();
    EXPECT_EQ(Text(page, vmQdIndex::kDistanceCaption, ATTR_Title), "Distance");
    EXPECT_FALSE(Enabled(page, 47457));
    TqlVariant absolute(1);
    ASSERT_EQ(page->SetAttribute(vmQdIndex::kType, ATTR_cvxValue, absolute), 1);
    EXPECT_EQ(Text(page, vmQdIndex::kDistanceCaption, ATTR_Title), "Position");
    EXPECT_TRUE(Enabled(page, 47457));
    TqlVariant v;
    ASSERT_EQ(page->GetAttribute(vmQdIndex::kIndexList, ATTR_Min, v), 1);
    EXPECT_EQ(static_cast<int>(v), 0);
    ASSERT_EQ(page->GetAttribute(vmQdIndex::kIndexList, ATTR_Max, v), 1);
    EXPECT_EQ(static_cast<int>(v), 15);
    EXPECT_EQ(Text(page, vmQdIndex::kStartIndex, ATTR_HelpString), "Initiate the index that is currently displayed");
    pv.frame.resize(1000, 1000);
    vkt::Pump();
    Shot(&pv.frame, "qd_page_index");

    // Offline the drive cannot take the start: the user is told.
    {
        plat::ScopedMessageBoxAnswer boxes(IDOK);
        TqlVariant press(1);
        ASSERT_EQ(page->SetAttribute(vmQdIndex::kStartIndex, ATTR_cvxValue, press), 1);
        ASSERT_TRUE(vkt::PumpUntil([&] { return !boxes.Shown().empty(); }));
        EXPECT_NE(boxes.Shown().front().text.find("index was not started"), std::string::npos);
    }

    TqlVariant third(3);
    ASSERT_EQ(page->SetAttribute(vmQdIndex::kIndexList, ATTR_cvxValue, third), 1);
    ASSERT_TRUE(vkt::PumpUntil([&] {
        auto* shown = dynamic_cast<vmQdIndex*>(uapp.GetBvmCurrent());
        return shown && shown != page && shown->IsDialogLoaded() && shown->IndexNumber() == 3;
    }));
}

constexpr RegistryIdType kInputFunction = 20638, kInputLine = 20639;

class QdIoWiring : public QdWiredPages {
protected:
    vmQdInput* OpenInputs(RegTypeEnum type = REG_VYXIDN) {
        auto* page = Open<vmQdInput>(type, 30, [](UAppNodeBase& n) { return n.GetNodeID() == UAppNodeBase::idInput; });
        if (page) vkt::Pump();
        return page;
    }
    static ULONG Activate(vmQdIoPage* page, UINT tree, TqlNode<>* row) { return qdtest::ActivateRow(page, tree, row); }
    static TqlNode<>* RowNumbered(TqlNode<>* chain, DWORD rowClass, DWORD number) {
        return qdtest::RowNumbered(chain, rowClass, number);
    }
    int Item(RegistryIdType object, RegistryIdType instance, unsigned short n, RegistryIdType item) {
        RegistryIdType templ[5] = {object, instance, item, 0, 0}, at[5] = {};
        if (FAILED(reg->GetRegistryInterface()->ConvertInstance(templ, at, n))) return -999999;
        return static_cast<int>(IntOf(*reg, at));
    }
    std::string KeyData(RegistryIdType object, RegistryIdType instance, unsigned short n) {
        RegistryIdType templ[5] = {object, instance, vmQdIoPage::KeyData, 0, 0}, at[5] = {};
        TqlVariant v;
        if (FAILED(reg->GetRegistryInterface()->ConvertInstance(templ, at, n)) ||
            FAILED(reg->GetRegistryInterface()->GetAttribute(at, ATTR_cvxValue, v)))
            return "?";
        std::string text = v.GetText();  // a fixed-length text: its blanks are padding
        return text.erase(text.find_last_not_of(' ') + 1);
    }
    // A drop of a row, made for a document (null: only marked as this process's).
    static std::unique_ptr<QMimeData> Drag(ULONG value, const void* document) {
        auto data = std::make_unique<QMimeData>();
        SvcSetDragValue(*data, kSvcFormatNode, static_cast<uint32_t>(value));
        if (document) SvcMarkDragDocument(*data, document);
        return data;
    }
};

// The debounce edit changes only the debounce; forcing active and then
// inactive leaves the line forced off with the active box unchecked; the
// configuration text shows the forcing only online.
TEST_F(QdIoWiring, TheInputLineDetailsEditTheActivatedLine) {
    auto* page = OpenInputs();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetuiDialog(), vmQdInput::kDialog);
    TqlNode<>* line3 = RowNumbered(page->Connection().GetLineRows(), QdIoConnectionCalcObject::kLine, 3);
    ASSERT_NE(line3, nullptr);
    EXPECT_FALSE(Enabled(page, vmQdInput::kDebounce));
    ASSERT_NE(Activate(page, vmQdInput::kLinesTree, line3), 0u);
    EXPECT_TRUE(Enabled(page, vmQdInput::kDebounce));
    EXPECT_FALSE(Enabled(page, vmQdInput::kForceActive));  // offline

    TqlVariant debounce(5);
    ASSERT_EQ(page->SetAttribute(vmQdInput::kDebounce, ATTR_cvxValue, debounce), 1);
    EXPECT_EQ(Item(kInputLine, 0x99FF, 3, vmQdIoPage::DebounceTime), 5);
    EXPECT_EQ(Item(kInputLine, 0x99FF, 3, vmQdIoPage::ForceEnable), 0);
    EXPECT_EQ(Item(kInputLine, 0x99FF, 2, vmQdIoPage::DebounceTime), 0);
    EXPECT_EQ(KeyData(kInputLine, 0x99FF, 3).rfind("Debounce: ", 0), 0u) << KeyData(kInputLine, 0x99FF, 3);

    TqlVariant on(1);
    ASSERT_EQ(page->SetAttribute(vmQdInput::kForceActive, ATTR_cvxValue, on), 1);
    EXPECT_EQ(Item(kInputLine, 0x99FF, 3, vmQdIoPage::Force), 1);
    ASSERT_EQ(page->SetAttribute(vmQdInput::kForceInactive, ATTR_cvxValue, on), 1);
    EXPECT_EQ(Item(kInputLine, 0x99FF, 3, vmQdIoPage::Force), 0);
    EXPECT_EQ(Item(kInputLine, 0x99FF, 3, vmQdIoPage::ForceEnable), 1);
    EXPECT_EQ(Checked(page, vmQdInput::kForceActive), 0);
    EXPECT_EQ(Checked(page, vmQdInput::kForceInactive), 1);
    EXPECT_EQ(KeyData(kInputLine, 0x99FF, 3).find("Force"), std::string::npos);  // offline
    vkt::Pump();
    Shot(&pv.frame, "qd_page_inputs");

    uapp.SimulateOnline(1);
    page->ChangeOnlineStatus(1);
    EXPECT_EQ(KeyData(kInputLine, 0x99FF, 3).rfind("Force Off, Debounce: ", 0), 0u) << KeyData(kInputLine, 0x99FF, 3);
    EXPECT_TRUE(Enabled(page, vmQdInput::kForceActive));
    uapp.SimulateOnline(0);
    page->ChangeOnlineStatus(0);
}

// Without the INI's permission the indexers keep functions 3, 10, 11 and 13
// active high: their active-off box is locked, the always-active box is not;
// the base drives lock neither. A function's options write its text.
TEST_F(QdIoWiring, ActiveLowInputsFollowTheDriveType) {
    for (RegTypeEnum type : {REG_VYXI, REG_VYXB}) {
        SCOPED_TRACE(type);
        uapp.ShutDown();
        auto* page = OpenInputs(type);
        ASSERT_NE(page, nullptr);
        TqlNode<>* f10 = RowNumbered(page->Connection().GetFunctionRows(), QdIoConnectionCalcObject::kFunction, 10);
        ASSERT_NE(f10, nullptr);
        ASSERT_NE(Activate(page, vmQdInput::kFunctionsTree, f10), 0u);
        EXPECT_EQ(Enabled(page, vmQdInput::kActiveOff), type == REG_VYXB);
        EXPECT_TRUE(Enabled(page, vmQdInput::kAlwaysActive));
        TqlVariant on(1);
        ASSERT_EQ(page->SetAttribute(vmQdInput::kAlwaysActive, ATTR_cvxValue, on), 1);
        EXPECT_EQ(Item(kInputFunction, 0xA1FF, 10, vmQdIoPage::AlwaysActive), 1);
        EXPECT_EQ(KeyData(kInputFunction, 0xA1FF, 10), "Always Active");
    }
}

// A function dropped on a line is wired to it, dropped on a DeviceNet bit
// mapped to it, and dropped from there back onto the functions tree
// unwired; a drop from another document or without this process's mark
// changes nothing; a function row dropped on its own tree stays as it is.
TEST_F(QdIoWiring, DropsWireFunctionsOnlyFromThisDocument) {
    auto* page = OpenInputs();
    ASSERT_NE(page, nullptr);
    const void* document = reg->GetRegistryInterface();
    auto function = [&](DWORD n) {
        return Activate(page, vmQdInput::kFunctionsTree,
                        RowNumbered(page->Connection().GetFunctionRows(), QdIoConnectionCalcObject::kFunction, n));
    };
    auto lineRow = [&](DWORD rowClass, DWORD n) {
        return Activate(page, vmQdInput::kLinesTree, RowNumbered(page->Connection().GetLineRows(), rowClass, n));
    };
    const ULONG f5 = function(5);
    const ULONG line2 = lineRow(QdIoConnectionCalcObject::kLine, 2);
    ASSERT_NE(f5, 0u);
    ASSERT_NE(line2, 0u);
    int other = 0;
    EXPECT_EQ(page->DropDrag(line2, vmQdInput::kLinesTree, Drag(f5, &other).get()), 0);
    EXPECT_EQ(page->DropDrag(line2, vmQdInput::kLinesTree, Drag(f5, nullptr).get()), 0);
    EXPECT_EQ(page->TestDrag(line2, vmQdInput::kLinesTree, Drag(f5, &other).get()), 0);
    EXPECT_EQ(Item(kInputFunction, 0xA1FF, 5, vmQdIoPage::LineMap), 0);
    EXPECT_EQ(page->TestDrag(line2, vmQdInput::kLinesTree, Drag(f5, document).get()), 1);
    EXPECT_EQ(page->DropDrag(line2, vmQdInput::kLinesTree, Drag(f5, document).get()), 1);
    EXPECT_EQ(Item(kInputFunction, 0xA1FF, 5, vmQdIoPage::LineMap), 2);
    EXPECT_EQ(page->DropDrag(f5, vmQdInput::kFunctionsTree, Drag(function(5), document).get()), 1);
    EXPECT_EQ(Item(kInputFunction, 0xA1FF, 5, vmQdIoPage::LineMap), 2);  // a root row changes nothing

    // The wired row below line 2, back onto the functions tree.
    TqlNode<>* line = RowNumbered(page->Connection().GetLineRows(), QdIoConnectionCalcObject::kLine, 2);
    ASSERT_NE(line, nullptr);
    ASSERT_NE(line->GetChild(), nullptr);
    const ULONG wired = Activate(page, vmQdInput::kLinesTree, line->GetChild()->FindHead());
    EXPECT_EQ(page->DropDrag(f5, vmQdInput::kFunctionsTree, Drag(wired, document).get()), 1);
    EXPECT_EQ(Item(kInputFunction, 0xA1FF, 5, vmQdIoPage::LineMap), 0);

    // Onto DeviceNet bit 0, and back.
    const ULONG bit0 = lineRow(QdIoConnectionCalcObject::kDeviceNetBit, 0);
    ASSERT_NE(bit0, 0u);
    EXPECT_EQ(page->DropDrag(bit0, vmQdInput::kLinesTree, Drag(function(5), document).get()), 1);
    EXPECT_EQ(Item(kInputFunction, 0xA1FF, 5, vmQdIoPage::DeviceNetLineMap), 1);
    TqlNode<>* bit = RowNumbered(page->Connection().GetLineRows(), QdIoConnectionCalcObject::kDeviceNetBit, 0);
    ASSERT_NE(bit, nullptr);
    ASSERT_NE(bit->GetChild(), nullptr);
    const ULONG mapped = Activate(page, vmQdInput::kLinesTree, bit->GetChild()->FindHead());
    EXPECT_EQ(page->DropDrag(f5, vmQdInput::kFunctionsTree, Drag(mapped, document).get()), 1);
    EXPECT_EQ(Item(kInputFunction, 0xA1FF, 5, vmQdIoPage::DeviceNetLineMap), 0);
}

// The output page: the activated line's active-off option and its text.
TEST_F(QdIoWiring, TheOutputLineActiveOffWritesItsText) {
    auto* page = Open<vmQdOutput>(REG_VYXI, 30, [](UAppNodeBase& n) { return n.GetNodeID() == UAppNodeBase::idOutput; });
    ASSERT_NE(page, nullptr);
    vkt::Pump();
    EXPECT_EQ(page->GetuiDialog(), vmQdOutput::kDialog);
    TqlNode<>* line1 = RowNumbered(page->Connection().GetLineRows(), QdIoConnectionCalcObject::kLine, 1);
    ASSERT_NE(line1, nullptr);
    TqlVariant on(1);
    ASSERT_EQ(page->SetAttribute(vmQdOutput::kActiveOff, ATTR_cvxValue, on), 1);  // no line: ignored
    EXPECT_EQ(Item(20644, 0x9DFF, 1, vmQdIoPage::ActiveOff), 0);
    ASSERT_NE(Activate(page, vmQdOutput::kLinesTree, line1), 0u);
    EXPECT_TRUE(Enabled(page, vmQdOutput::kActiveOff));
    ASSERT_EQ(page->SetAttribute(vmQdOutput::kActiveOff, ATTR_cvxValue, on), 1);
    EXPECT_EQ(Item(20644, 0x9DFF, 1, vmQdIoPage::ActiveOff), 1);
    EXPECT_EQ(KeyData(20644, 0x9DFF, 1), "Active Off");
    EXPECT_EQ(Checked(page, vmQdOutput::kActiveOff), 1);
    vkt::Pump();
    Shot(&pv.frame, "qd_page_outputs");
}

constexpr RegistryIdType kGraphObject = 20622;

class QdGraph : public QdWiredPages {
protected:
    vmQdGraph* OpenGraph() {
        return Open<vmQdGraph>(REG_VYXI, 30, [](UAppNodeBase& n) { return n.GetNodeID() == UAppNodeBase::idGraph; });
    }
    int Set(vmQdGraph* page, UINT id, TqlVariant v) { return page->SetAttribute(id, ATTR_cvxValue, v); }
    long Graph(RegistryIdType item) { return static_cast<long>(IntOf(*reg, Addr({kGraphObject, item}))); }
};

// The trigger threshold in the drive's units for the kind of the trigger
// channel, with the units shown beside it.
TEST_F(QdGraph, TheThresholdFollowsTheTriggerChannelsKind) {
    auto* page = OpenGraph();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetuiDialog(), vmQdGraph::kDialog);
    // A kind of fewer decimal places than the threshold held cuts it with a
    // box; each case types its own threshold after choosing the kind.
    plat::ScopedMessageBoxAnswer cuts(IDOK);
    struct Case {
        long kind;
        double threshold;
        long device;
        const char* units;
    } cases[] = {
        {2, 100, 81L << 16, "%cont"},     // 327.68 x 100 / 400 = 81.92, cut
        {0, 1000, 1638400, "rpm"},        // 1000 x 21474836.48 / 13107.2
        {4, 2, 150, "revs"},              // x 75
        {8, 5, 0, "no trigger"},
        {11, 48, 10066329, "volts"},      // 48 / 4.76837158203125e-06, cut
        {20, 125, 125L << 16, "%cont"},   // tenths, as the samples are: 12.5 %
        {24, 90, 90L << 16, "angle"},
        {15, 7, 7, "-"},                  // a kind that names no source
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ASSERT_EQ(Set(page, vmQdGraph::kChannel1, TqlVariant(c.kind)), 1);
        ASSERT_EQ(Set(page, vmQdGraph::kTriggerChannel1, TqlVariant(1)), 1);
        ASSERT_EQ(Set(page, vmQdGraph::kThreshold, TqlVariant(c.threshold)), 1);
        EXPECT_EQ(static_cast<int32_t>(Graph(8919)), static_cast<int32_t>(c.device));
        EXPECT_EQ(page->TriggerUnits(), c.units);
        if (c.kind == 8) {
            EXPECT_EQ(static_cast<int32_t>(Graph(8915)), -1);
        }
        TqlVariant units;
        ASSERT_EQ(page->GetAttribute(vmQdGraph::kTriggerUnits, ATTR_cvxValue, units), 1);
        EXPECT_EQ(units.GetText(), c.units);
    }
    std::string label;
    EXPECT_EQ(page->_GetChannelName(0, label), 0);
    EXPECT_EQ(label, "Unknown");
    // A phase current before the drive's peak current is known (offline):
    // the drive's threshold stays as it was.
    const long kept = Graph(8919);
    ASSERT_EQ(Set(page, vmQdGraph::kChannel1, TqlVariant(5L)), 1);
    ASSERT_EQ(Set(page, vmQdGraph::kThreshold, TqlVariant(3.0)), 1);
    EXPECT_EQ(Graph(8919), kept);
    EXPECT_EQ(page->TriggerUnits(), "amps");
}

// The pages uploaded and their share: at least one, at most all 64, the
// share of the pages kept; the trigger position is 512 less the offset.
TEST_F(QdGraph, TheBufferSizeKeepsItsPagesAndShare) {
    auto* page = OpenGraph();
    ASSERT_NE(page, nullptr);
    for (auto [size, pages, share] : {std::tuple{0L, 1, 1L}, {100L, 64, 100L}, {32L, 32, 50L}}) {
        SCOPED_TRACE(size);
        ASSERT_EQ(Set(page, vmQdGraph::kBufferSize, TqlVariant(size)), 1);
        EXPECT_EQ(page->PageCount(), pages);
        EXPECT_EQ(Graph(0x2527), share);  // Graph.cvxBufferSizePercent
    }
    ASSERT_EQ(Set(page, vmQdGraph::kTriggerSamples, TqlVariant(100)), 1);
    TqlVariant v;
    ASSERT_EQ(page->GetAttribute(vmQdGraph::kTriggerSamples, ATTR_cvxValue, v), 1);
    EXPECT_EQ(static_cast<int>(v), 100);
    pv.frame.resize(1000, 900);
    vkt::Pump();
    Shot(&pv.frame, "qd_page_graph");
}

// The note names the file of the saved data by its full path, which takes
// more than one line at the page's width: every line of it shows.
TEST_F(QdGraph, TheNoteShowsTheSavedFilesWholePath) {
    auto* page = OpenGraph();
    ASSERT_NE(page, nullptr);
    pv.frame.resize(1000, 900);
    vkt::Pump();
    QLabel* note = nullptr;
    for (QWidget* w : pv.frame.findChildren<QWidget*>())
        if (w->property("ctrlId").toInt() == static_cast<int>(vmQdGraph::kCsvNote))
            note = qobject_cast<QLabel*>(w) ? qobject_cast<QLabel*>(w) : w->findChild<QLabel*>();
    ASSERT_NE(note, nullptr);
    // A path as long as one in a user's folder.
    note->setText("Note: Data saved in file /home/a-longer-user-name/.local/share/caldris/logs/CaldxGraphData.csv");
    ASSERT_TRUE(note->isVisibleTo(&pv.frame));
    const QRect needed = note->fontMetrics().boundingRect(QRect(0, 0, note->width(), 10000),
                                                          Qt::TextWordWrap | Qt::TextWrapAnywhere, note->text());
    EXPECT_GT(needed.height(), note->fontMetrics().height());  // more than one line
    EXPECT_LE(needed.height(), note->height()) << note->width() << "x" << note->height();
}

// Triggering on the last input line keeps that line across a refresh; the
// drive's threshold and mask carry its bit in the high word.
TEST_F(QdGraph, ALineTriggerKeepsItsLine) {
    auto* page = OpenGraph();
    ASSERT_NE(page, nullptr);
    const int n = page->InputLines();
    ASSERT_GT(n, 0);
    ASSERT_EQ(Set(page, vmQdGraph::kChannel1 + 3, TqlVariant(static_cast<long>(vmQdGraph::kInputLines))), 1);
    ASSERT_EQ(Set(page, vmQdGraph::kTriggerChannel1 + 1, TqlVariant(1)), 1);
    ASSERT_EQ(Set(page, vmQdGraph::kTriggerBits, TqlVariant(n + 1)), 1);
    EXPECT_EQ(page->TriggerBitMask(), 1 << n);
    EXPECT_EQ(static_cast<uint32_t>(Graph(8919)), static_cast<uint32_t>(1u << (16 + n)));
    page->_UpdateControls();
    EXPECT_EQ(page->TriggerBitMask(), 1 << n);
    TqlVariant shown;
    ASSERT_EQ(page->GetAttribute(vmQdGraph::kTriggerBits, ATTR_cvxValue, shown), 1);
    EXPECT_EQ(static_cast<int>(shown), n + 1);
    EXPECT_EQ(page->TriggerBitList(vmQdGraph::kInputLines).size(), static_cast<size_t>(n + 1));
    EXPECT_EQ(page->TriggerBitList(vmQdGraph::kOutputLines).size(), static_cast<size_t>(page->OutputLines()));
}

// Out-of-range entries leave the trigger as it is: the samples after the
// trigger stay within 1 to 511 (the trigger location keeps its channel), and
// a trigger-bit item below 1 picks no bit.
TEST_F(QdGraph, OutOfRangeTriggerEntriesAreKeptInRange) {
    auto* page = OpenGraph();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(Set(page, vmQdGraph::kTriggerChannel1 + 2, TqlVariant(1)), 1);
    for (auto [entered, kept] : {std::pair{600.0, 511L}, {0.0, 1L}, {-5.0, 1L}, {1e12, 511L}, {200.0, 200L}}) {
        SCOPED_TRACE(entered);
        ASSERT_EQ(Set(page, vmQdGraph::kTriggerSamples, TqlVariant(entered)), 1);
        TqlVariant v;
        ASSERT_EQ(page->GetAttribute(vmQdGraph::kTriggerSamples, ATTR_cvxValue, v), 1);
        EXPECT_EQ(static_cast<long>(v), kept);
        EXPECT_EQ(page->GetTriggerChannel(), 2);
        // Graph.TriggerLocation: twice (four times the offset less the channel).
        EXPECT_EQ(static_cast<int16_t>(Graph(8914)), 2 * (4 * (512 - kept) - 2));
    }
    ASSERT_EQ(Set(page, vmQdGraph::kChannel1, TqlVariant(static_cast<long>(vmQdGraph::kInputLines))), 1);
    ASSERT_EQ(Set(page, vmQdGraph::kTriggerChannel1, TqlVariant(1)), 1);
    ASSERT_EQ(Set(page, vmQdGraph::kTriggerBits, TqlVariant(2)), 1);
    ASSERT_EQ(page->TriggerBitMask(), 2);
    for (double item : {0.0, -1.0}) {
        ASSERT_EQ(Set(page, vmQdGraph::kTriggerBits, TqlVariant(item)), 1);
        EXPECT_EQ(page->TriggerBitMask(), 2) << item;
    }
}

// The CSV bit columns of the line kinds: a line carries as many values as
// the header has titles.
TEST_F(QdGraph, CsvBitColumnsMatchTheirTitles) {
    struct Probe : vmQdGraph {
        using vmQdGraph::vmQdGraph;
        std::string Take() { return std::exchange(m_logText, std::string()); }
        void Lines(unsigned short in, unsigned short out) { m_nInputLines = in, m_nOutputLines = out; }
    };
    ASSERT_NE(OpenGraph(), nullptr);
    UAppNodeBase* node = uapp.GetUappRoot()->FindNode(UAppNodeBase::idGraph);
    ASSERT_NE(node, nullptr);
    Probe probe(vmQdGraph::kDialog, node, &pv.view, nullptr);
    auto count = [](const std::string& s) { return std::count(s.begin(), s.end(), ','); };
    for (WORD kind : {WORD(vmQdGraph::kInputLines), WORD(vmQdGraph::kOutputLines), WORD(0)}) {
        SCOPED_TRACE(kind);
        probe._LogFileWriteBitHeader(kind);
        const std::string header = probe.Take();
        probe._LogFileWriteBitValues(kind, static_cast<long>(0xFFFF0000u));
        const std::string values = probe.Take();
        EXPECT_EQ(count(header), count(values));
        EXPECT_EQ(count(header), probe.BitColumns(kind));
        if (kind == vmQdGraph::kInputLines) {
            EXPECT_EQ(header.rfind(",Enable,Bit 0", 0), 0u) << header;
        }
    }
    EXPECT_EQ(probe.BitColumns(vmQdGraph::kOutputLines), probe.OutputLines());
    EXPECT_EQ(probe.BitColumns(vmQdGraph::kInputLines), probe.InputLines() + 1);
    // Drives with 15 or more lines: the sample's 16 bits are all there is.
    const struct Case {
        unsigned short in, out;
        int inColumns, outColumns;
    } cases[] = {{14, 14, 15, 14}, {15, 16, 16, 16}, {16, 17, 16, 16}, {31, 31, 16, 16}};
    for (const Case& c : cases) {
        probe.Lines(c.in, c.out);
        for (auto [kind, columns] : {std::pair{WORD(vmQdGraph::kInputLines), c.inColumns},
                                     std::pair{WORD(vmQdGraph::kOutputLines), c.outColumns}}) {
            SCOPED_TRACE(std::to_string(c.in) + " " + std::to_string(kind));
            probe._LogFileWriteBitHeader(kind);
            const std::string header = probe.Take();
            probe._LogFileWriteBitValues(kind, static_cast<long>(0xFFFF0000u));
            const std::string values = probe.Take();
            EXPECT_EQ(count(header), columns);
            EXPECT_EQ(count(values), columns);
        }
    }
}

}  // namespace
