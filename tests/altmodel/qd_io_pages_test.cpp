// The I/O and index pages of the register-mapped families offscreen, opened
// from the project tree and bound to a real registry: the analog input pages
// by type and revision with their position limits, the analog output pages
// with the default scaling a new source offers and the channel's scaling
// mode, and the index collection's sixteen rows.
#include "QdOpen.h"
#include "QdShot.h"
#include "altmodel/CUAppQd.h"
#include "altmodel/pages/vmQdAnalogInput.h"
#include "altmodel/pages/vmQdAnalogInputWyb.h"
#include "altmodel/pages/vmQdAnalogOutput.h"
#include "altmodel/pages/vmQdAnalogOutputWyb.h"
#include "altmodel/pages/QdPageTimerMap.h"
#include "altmodel/pages/vmQdFaults.h"
#include "altmodel/pages/vmQdIndexGroup.h"
#include "corelib/TqlWinRegistry.h"
#include "viewkit/tagTreeControl.h"
#include "platform/gui/msgbox.h"
#include "tests/projmodel/UAppFixture.h"
#include "tests/registry/RegistryFixture.h"
#include "viewkit/IViewkit.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QScrollBar>

#include <thread>

namespace {

using qdtest::Shot;

constexpr RegistryIdType kOutput = 20508;

class QdIoPages : public ::testing::Test {
protected:
    void TearDown() override { uapp.ShutDown(); }
    // The page of the tree row with the caption, once shown.
    template <typename Page>
    Page* Open(RegTypeEnum type, int rev, const char* caption) {
        reg = MakeRegistry(type, rev);
        // The drive's two analog output channels (the description data count none).
        const RegistryIdType outputs[5] = {kOutput, 0, 0, 0, 0};
        for (short n : {1, 2}) reg->CreateSpecificInstance(outputs, 0xA0FF, n);
        if (uapp.Initialize(reg->GetRegistryInterface(), &pv.tree, &pv.view, module.get()) != 1) return nullptr;
        UAppNodeBase* node = qdtest::FindNode(uapp.GetUappRoot(), qdtest::Captioned(caption));
        return dynamic_cast<Page*>(qdtest::ShowNode(pv, uapp, node));
    }
    bool Enabled(BaseViewManager* page, UINT id) {
        BOOL on = FALSE;
        IViewkit* c = page->GetControl(id);
        return c && SUCCEEDED(c->IsWindowEnabled(&on)) && on;
    }
    bool Shown(BaseViewManager* page, UINT id) {
        BOOL on = FALSE;
        IViewkit* c = page->GetControl(id);
        return c && SUCCEEDED(c->IsWindowVisible(&on)) && on;
    }
    // The pairs of the page's shown windows whose rectangles overlap, by id.
    std::vector<std::string> OverlappingWindows() {
        std::vector<QWidget*> shown;
        QWidget* page = pv.view.GetWindow();
        if (!page) return {"no page"};
        for (QWidget* w : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (w->isVisibleTo(page) && !qobject_cast<QScrollBar*>(w)) shown.push_back(w);
        std::vector<std::string> pairs;
        for (size_t i = 0; i < shown.size(); ++i)
            for (size_t j = i + 1; j < shown.size(); ++j)
                if (shown[i]->geometry().intersects(shown[j]->geometry()))
                    pairs.push_back(shown[i]->property("ctrlId").toString().toStdString() + "/" +
                                    shown[j]->property("ctrlId").toString().toStdString());
        return pairs;
    }
    long Channel(unsigned short n, RegistryIdType parameter) {
        RegistryIdType templ[5] = {kOutput, 41215, parameter, 0, 0}, at[5] = {};
        if (FAILED(reg->GetRegistryInterface()->ConvertInstance(templ, at, n))) return -999999;
        return static_cast<long>(IntOf(*reg, at));
    }
    void SetChannel(unsigned short n, RegistryIdType parameter, long value) {
        RegistryIdType templ[5] = {kOutput, 41215, parameter, 0, 0}, at[5] = {};
        ASSERT_EQ(reg->GetRegistryInterface()->ConvertInstance(templ, at, n), S_OK);
        TqlVariant v(value);
        ASSERT_EQ(reg->GetRegistryInterface()->SetAttribute(at, ATTR_cvxValue, v), S_OK);
    }

    uapptest::ProjectView pv;
    std::shared_ptr<plat::ResModule> module = plat::ResModule::Load("QdRZ");
    std::unique_ptr<CoRegistry> reg;
    CUAppQd uapp;
};

// The plain page shows its template for every type its node serves; the
// page with user ranges shows the base drives' or the indexers' template.
TEST_F(QdIoPages, AnalogInputPagesByTypeAndRevision) {
    struct Case {
        RegTypeEnum type;
        int rev;
        UINT dialog;
        bool userRanges;
    } cases[] = {{REG_VYXI, 28, vmQdAnalogInput::kDialog, false},
                 {REG_VYXIDN, 29, vmQdAnalogInput::kDialog, false},
                 {REG_VYXI, 30, vmQdAnalogInputWyb::kIndexerDialog, true},
                 {REG_VYXB, 28, vmQdAnalogInputWyb::kBaseDialog, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        uapp.ShutDown();
        BaseViewManager* page = c.userRanges ? static_cast<BaseViewManager*>(Open<vmQdAnalogInputWyb>(c.type, c.rev, "Analog Input"))
                                             : Open<vmQdAnalogInput>(c.type, c.rev, "Analog Input");
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->GetuiDialog(), c.dialog);
    }
}

// The position limits follow their enable box; the teach button is a
// Boolean with its tooltip, usable only online; a failed read-back is told
// once and the project keeps its values.
TEST_F(QdIoPages, AnalogInputLimitsAndTheTeachButton) {
    auto* page = Open<vmQdAnalogInputWyb>(REG_VYXB, 28, "Analog Input");
    ASSERT_NE(page, nullptr);
    TqlVariant off(0), on(1);
    ASSERT_EQ(page->SetAttribute(vmQdAnalogInputWyb::kLimitEnable, ATTR_cvxValue, off), 1);
    for (UINT id : {47105u, 47106u, 47107u, 47108u, 47109u, 47110u}) EXPECT_FALSE(Enabled(page, id)) << id;
    ASSERT_EQ(page->SetAttribute(vmQdAnalogInputWyb::kLimitEnable, ATTR_cvxValue, on), 1);
    for (UINT id : {47105u, 47106u, 47107u, 47108u, 47109u, 47110u}) EXPECT_TRUE(Enabled(page, id)) << id;

    TqlVariant v;
    ASSERT_EQ(page->GetAttribute(vmQdAnalogInputWyb::kTeachUpload, ATTR_AtomicDataType, v), 1);
    EXPECT_EQ(static_cast<int>(v), 7);
    ASSERT_EQ(page->GetAttribute(vmQdAnalogInputWyb::kTeachUpload, ATTR_HelpId, v), 1);
    EXPECT_EQ(static_cast<unsigned long>(v), 373849ul);
    EXPECT_FALSE(Enabled(page, vmQdAnalogInputWyb::kTeachUpload));
    EXPECT_EQ(page->ChangeOnlineStatus(1), 1);
    EXPECT_TRUE(Enabled(page, vmQdAnalogInputWyb::kTeachUpload));
    Shot(&pv.frame, "qd_page_analog_input");
    EXPECT_EQ(page->ChangeOnlineStatus(0), 1);
    EXPECT_FALSE(Enabled(page, vmQdAnalogInputWyb::kTeachUpload));

    // Offline every direct read fails: told once, nothing changed.
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    EXPECT_EQ(page->SetAttribute(vmQdAnalogInputWyb::kTeachUpload, ATTR_cvxValue, on), 1);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Communications error, failed to read all the Analog Input data");
}

// A new source offers its default scaling: Yes writes the offset and scale
// of that channel (with the user ranges also the four limits), Cancel keeps
// the old scaling; the source stays written either way.
TEST_F(QdIoPages, AnalogOutputSourceOffersItsDefaultScaling) {
    struct Case {
        RegTypeEnum type;
        int rev;
        int answer;
        long source;
        long offset, scale, maxUser, minUser, maxVolt, minVolt;
    } cases[] = {
        {REG_VYXI, 28, IDYES, 6, 0, 10000, 7, 7, 7, 7},
        {REG_VYXI, 28, IDYES, 9, 0, 0, 7, 7, 7, 7},
        {REG_VYXI, 28, IDCANCEL, 6, 7, 7, 7, 7, 7, 7},
        {REG_VYXB, 28, IDYES, 6, 0, 10000, 100000, -100000, 10000, -10000},
        {REG_VYXB, 28, IDYES, 12, 0, 200000, 2000000, -2000000, 10000, -10000},
        {REG_VYXB, 28, IDNO, 3, 7, 7, 7, 7, 7, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " source " + std::to_string(c.source) + " answer " + std::to_string(c.answer));
        uapp.ShutDown();
        auto* page = Open<vmQdAnalogOutput>(c.type, c.rev, "Analog Outputs");
        ASSERT_NE(page, nullptr);
        for (RegistryIdType p : {8250, 8261, 8630, 8631, 8632, 8633}) ASSERT_NO_FATAL_FAILURE(SetChannel(2, p, 7));
        ASSERT_NO_FATAL_FAILURE(SetChannel(1, 8261, 5));
        plat::ScopedMessageBoxAnswer boxes(c.answer);
        TqlVariant source(c.source);
        ASSERT_EQ(page->SetAttribute(vmQdAnalogOutput::kSource2, ATTR_cvxValue, source), 1);
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(Channel(2, 8375), c.source);
        EXPECT_EQ(Channel(2, 8250), c.offset);
        EXPECT_EQ(Channel(2, 8261), c.scale);
        EXPECT_EQ(Channel(2, 8630), c.maxUser);
        EXPECT_EQ(Channel(2, 8631), c.minUser);
        EXPECT_EQ(Channel(2, 8632), c.maxVolt);
        EXPECT_EQ(Channel(2, 8633), c.minVolt);
        EXPECT_EQ(Channel(1, 8261), 5);  // the other channel keeps its own
        TqlVariant shown;
        ASSERT_EQ(page->GetAttribute(vmQdAnalogOutput::kSource2, ATTR_cvxValue, shown), 1);
        EXPECT_EQ(static_cast<long>(shown), c.source);
    }
}

// Each channel shows either its offset and scale or its limits and teach
// button, by its scaling mode; a drive whose data hold no mode scales both
// channels by offset and scale, and its teach buttons stay off online too.
TEST_F(QdIoPages, AnalogOutputChannelsScaleByOffsetOrByLimits) {
    auto* page = Open<vmQdAnalogOutputWyb>(REG_VYXB, 28, "Analog Outputs");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetuiDialog(), vmQdAnalogOutputWyb::kDialogWyb);
    for (UINT id : {46033u, 46034u, 46038u, 46041u, 46042u, 46046u}) {
        EXPECT_TRUE(Shown(page, id)) << id;
        EXPECT_TRUE(Enabled(page, id)) << id;
    }
    for (UINT id : {46172u, 46173u, 46191u, 46170u, 46175u, 46176u, 46194u, 46171u}) EXPECT_FALSE(Shown(page, id)) << id;
    EXPECT_EQ(page->ChangeOnlineStatus(1), 1);
    EXPECT_FALSE(Enabled(page, vmQdAnalogOutputWyb::kTeach1));
    EXPECT_FALSE(Enabled(page, vmQdAnalogOutputWyb::kTeach2));
    Shot(&pv.frame, "qd_page_analog_outputs");
    TqlVariant v;
    ASSERT_EQ(page->GetAttribute(vmQdAnalogOutputWyb::kTeach2, ATTR_HelpString, v), 1);
    EXPECT_EQ(v.GetText(), "Press to Upload the drive Analog Output setting after teaching");
    ASSERT_EQ(page->GetAttribute(vmQdAnalogOutputWyb::kTeach2, ATTR_cvxValue, v), 1);
    EXPECT_EQ(static_cast<int>(v), 0);
}

// The index collection lists sixteen rows, 0 to 15, whatever the registry
// holds; every bound cell names its editor; leaving and showing the page
// again builds the rows anew with the same variables proxy.
TEST_F(QdIoPages, TheIndexGroupListsSixteenRowsWithTheirEditors) {
    auto* page = Open<vmQdIndexGroup>(REG_VYXI, 30, "Indexes");
    if (!page) {
        UAppNodeBase* node = uapp.GetUappRoot()->FindNode(UAppNodeBase::idIndexes);
        ASSERT_NE(node, nullptr);
        page = dynamic_cast<vmQdIndexGroup*>(qdtest::ShowNode(pv, uapp, node));
    }
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetuiDialog(), vmQdIndexGroup::kDialog);
    std::vector<std::string> numbers;
    std::vector<int> bound;
    for (qd::TreeRow* row = page->GetRows(); row; row = static_cast<qd::TreeRow*>(row->GetNext())) {
        numbers.push_back(row->GetAt(0).GetValue());
        bound.push_back(0);
        for (int c = 1; c <= 8; ++c) {
            const tagTreeControl* record =
                tagTreeControl::Find(static_cast<DWORD>(row->GetAt(c).GetAttribute(qd::kCellBindingKey)));
            if (!record) continue;
            ++bound.back();
            EXPECT_EQ(record->nRequestedKind, c == 1 ? qd::kDropDownList : qd::kEditBox) << c;
            EXPECT_EQ(record->bReadOnly, 0);
        }
    }
    std::vector<std::string> expected;
    for (int n = 0; n < 16; ++n) expected.push_back(std::to_string(n));
    EXPECT_EQ(numbers, expected);
    // The drive's sixteen indexes, which the registry of an indexer holds
    // from the start, are bound: each of the eight items.
    EXPECT_EQ(bound, std::vector<int>(16, 8));
    Shot(&pv.frame, "qd_page_index_group");

    IKor3Variables* proxy = page->GetVariables();
    ASSERT_NE(proxy, nullptr);
    ASSERT_NE(qdtest::ShowNode(pv, uapp, uapp.GetUappRoot()->FindNode(UAppNodeBase::idStatus)), nullptr);
    EXPECT_EQ(page->GetRows(), nullptr);
    ASSERT_EQ(qdtest::ShowNode(pv, uapp, uapp.GetUappRoot()->FindNode(UAppNodeBase::idIndexes)), page);
    EXPECT_NE(page->GetRows(), nullptr);
    EXPECT_EQ(page->GetVariables(), proxy);
}

// A new log entry noticed (from the registry's thread) suspends polling
// once however often it is told; the page timer rebuilds the log, clears
// the mark and only then gives polling back; leaving the page with a
// rebuild pending gives it back too.
TEST_F(QdIoPages, TheFaultLogIsRebuiltOnceWithPollingGivenBack) {
    auto* page = Open<vmQdFaults>(REG_VYXB, 28, "Faults");
    ASSERT_NE(page, nullptr);
    EXPECT_NE(page->GetTimerId(), 0);
    const int before = reg->GetSuspendCount();
    std::thread notices([page] {
        for (int i = 0; i < 50; ++i) page->_OnFaultLogChanged();
    });
    notices.join();
    EXPECT_TRUE(page->IsRebuildPending());
    EXPECT_EQ(reg->GetSuspendCount(), before + 1);
    page->_OnTimer();
    EXPECT_FALSE(page->IsRebuildPending());
    EXPECT_EQ(reg->GetSuspendCount(), before);
    // The next notice after the rebuild counts again.
    page->_OnFaultLogChanged();
    EXPECT_TRUE(page->IsRebuildPending());
    EXPECT_EQ(reg->GetSuspendCount(), before + 1);
    // Leaving the page gives the suspension back and stops the timer.
    const WORD timer = page->GetTimerId();
    ASSERT_NE(qdtest::ShowNode(pv, uapp, uapp.GetUappRoot()->FindNode(UAppNodeBase::idStatus)), nullptr);
    EXPECT_FALSE(page->IsRebuildPending());
    EXPECT_EQ(reg->GetSuspendCount(), before);
    EXPECT_EQ(QdPageTimerMap::PageOf(timer), nullptr);
    EXPECT_EQ(vmQdFaults::FaultHelpId(1), 342272);
    EXPECT_EQ(vmQdFaults::FaultHelpId(24), 342331);
    EXPECT_EQ(vmQdFaults::FaultHelpId(25), -1);
}

// The buttons' writes that the drive does not take are told; the clear
// buttons come back for another try; the clear-log button is there at the
// system level only (never above the user's maximum); offline the tabs, live
// counters and the buttons that write to the drive are off.
TEST_F(QdIoPages, TheFaultButtonsTellAFailedWrite) {
    TqlWinRegistry levels;
    const EnumUserLevel kept = levels.GetUserLevel("ProgLevel");
    const EnumUserLevel keptMax = levels.GetUserLevel("MaxLevel");
    levels.SetUserLevel("MaxLevel", USER_LEVEL_SYSTEM);
    levels.SetUserLevel("ProgLevel", USER_LEVEL_SYSTEM);
    auto* page = Open<vmQdFaults>(REG_VYXB, 28, "Faults");
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(Shown(page, vmQdFaults::kClearLog));
    for (UINT id : {vmQdFaults::kResetFaults, vmQdFaults::kClearCounts, vmQdFaults::kClearLog, 47141u})
        EXPECT_FALSE(Enabled(page, id)) << id;
    Shot(&pv.frame, "qd_page_faults");
    // The fault lists end above the buttons, however tall the view is.
    EXPECT_EQ(OverlappingWindows(), std::vector<std::string>{});
    pv.frame.resize(pv.frame.width(), 840);
    pv.view.SetWindowPos(270, 0, 720, 840);
    QCoreApplication::processEvents();
    EXPECT_EQ(OverlappingWindows(), std::vector<std::string>{});
    // Online with no drive that answers: every write fails.
    uapp.SimulateOnline(1);
    page->ChangeOnlineStatus(1);
    for (UINT id : {vmQdFaults::kResetFaults, vmQdFaults::kClearCounts, vmQdFaults::kClearLog})
        EXPECT_TRUE(Enabled(page, id)) << id;
    TqlVariant press(1);
    for (UINT id : {vmQdFaults::kResetFaults, vmQdFaults::kClearCounts, vmQdFaults::kClearLog}) {
        SCOPED_TRACE(id);
        plat::ScopedMessageBoxAnswer boxes(IDOK);
        ASSERT_EQ(page->SetAttribute(id, ATTR_cvxValue, press), 1);
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].text.rfind("Communications error, failed to ", 0), 0u) << boxes.Shown()[0].text;
        EXPECT_TRUE(Enabled(page, id));
    }
    uapp.SimulateOnline(0);
    page->ChangeOnlineStatus(0);
    for (UINT id : {vmQdFaults::kResetFaults, vmQdFaults::kClearCounts, vmQdFaults::kClearLog})
        EXPECT_FALSE(Enabled(page, id)) << id;
    EXPECT_TRUE(Shown(page, vmQdFaults::kClearLog));
    TqlVariant v;
    ASSERT_EQ(page->GetAttribute(vmQdFaults::kResetFaults, ATTR_HelpString, v), 1);
    EXPECT_EQ(v.GetText(), "Reset current faults");
    levels.SetUserLevel("ProgLevel", USER_LEVEL_EASY);
    page->ChangeOnlineStatus(0);
    EXPECT_FALSE(Shown(page, vmQdFaults::kClearLog));
    // A stored system level above the maximum is not the user's level.
    levels.SetUserLevel("ProgLevel", USER_LEVEL_SYSTEM);
    levels.SetUserLevel("MaxLevel", USER_LEVEL_TOO_MUCH);
    page->ChangeOnlineStatus(0);
    EXPECT_FALSE(Shown(page, vmQdFaults::kClearLog));
    levels.SetUserLevel("MaxLevel", keptMax);
    levels.SetUserLevel("ProgLevel", kept);
}

}  // namespace
