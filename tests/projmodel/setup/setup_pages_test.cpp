// The setup branch over the real parameter registry of a device, in a
// project view: the children the branch gets by registry type, revision and
// probe, and the rules of its pages as the user meets them (renaming the
// axis, greying out what may not change online, the recovery values that
// follow their enable, the ramp radio buttons, the decimal-place lists, the
// rules applied on the edit that triggers them, never by viewing).
#include "../RegistryProject.h"
#include "appframe/PrintJob.h"
#include "appframe/Text.h"
#include "corelib/IRegistry.h"
#include "platform/gui/dialogbuilder.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CUAppKor3.h"
#include "projmodel/ZentarNvm.h"
#include "projmodel/setup/DualLoopPage.h"
#include "projmodel/setup/KorMotorPage.h"
#include "projmodel/setup/LimitPages.h"
#include "projmodel/setup/MasterUnitsPage.h"
#include "projmodel/setup/NvmPage.h"
#include "projmodel/setup/RecoveryShuntAdvance.h"
#include "projmodel/setup/TuningPage.h"
#include "projmodel/setup/UApp3Setup.h"
#include "projmodel/setup/UserUnitsPage.h"
#include "registry/CoRegistry.h"
#include "tests/projmodel/PageReadable.h"
#include "tests/registry/RegistryFixture.h"
#include "trace/MessageBoxes.h"
#include "viewkit/IViewkit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QDir>
#include <QImage>
#include <QMimeData>

#include <gtest/gtest.h>

namespace {

using namespace uapptest;

class SetupPages : public RegistryProject {
protected:
    void Open(RegTypeEnum type, int rev) {
        ASSERT_NO_FATAL_FAILURE(OpenProject(type, rev));
        setupNode = dynamic_cast<UApp3Setup*>(uapp.GetUappRoot()->FindNode(UAppNodeBase::idSetup));
        ASSERT_NE(setupNode, nullptr);
    }
    std::vector<UAppNodeBase::enumTypeID> Children() {
        std::vector<UAppNodeBase::enumTypeID> ids;
        for (TqlNode<>* n = setupNode->GetChild() ? setupNode->GetChild()->FindHead() : nullptr; n; n = n->GetNext())
            if (auto* node = dynamic_cast<UAppNodeBase*>(n)) ids.push_back(node->GetNodeID());
        return ids;
    }
    template <class Node>
    Node* Child() {
        for (TqlNode<>* n = setupNode->GetChild() ? setupNode->GetChild()->FindHead() : nullptr; n; n = n->GetNext())
            if (auto* node = dynamic_cast<Node*>(n)) return node;
        return nullptr;
    }
    // A switch: 1 on (a true value may read as -1), 0 off.
    long On(const char* name) {
        const long v = Value(name);
        return v == -12345 ? v : v != 0 ? 1 : 0;
    }
    std::string Text(const char* name) {
        TqlVariant v;
        std::string text = SUCCEEDED(ir->GetAttribute(name, ATTR_cvxValue, v)) ? v.GetText() : std::string("?");
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text;
    }

    UApp3Setup* setupNode = nullptr;
};

using ID = UAppNodeBase::enumTypeID;

TEST_F(SetupPages, ModuleFamilyChildrenInOrder) {
    Open(REG_KOR3, 28);
    const std::vector<ID> expected = {UAppNodeBase::idKorMotor, UAppNodeBase::idUserUnits, UAppNodeBase::idDualLoop,
                                      UAppNodeBase::idMasterUnits, UAppNodeBase::idVirtualMaster,
                                      UAppNodeBase::idPosition, UAppNodeBase::idVelocity,
                                      UAppNodeBase::idAcceleration, UAppNodeBase::idCurrent,
                                      UAppNodeBase::idRecovery, UAppNodeBase::idTuning, UAppNodeBase::idFaults,
                                      UAppNodeBase::idAdvance, UAppNodeBase::idNvm};
    std::vector<ID> children = Children();
    // The dual loop and recovery follow the registry's objects.
    const RegistryIdType dualLoop[5] = {20670, 9277, 0, 0, 0};
    const RegistryIdType recovery[5] = {20662, 0, 0, 0, 0};
    std::vector<ID> wanted;
    for (ID id : expected) {
        if (id == UAppNodeBase::idDualLoop && uapp.DoesAddressExist(dualLoop) != 1) continue;
        if (id == UAppNodeBase::idRecovery && uapp.DoesAddressExist(recovery) != 1) continue;
        if (id == UAppNodeBase::idMasterUnits && !UAppNodeFactory::IsRegistered("UApp3MasterUnits")) continue;
        if (id == UAppNodeBase::idVirtualMaster && !UAppNodeFactory::IsRegistered("UApp3VirtualMaster")) continue;
        // The advanced page shows only with the advanced views.
        if (id == UAppNodeBase::idAdvance && !uapp.GetUappRoot()->FindNode(UAppNodeBase::idAdvance)) continue;
        wanted.push_back(id);
    }
    EXPECT_EQ(children, wanted);
    // One fault page, under the setup branch.
    EXPECT_EQ(std::count(children.begin(), children.end(), UAppNodeBase::idFaults), 1);
    EXPECT_NE(Child<UApp3Torque>(), nullptr);
    EXPECT_EQ(Child<UApp3Current>(), nullptr);
    EXPECT_EQ(Child<UApp3Shunt>(), nullptr);
}

// The children that hang on a revision, each side of its threshold.
TEST_F(SetupPages, ChildrenAtTheirRevisionThresholds) {
    struct Case {
        RegTypeEnum type;
        int rev;
        ID child;
        bool present;
    } cases[] = {
        {REG_KOR3, 24, UAppNodeBase::idKorMotor, false},
        {REG_KOR3, 25, UAppNodeBase::idKorMotor, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rev));
        Open(c.type, c.rev);
        const std::vector<ID> children = Children();
        EXPECT_EQ(std::count(children.begin(), children.end(), c.child), c.present ? 1 : 0);
        uapp.ShutDown();
        reg.reset();
    }
}

TEST_F(SetupPages, OptionModuleChildrenUseCurrentAndErrors) {
    Open(REG_XOL4, 30);
    const std::vector<ID> children = Children();
    ASSERT_FALSE(children.empty());
    EXPECT_EQ(children.front(), UAppNodeBase::idUserUnits);
    EXPECT_EQ(children.back(), UAppNodeBase::idNvm);
    EXPECT_EQ(std::count(children.begin(), children.end(), UAppNodeBase::idErrors), 1);
    EXPECT_EQ(Child<UApp3Torque>(), nullptr);
    EXPECT_NE(Child<UApp3Current>(), nullptr);
    EXPECT_EQ(Child<UApp3KorMotor>(), nullptr);
    EXPECT_EQ(Child<UApp3Advance>(), nullptr);
}

TEST_F(SetupPages, VyxPGetsTheShuntPage) {
    Open(REG_VYXP, 30);
    auto* shunt = Child<UApp3Shunt>();
    ASSERT_NE(shunt, nullptr);
    EXPECT_NE(shunt->GetViewManager(), nullptr);
}

// The setup page's drive-type list offers the drives of the project's
// family by name and shows the project's own value: a value no entry names
// (a new project's 0) shows as its number, never as another drive. A choice
// in the list is kept and leaves the family's drives alone in the list.
TEST_F(SetupPages, TheDriveTypeListOffersTheFamilysDrives) {
    const std::vector<std::string> kVyxP = {"Vyx202P", "Vyx204P", "Vyx206P", "Vyx209P", "Vyx216P"};
    const std::vector<std::string> kModule = {"Nyr204", "Nyr208", "Nyr214", "Ovd404",
                                              "Ovd407", "Ovd410", "Ovd420", "Ovd434"};
    const struct {
        RegTypeEnum type;
        int rev;
        long driveType;
        const std::vector<std::string>& offered;
        const char* shown;   // the list's text for the project's value
        const char* chosen;  // chosen from the list
        long chosenValue;
    } cases[] = {
        {REG_VYXP, 30, 1, kVyxP, "Vyx202P", "Vyx209P", 4},
        {REG_KOR3, 32, 2, kModule, "Nyr208", "Ovd410", 13},
        {REG_KOR3, 32, 0, kModule, "0", "Nyr204", 1},
        {REG_KOR3, 32, 7, kModule, "7", "Ovd434", 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.driveType));
        Open(c.type, c.rev);
        Set("MotorAxis.DriveType", c.driveType);
        ASSERT_TRUE(Show(setupNode));
        auto* list = qobject_cast<QComboBox*>(plat::FindControl(pv.view.GetWindow(), 40157));
        ASSERT_NE(list, nullptr);
        auto items = [&] {
            std::vector<std::string> out;
            for (int i = 0; i < list->count(); ++i) out.push_back(list->itemText(i).toStdString());
            return out;
        };
        std::vector<std::string> expected = c.offered;
        if (std::find(expected.begin(), expected.end(), c.shown) == expected.end()) expected.push_back(c.shown);
        EXPECT_EQ(items(), expected);
        EXPECT_EQ(list->currentText().toStdString(), c.shown);
        reg->ClearProjectChanged();
        const int at = list->findText(c.chosen);
        list->setCurrentIndex(at);
        emit list->activated(at);  // as a user's choice in the list
        QApplication::processEvents();
        EXPECT_EQ(Value("MotorAxis.DriveType"), c.chosenValue);
        EXPECT_TRUE(reg->IsProjectChanged());
        EXPECT_EQ(items(), c.offered);
        EXPECT_EQ(list->currentText().toStdString(), c.chosen);
        uapp.ShutDown();
        reg.reset();
    }
}

TEST_F(SetupPages, SetupPageRenamesTheAxisAndGreysOutOnline) {
    Open(REG_KOR3, 28);
    ASSERT_TRUE(Show(setupNode));
    auto* page = dynamic_cast<vmSetup*>(setupNode->GetViewManager());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetuiDialog(), 4112u);
    TqlVariant name("Spindle");
    ASSERT_EQ(page->SetAttribute(40271, ATTR_cvxValue, name), 1);
    EXPECT_EQ(uapp.GetUappRoot()->GetCaption().find("Spindle") != std::string::npos, true);
    EXPECT_TRUE(Enabled(page, 41716));
    page->ChangeOnlineStatus(1);
    for (UINT id : {40157u, 40372u, 40476u, 41716u}) EXPECT_FALSE(Enabled(page, id)) << id;
    page->ChangeOnlineStatus(0);
    for (UINT id : {40157u, 40372u, 40476u, 41716u}) EXPECT_TRUE(Enabled(page, id)) << id;
    // The direction radio buttons write the parameter.
    TqlVariant any(1L);
    page->SetAttribute(vmSetup::kDirectionMinus, ATTR_cvxValue, any);
    EXPECT_EQ(Value("MotorAxis.PositiveDirection"), 0);
    page->SetAttribute(vmSetup::kDirectionPlus, ATTR_cvxValue, any);
    EXPECT_EQ(Value("MotorAxis.PositiveDirection"), 1);
}

TEST_F(SetupPages, RecoveryValuesFollowTheirEnable) {
    Open(REG_KOR3, 28);
    auto* node = Child<UApp3Recovery>();
    ASSERT_NE(node, nullptr) << "the project has distance recovery";
    Set("DistanceRecovery.DistanceRecoveryEnable", 0);
    ASSERT_TRUE(Show(node));
    auto* page = node->GetViewManager();
    EXPECT_FALSE(Visible(page, 40776));
    TqlVariant on(1L);
    ASSERT_EQ(page->SetAttribute(vmRecovery::kEnable, ATTR_cvxValue, on), 1);
    for (UINT id : {40776u, 40768u, 40771u}) {
        EXPECT_TRUE(Visible(page, id)) << id;
        EXPECT_TRUE(Enabled(page, id)) << id;
    }
}

TEST_F(SetupPages, AccelerationRampRadioButtons) {
    Open(REG_KOR3, 28);
    auto* node = Child<UApp3Acceleration>();
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(Show(node));
    auto* page = node->GetViewManager();
    const RegistryIdType autoCalc[5] = {20486, 9000, 0, 0, 0};
    ASSERT_EQ(uapp.DoesAddressExist(autoCalc), 1) << "the project has automatic ramps";
    Set("MotorAxis.AutoCalcRampsEnable", 0);
    TqlVariant v;
    page->GetAttribute(44637, ATTR_cvxValue, v);
    EXPECT_EQ(static_cast<long>(v), 1);
    page->GetAttribute(44638, ATTR_cvxValue, v);
    EXPECT_EQ(static_cast<long>(v), 0);
    TqlVariant any(0L);
    page->SetAttribute(44638, ATTR_cvxValue, any);
    EXPECT_EQ(On("MotorAxis.AutoCalcRampsEnable"), 1);
}

// Rotary rollover turns the option module's absolute position mode off on
// the edit that switches it on (revision 29 on); showing the page with
// rollover already on changes nothing.
TEST_F(SetupPages, RolloverClearsAbsolutePositionModeOnlyWhenEdited) {
    Open(REG_XOL4, 30);
    const RegistryIdType mode[5] = {20486, 9177, 0, 0, 0};
    ASSERT_EQ(uapp.DoesAddressExist(mode), 1) << "the project has an absolute position mode";
    Set("MotorAxis.RotaryRolloverEnable", 1);
    Set("MotorAxis.AbsPosnMode", 1);
    auto* node = Child<UApp3Position>();
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(Show(node));
    EXPECT_EQ(On("MotorAxis.AbsPosnMode"), 1) << "viewing changes nothing";
    auto* page = node->GetViewManager();
    TqlVariant off(0L), on(1L);
    page->SetAttribute(40378, ATTR_cvxValue, off);
    EXPECT_EQ(On("MotorAxis.AbsPosnMode"), 1);
    page->SetAttribute(40378, ATTR_cvxValue, on);
    EXPECT_EQ(On("MotorAxis.AbsPosnMode"), 0);
}

TEST_F(SetupPages, UserUnitsDecimalListsAndTheAssistant) {
    Open(REG_KOR3, 28);
    auto* node = Child<UApp3UserUnits>();
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(Show(node));
    auto* page = node->GetViewManager();
    TqlVariant lo, hi;
    ASSERT_EQ(ir->GetAttribute("DistUnits.Decimal", ATTR_Min, lo), S_OK);
    ASSERT_EQ(ir->GetAttribute("DistUnits.Decimal", ATTR_Max, hi), S_OK);
    // A list control offers one item per number of decimal places in the
    // parameter's range; the family's layout shows them as an edit bound
    // to the parameter.
    QWidget* control = plat::FindControl(pv.view.GetWindow(), vmUserUnits::kDistanceDecimal);
    ASSERT_NE(control, nullptr);
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        EXPECT_EQ(combo->count(), static_cast<long>(hi) - static_cast<long>(lo) + 1);
        EXPECT_EQ(combo->itemText(combo->count() - 1).toStdString(), vmUserUnits::DecimalText(static_cast<int>(hi)));
    }
    Set("DistUnits.Decimal", static_cast<long>(hi));
    TqlVariant shown;
    page->GetAttribute(vmUserUnits::kDistanceDecimal, ATTR_cvxValue, shown);
    EXPECT_EQ(static_cast<long>(shown), static_cast<long>(hi));
    Set("DistUnits.AutoDecimalEnable", 1);
    page->_UpdateControls();
    EXPECT_FALSE(Enabled(page, vmUserUnits::kDistanceDecimal));
    // Online the page can be left without questions.
    plat::ScopedMessageBoxAnswer boxes(IDYES);
    uapp.ChangeOnlineStatus(1);
    EXPECT_EQ(page->_CleanUpNode(), 1);
    EXPECT_TRUE(boxes.Shown().empty());
    uapp.ChangeOnlineStatus(0);
}

// The User Units page's positive-direction buttons, clicked as a user
// clicks them: each names its direction, writes it and is the one checked;
// the revolution names the direction.
TEST_F(SetupPages, UserUnitsPositiveDirectionButtonsWriteTheDirectionTheyName) {
    Open(REG_KOR3, 28);
    auto* node = Child<UApp3UserUnits>();
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(Show(node));
    QWidget* root = pv.view.GetWindow();
    auto button = [&](UINT id) { return qobject_cast<QAbstractButton*>(plat::FindControl(root, id)); };
    QAbstractButton* ccw = button(vmUserUnits::kDirectionPlus);
    QAbstractButton* cw = button(vmUserUnits::kDirectionMinus);
    ASSERT_TRUE(ccw && cw);
    EXPECT_EQ(ccw->text().toStdString(), "Positive Direction = CCW");
    EXPECT_EQ(cw->text().toStdString(), "Positive Direction = CW");
    EXPECT_EQ(Value("MotorAxis.PositiveDirection"), 0);  // a new project's
    EXPECT_TRUE(cw->isChecked());
    const struct {
        QAbstractButton* clicked;
        long direction;
        const char* named;
    } clicks[] = {{ccw, 1, "CCW"}, {cw, 0, "CW"}, {ccw, 1, "CCW"}};
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.named);
        QTest::mouseClick(c.clicked, Qt::LeftButton, {}, QPoint(6, c.clicked->height() / 2));
        vkt::Pump();
        EXPECT_EQ(Value("MotorAxis.PositiveDirection"), c.direction);
        EXPECT_TRUE(c.clicked->isChecked());
        EXPECT_FALSE((c.clicked == ccw ? cw : ccw)->isChecked());
        TqlVariant reference;
        ASSERT_EQ(ir->GetAttribute("DistUnits.cvxReference", ATTR_cvxValue, reference), S_OK);
        EXPECT_EQ(reference.GetText().rfind(std::string("1 Rev ") + c.named + " = ", 0), 0u) << reference.GetText();
    }
}

// The project's units assistant works the decimal places and the motor
// speed the user units can express out again whenever the user units
// change: the option module picks the distance's decimal places itself
// when its automatic decimals are on, and every kind warns while the user
// units limit the motor's speed.
class UnitsAssistant : public SetupPages {
protected:
    long Warning() {
        TqlVariant v;
        return SUCCEEDED(ir->GetAttribute("MotorAxis.cvxMaxMotorSpeedUserLimited", static_cast<AttributeIdEnum>(12349), v))
                   ? static_cast<long>(v)
                   : -1;
    }
    // The speed warning comes and goes with the user units.
    void SpeedWarningFollows(const char* encoderCounts) {
        Set("DistUnits.AutoDecimalEnable", 0);
        Set("VelocityUnits.AutoDecimalEnable", 0);
        Set("VelocityUnits.Decimal", 0);
        Set("VelocityUnits.ScalingEnable", 0);
        Set("MotorAxis.cvxMaxMotorSpeed", 10000000);
        Set(encoderCounts, 4000);
        Set("DistUnits.Decimal", 0);
        Set("DistUnits.CharacteristicLength", 1);
        // 100 user units per revolution: the motor's top speed cannot be expressed.
        Set("DistUnits.CharacteristicDistance", 100);
        EXPECT_TRUE(vkt::PumpUntil([&] { return Warning() == 2; })) << Warning();
        TqlVariant text;
        ASSERT_EQ(ir->GetAttribute("MotorAxis.cvxMaxMotorSpeedUserLimited", static_cast<AttributeIdEnum>(12350), text),
                  S_OK);
        EXPECT_EQ(text.GetText(), "MaxMotorSpeed is limited by the user units selected");
        // Far more user units per revolution: the motor's own top speed is the limit.
        Set("DistUnits.CharacteristicDistance", 1000000);
        EXPECT_TRUE(vkt::PumpUntil([&] { return Warning() == 0; })) << Warning();
        Set("DistUnits.CharacteristicDistance", 100);
        EXPECT_TRUE(vkt::PumpUntil([&] { return Warning() == 2; })) << Warning();
    }
};

// Every kind the module-family project holds: the speed warning follows
// the user units; the option module also picks the decimal places of its
// distance, velocity and master distance while their automatic decimals
// are on, and the other kinds leave them to the user.
struct UnitsKind {
    const char* name;
    RegTypeEnum type;
    int rev;
    const char* encoderCounts;  // where the assistant finds the motor encoder's counts
    bool automaticDecimals;
};

class UnitsAssistantOf : public UnitsAssistant, public testing::WithParamInterface<UnitsKind> {};

TEST_P(UnitsAssistantOf, DecimalPlacesAndSpeedWarningFollowTheUnits) {
    const UnitsKind& kind = GetParam();
    ASSERT_NO_FATAL_FAILURE(Open(kind.type, kind.rev));
    ASSERT_NO_FATAL_FAILURE(SpeedWarningFollows(kind.encoderCounts));
    if (!kind.automaticDecimals) {
        EXPECT_EQ(Value("DistUnits.Decimal"), 0) << "the decimal places are the user's";
        EXPECT_EQ(Value("VelocityUnits.Decimal"), 0) << "the decimal places are the user's";
        return;
    }
    // Automatic decimals: 100 units per revolution of 4000 counts are
    // 0.025 units per count, shown at two decimal places: 100.00.
    Set("DistUnits.AutoDecimalEnable", 1);
    EXPECT_TRUE(vkt::PumpUntil([&] { return Value("DistUnits.Decimal") == 2; })) << Value("DistUnits.Decimal");
    EXPECT_EQ(Value("DistUnits.CharacteristicDistance"), 10000);
    // 36000.00 units per revolution: 9 units per count need no decimals.
    Set("DistUnits.CharacteristicDistance", 3600000);
    EXPECT_TRUE(vkt::PumpUntil([&] { return Value("DistUnits.Decimal") == 0; })) << Value("DistUnits.Decimal");
    EXPECT_EQ(Value("DistUnits.CharacteristicDistance"), 36000);
    // 1 unit per revolution: 0.00025 units per count, at four places.
    Set("DistUnits.CharacteristicDistance", 1);
    EXPECT_TRUE(vkt::PumpUntil([&] { return Value("DistUnits.Decimal") == 4; })) << Value("DistUnits.Decimal");
    EXPECT_EQ(Value("DistUnits.CharacteristicDistance"), 10000);

    // The velocity: 1.0000 unit per revolution of 4000 counts is a
    // count each 0.00025 units; per second one decimal place shows it,
    // per minute three.
    Set("VelocityUnits.TimeScale", 1);
    Set("VelocityUnits.AutoDecimalEnable", 1);
    EXPECT_TRUE(vkt::PumpUntil([&] { return Value("VelocityUnits.Decimal") == 1; })) << Value("VelocityUnits.Decimal");
    Set("VelocityUnits.TimeScale", 2);
    EXPECT_TRUE(vkt::PumpUntil([&] { return Value("VelocityUnits.Decimal") == 3; })) << Value("VelocityUnits.Decimal");
    Set("VelocityUnits.AutoDecimalEnable", 0);
    Set("VelocityUnits.TimeScale", 1);
    EXPECT_EQ(Value("VelocityUnits.Decimal"), 3) << "switched off, the decimal places stay the user's";

    // The master distance: 100 units per master revolution of 4000
    // counts, at two decimal places once its automatic decimals are on.
    Set("MasterDistUnits.AutoDecimalEnable", 0);
    Set("MasterAxis.cvxMasterEncoderCounts", 4000);
    Set("MasterDistUnits.MasterRevs", 1);
    Set("MasterDistUnits.Decimal", 0);
    Set("MasterDistUnits.CharacteristicDistance", 100);
    EXPECT_EQ(Value("MasterDistUnits.Decimal"), 0);
    Set("MasterDistUnits.AutoDecimalEnable", 1);
    EXPECT_TRUE(vkt::PumpUntil([&] { return Value("MasterDistUnits.Decimal") == 2; }))
        << Value("MasterDistUnits.Decimal");
    EXPECT_EQ(Value("MasterDistUnits.CharacteristicDistance"), 10000);
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnitsAssistantOf,
                         testing::Values(UnitsKind{"Kor3", REG_KOR3, 28, "DriveOutputEncoder.Scaling", false},
                                         UnitsKind{"Kor4", REG_KOR4, 30, "DriveOutputEncoder.Scaling", false},
                                         UnitsKind{"VyxP", REG_VYXP, 30, "DriveOutputEncoder.Scaling", false},
                                         UnitsKind{"OptionModule", REG_XOL4, 30, "MotorAxis.cvxMotorEncoderCounts", true}),
                         [](const testing::TestParamInfo<UnitsKind>& info) { return std::string(info.param.name); });

// The default current-loop gain is written when the user switches gains by
// hand on, and only when it differs; showing the page writes nothing.
TEST_F(SetupPages, TuningDefaultGainOnTheEditOnly) {
    Open(REG_XOL4, 36);
    auto* node = Child<UApp3Tuning>();
    ASSERT_NE(node, nullptr);
    const RegistryIdType gain[5] = {20549, 9038, 0, 0, 0};
    ASSERT_EQ(uapp.DoesAddressExist(gain), 1) << "the project has drive gains";
    Set("RkDrive.UserGainsEnable", 0);
    Set("RkDrive.CurrentLoopIntegralGain", 123);
    node->ClearModified();
    ASSERT_TRUE(Show(node));
    EXPECT_EQ(Value("RkDrive.CurrentLoopIntegralGain"), 123) << "viewing changes nothing";
    EXPECT_FALSE(node->IsModified());
    auto* page = node->GetViewManager();
    TqlVariant on(1L);
    page->SetAttribute(vmTuning::kGainsByHand, ATTR_cvxValue, on);
    EXPECT_EQ(On("RkDrive.UserGainsEnable"), 1);
    EXPECT_EQ(On("MotorAxis.ModuleGainsEnable"), 0);
    EXPECT_NE(Value("RkDrive.CurrentLoopIntegralGain"), 123);
    EXPECT_TRUE(node->IsModified());
    // Pressed again: user gains stay on, no second default.
    Set("RkDrive.CurrentLoopIntegralGain", 777);
    page->SetAttribute(vmTuning::kGainsByHand, ATTR_cvxValue, on);
    EXPECT_EQ(Value("RkDrive.CurrentLoopIntegralGain"), 777);
    EXPECT_EQ(On("RkDrive.UserGainsEnable"), 1);
}

// The tuning page shows the load, response and filter settings it prints,
// each labelled, and a value typed into one reaches the project.
TEST_F(SetupPages, TuningPageShowsAndTakesTheSettingsItReports) {
    struct Field {
        UINT id;
        const char* name;
    };
    struct Case {
        RegTypeEnum type;
        int rev;
        UINT dialog;
        std::vector<Field> fields;
        std::vector<UINT> switches;
    } cases[] = {
        {REG_KOR3, 28, 4090,
         {{40079, "MotorAxis.Inertia"}, {40082, "MotorAxis.Friction"}, {40085, "MotorAxis.Response"},
          {40246, "MotorAxis.LowPassFilterFrequency"}},
         {40180, 40244}},
        {REG_XOL4, 30, 4151,
         {{40079, "MotorAxis.Inertia"}, {40124, "MotorAxis.FeedbackFilter"}},
         {40120, 40180, 40249}},
        {REG_XOL4, 36, 4317,
         {{40079, "MotorAxis.Inertia"}, {40124, "MotorAxis.FeedbackFilter"}},
         {40120, 40180, 40249}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " revision " + std::to_string(c.rev));
        Open(c.type, c.rev);
        auto* node = Child<UApp3Tuning>();
        ASSERT_NE(node, nullptr);
        ASSERT_TRUE(Show(node));
        auto* page = node->GetViewManager();
        EXPECT_EQ(page->GetuiDialog(), c.dialog);
        for (UINT id : c.switches) {
            EXPECT_TRUE(Visible(page, id)) << id;
            auto* box = qobject_cast<QAbstractButton*>(plat::FindControl(pv.view.GetWindow(), static_cast<int>(id)));
            ASSERT_NE(box, nullptr) << id;
            EXPECT_FALSE(box->text().isEmpty()) << id;
        }
        for (const Field& f : c.fields) {
            SCOPED_TRACE(f.name);
            auto* edit = qobject_cast<QLineEdit*>(plat::FindControl(pv.view.GetWindow(), static_cast<int>(f.id)));
            ASSERT_NE(edit, nullptr);
            if (f.id == 40246) Set("MotorAxis.LowPassFilterEnable", 1), page->_UpdateControls();
            EXPECT_TRUE(Visible(page, f.id));
            EXPECT_TRUE(edit->isEnabled());
            // One more than the field shows, typed as the user would.
            const long before = Value(f.name);
            bool number = false;
            const double shown = edit->text().trimmed().toDouble(&number);
            ASSERT_TRUE(number) << edit->text().toStdString();
            reg->ClearProjectChanged();
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, QString::number(shown + 1));
            QTest::keyClick(edit, Qt::Key_Return);
            QApplication::processEvents();
            EXPECT_NE(Value(f.name), before);
            EXPECT_EQ(edit->text().trimmed().toDouble(), shown + 1);
            EXPECT_TRUE(reg->IsProjectChanged());
        }
        uapp.ShutDown();
        reg.reset();
    }
}

TEST_F(SetupPages, KorMotorClearingUseDDFDefinesANewMotor) {
    Open(REG_KOR3, 28);
    auto* node = Child<UApp3KorMotor>();
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(Show(node));
    auto* page = node->GetViewManager();
    TqlVariant off(0L);
    ASSERT_EQ(page->SetAttribute(vmKorMotor::kUseDDF, ATTR_cvxValue, off), 1);
    EXPECT_EQ(Text("UserDefinedMotorData.UserDefinedMotorName"), "New Motor");
    EXPECT_EQ(On("UserDefinedMotorData.CustomMotorFlag"), 1);
    EXPECT_EQ(On("UserDefinedMotorData.VariableGain"), 0);
    EXPECT_TRUE(Enabled(page, 42852));
    // Offline the drive's buttons stay off.
    EXPECT_FALSE(Enabled(page, vmKorMotor::kLoad));
}

// The auto-tune dialog's closing steps name the motor page's check box and
// buttons in brackets; the page bears each of them under that name.
TEST_F(SetupPages, TheMotorPageBearsTheNamesTheAutoTuneStepsGive) {
    Open(REG_KOR3, 28);
    auto* node = Child<UApp3KorMotor>();
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(Show(node));
    const std::string steps = LoadMessageString(14551);
    std::vector<std::string> named;
    for (size_t at = steps.find('['); at != std::string::npos; at = steps.find('[', at + 1))
        named.push_back(steps.substr(at + 1, steps.find(']', at) - at - 1));
    ASSERT_EQ(named.size(), 3u) << steps;
    QStringList shown;
    for (QAbstractButton* b : pv.frame.findChildren<QAbstractButton*>()) shown << b->text().remove(QChar('&'));
    for (const std::string& name : named)
        EXPECT_TRUE(shown.contains(QString::fromStdString(name))) << name << " among " << shown.join(", ").toStdString();
}

// The module family's motor page as the project view shows it, at its
// default width, on a smaller screen and in a narrow view: every caption of
// its buttons (the names the auto-tune steps refer to) shows whole, in the
// font the button has, and no control covers another or goes past the page
// where it does not scroll.
TEST_F(SetupPages, TheMotorPageCanBeReadAtTheDefaultSize) {
    Open(REG_KOR3, 28);
    auto* node = Child<UApp3KorMotor>();
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(Show(node));
    QWidget* shown = pv.view.GetWindow();
    ASSERT_NE(shown, nullptr);
    const int height = shown->height();
    for (int width : {shown->width(), 640, 420}) {
        const std::string name = "setup_motor_readable_" + std::to_string(width);
        SCOPED_TRACE(name);
        shown->resize(width, height);
        vkt::Pump();      // the page laid out for the view it is in
        pv.frame.grab();  // and painted, as a user sees it
        EXPECT_EQ(shown->width(), width);
        for (const std::string& finding : pagetest::Unreadable(shown)) ADD_FAILURE() << finding;
        Shot(name);
    }
}

// The motor's quantities show their units beside their fields, greyed
// with them, the values read back from the drive (Feed B) as the settings,
// and the printout names them after the numbers: currents in A rms,
// resistances in ohms, inductances in mH, the back-EMF constant in
// Vrms/krpm; the shunt resistor in ohms.
struct MotorKind {
    RegTypeEnum type;
    int rev;
    bool shunt;
};

class MotorUnitsOf : public SetupPages, public testing::WithParamInterface<MotorKind> {};

TEST_P(MotorUnitsOf, EachMotorQuantityShowsAndPrintsItsUnit) {
    // The field, its unit, and the printout's title and text of a new
    // project's value (none for a value read back, which is not printed).
    struct Field {
        int value;
        const char* unit;
        const char* title;
        const char* printed;
    };
    const Field motor[] = {
        {42852, "A rms", "Peak Current", "0.00 A rms"},
        {42809, "A rms", "Continuous Current Rating", "0.00 A rms"},
        {42843, "Vrms/krpm", "Motor KE", "0.0 Vrms/krpm"},
        {42846, "Vrms/krpm", "Motor Ke Feed B", nullptr},
        {42861, "ohms", "Phase To Phase Resistance", "0.00 ohms"},
        {42864, "ohms", "Phase To Phase Resistance Feed B", nullptr},
        {42855, "mH", "Phase To Phase Inductance", "0.0 mH"},
        {42858, "mH", "Phase To Phase Inductance Feed B", nullptr},
    };
    const Field shunt[] = {{40402, "ohms", "Shunt Resistance", "0 ohms"}};
    ASSERT_NO_FATAL_FAILURE(Open(GetParam().type, GetParam().rev));
    std::vector<std::pair<UAppNodeBase*, const Field*>> fields;
    auto* motorNode = Child<UApp3KorMotor>();
    ASSERT_NE(motorNode, nullptr);
    for (const Field& f : motor) fields.emplace_back(motorNode, &f);
    if (GetParam().shunt) {
        auto* shuntNode = Child<UApp3Shunt>();
        ASSERT_NE(shuntNode, nullptr);
        for (const Field& f : shunt) fields.emplace_back(shuntNode, &f);
    }
    UAppNodeBase* shown = nullptr;
    std::vector<std::string> printed;
    for (const auto& [node, f] : fields) {
        SCOPED_TRACE(f->title);
        if (node != shown) {
            ASSERT_TRUE(Show(node));
            shown = node;
            printed = Printed(node);
        }
        QWidget* value = plat::FindControl(pv.view.GetWindow(), f->value);
        ASSERT_NE(value, nullptr);
        QLabel* unit = UnitBeside(value);
        ASSERT_NE(unit, nullptr) << "no unit beside the field";
        EXPECT_EQ(unit->text().trimmed().toStdString(), f->unit);
        // It greys with its field (the motor file's data is locked, the
        // values read back are not).
        EXPECT_EQ(unit->isEnabled(), value->isEnabled());
        if (!f->printed) continue;
        const auto title = std::find(printed.begin(), printed.end(), f->title);
        ASSERT_TRUE(title != printed.end() && title + 1 != printed.end()) << "not printed";
        EXPECT_EQ(*(title + 1), f->printed);
    }
    Shot("setup_motor_units_" + std::to_string(GetParam().type));
}

INSTANTIATE_TEST_SUITE_P(Kinds, MotorUnitsOf,
                         testing::Values(MotorKind{REG_KOR3, 28, false}, MotorKind{REG_KOR4EIP, 32, false},
                                         MotorKind{REG_VYXP, 30, true}));

TEST_F(SetupPages, DualLoopSwitchesTheMasterInputAndPrintsItsParameters) {
    Open(REG_KOR4EIP, 32);
    auto* node = Child<UApp3DualLoop>();
    ASSERT_NE(node, nullptr) << "the project has a dual loop";
    ASSERT_NE(node->GetViewManager(), nullptr) << "the dual loop has its page";
    Set("MasterAxis.Source", 1);
    ASSERT_TRUE(Show(node));
    EXPECT_EQ(Value("MasterAxis.Source"), 1) << "viewing changes nothing";
    auto* page = node->GetViewManager();
    TqlVariant on(1L);
    ASSERT_EQ(page->SetAttribute(vmDualLoop::kDisplayControl, ATTR_cvxValue, on), 1);
    EXPECT_EQ(Value("MasterAxis.Source"), 6);
    // The report names the drive input signal the page binds.
    TqlVariant title;
    ASSERT_EQ(ir->GetAttribute("MotorAxis.DriveInputSignal", ATTR_Title, title), S_OK);
    const std::vector<std::string> texts = Printed(node);
    EXPECT_NE(std::find(texts.begin(), texts.end(), title.GetText()), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Dual Loop Ratio:"), texts.end());
}

TEST_F(SetupPages, NvmDeleteAllAsksFirst) {
    Open(REG_KOR3, 28);
    auto* node = Child<UApp3Nvm>();
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(Show(node));
    auto* page = dynamic_cast<vmNvm*>(node->GetViewManager());
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->TreeRoot(), nullptr);
    ZentarNvm* nvm = uapp.GetNvm();
    ASSERT_NE(nvm, nullptr);
    const RegistryIdType address[5] = {20486, 8211, 0, 0, 0};
    ASSERT_EQ(nvm->AddParameter(address), 1);
    const auto chosen = [&] {
        std::vector<ZentarNvm::Address> out;
        for (const ZentarNvm::tagNvm& p : nvm->GetParameters()) out.push_back(p.address);
        return out;
    };
    const ZentarNvm::Address added{20486, 8211, 0, 0, 0};
    const std::vector<ZentarNvm::Address> before = chosen();
    ASSERT_NE(std::find(before.begin(), before.end(), added), before.end());
    TqlVariant any(1L);
    {
        plat::ScopedMessageBoxAnswer boxes(IDNO);
        page->SetAttribute(vmNvm::kDeleteAll, ATTR_cvxValue, any);
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].text, "Are you sure you want to delete all user defined NVM parameters?");
        EXPECT_EQ(chosen(), before) << "No keeps every choice";
    }
    plat::ScopedMessageBoxAnswer yes(IDYES);
    page->SetAttribute(vmNvm::kDeleteAll, ATTR_cvxValue, any);
    EXPECT_TRUE(chosen().empty()) << "Yes deletes every choice, the added one with the others";
    EXPECT_FALSE(Enabled(page, vmNvm::kDeleteAll));
    EXPECT_FALSE(Enabled(page, vmNvm::kDelete));
    const std::vector<std::string> texts = Printed(node);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "None selected"), texts.end());
}

// A new project's module source names no variable yet: its field and the
// report show nothing for it rather than a bare separator and a unit mark.
TEST_F(SetupPages, MasterUnitsModuleSourceThatNamesNothingShowsNothing) {
    Open(REG_KOR3, 32);
    auto* node = Child<UApp3MasterUnits>();
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(Show(node));
    auto* page = dynamic_cast<vmMasterUnits*>(node->GetViewManager());
    ASSERT_NE(page, nullptr);
    TqlVariant shown;
    page->GetAttribute(vmMasterUnits::kModuleSource, ATTR_cvxValue, shown);
    EXPECT_EQ(shown.GetText(), "");
    // The scaling of a module source takes its units from the variable named.
    TqlVariant units;
    ASSERT_EQ(ir->GetAttribute("cvxUnits.UnitsAlternateMasterScaling", ATTR_UnitString, units), S_OK);
    EXPECT_EQ(units.GetText(), "");
    const std::vector<std::string> texts = Printed(node);
    const auto denominator = std::find(texts.begin(), texts.end(), "Module Var Scaling Denominator");
    ASSERT_NE(denominator, texts.end());
    ASSERT_NE(denominator + 1, texts.end());
    EXPECT_EQ(denominator[1], "1");  // no unit, no blank after the number
    for (const std::string& line : texts) EXPECT_EQ(line.find('?'), std::string::npos) << line;
}

// Choosing the virtual master as the source points the module variable at
// its counts; a dropped text with a line feed is refused; with the dual
// loop on, the master input's controls are hidden.
TEST_F(SetupPages, MasterUnitsSourcesAndTheDualLoop) {
    Open(REG_KOR3, 32);
    auto* node = Child<UApp3MasterUnits>();
    ASSERT_NE(node, nullptr);
    const RegistryIdType virtualMaster[5] = {20669, 0, 0, 0, 0};
    const RegistryIdType dualLoop[5] = {20670, 9277, 0, 0, 0};
    ASSERT_EQ(uapp.DoesAddressExist(virtualMaster), 1) << "the project has a virtual master";
    ASSERT_EQ(uapp.DoesAddressExist(dualLoop), 1) << "the project has a dual loop";
    Set("DualLoop.DualLoopDisplay", 0);
    ASSERT_TRUE(Show(node));
    auto* page = dynamic_cast<vmMasterUnits*>(node->GetViewManager());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetuiDialog(), 4256u);
    {
        TqlVariant five(5L);
        ASSERT_EQ(page->SetAttribute(41599, ATTR_cvxValue, five), 1);
        std::string name;
        ASSERT_TRUE(page->SourceName(name));
        EXPECT_EQ(name, "VirtualMaster.Counts");
        TqlVariant shown;
        page->GetAttribute(vmMasterUnits::kModuleSource, ATTR_cvxValue, shown);
        EXPECT_EQ(shown.GetText(), "VirtualMaster.Counts");
    }
    QMimeData twoLines;
    twoLines.setText("MotorAxis.Position\nMotorAxis.Velocity");
    EXPECT_EQ(page->TestDrag(0, vmMasterUnits::kModuleSource, &twoLines), 1);
    EXPECT_EQ(page->DropDrag(0, vmMasterUnits::kModuleSource, &twoLines), 0);
    EXPECT_EQ(page->TestDrag(0, 41490, &twoLines), 0);
    // The page's notices are on its template: with the dual loop on, the
    // source and units give way to the notice that says why; with it off,
    // the headings of the groups show and the notice does not.
    const std::vector<UINT> headings = {44883, 44884, 44886, 44887, 44888, 44889, 44890, 44891, 44827, 44829};
    ASSERT_NE(page->GetControl(44892), nullptr) << "the dual-loop notice is on the page";
    for (UINT id : headings) EXPECT_NE(page->GetControl(id), nullptr) << id;
    EXPECT_FALSE(Visible(page, 44892));
    Set("DualLoop.DualLoopDisplay", 1);
    page->_UpdateControls();
    EXPECT_FALSE(Visible(page, 41599));
    EXPECT_FALSE(Visible(page, vmMasterUnits::kModuleSource));
    EXPECT_TRUE(Visible(page, 44892));
    for (UINT id : headings) EXPECT_FALSE(Visible(page, id)) << id;
    Set("DualLoop.DualLoopDisplay", 0);
    page->_UpdateControls();
    EXPECT_TRUE(Visible(page, 41599));
    EXPECT_FALSE(Visible(page, 44892));
    for (UINT id : headings) EXPECT_TRUE(Visible(page, id)) << id;
}

// The master distance's scaling denominators have a lowest value and no
// highest below their type's own: any count from 1 up typed into the field
// is taken and kept, and 0 is refused with a word.
TEST_F(SetupPages, TheScalingDenominatorsTakeWhatIsTyped) {
    const struct {
        RegTypeEnum type;
        int rev;
        UINT field;
        const char* name;
    } cases[] = {
        {REG_KOR3, 32, 41505, "MasterDistUnits.ModuleVarScalingDenominator"},
        {REG_VYXP, 30, 41497, "MasterDistUnits.CustomVarScalingDenominator"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.type, c.rev);
        Set("DualLoop.DualLoopDisplay", 0);
        auto* node = Child<UApp3MasterUnits>();
        ASSERT_NE(node, nullptr);
        ASSERT_TRUE(Show(node));
        auto* edit = qobject_cast<QLineEdit*>(plat::FindControl(pv.view.GetWindow(), static_cast<int>(c.field)));
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(edit->isEnabled());
        const struct {
            const char* typed;
            long kept;
            bool refused;
        } typings[] = {{"250", 250, false}, {"1", 1, false}, {"2000000", 2000000, false}, {"0", 2000000, true}};
        for (const auto& t : typings) {
            SCOPED_TRACE(t.typed);
            plat::ScopedMessageBoxAnswer boxes(IDOK);
            reg->ClearProjectChanged();
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, t.typed);
            QTest::keyClick(edit, Qt::Key_Return);
            QApplication::processEvents();
            EXPECT_EQ(Value(c.name), t.kept);
            EXPECT_EQ(boxes.Shown().size(), t.refused ? 1u : 0u)
                << (boxes.Shown().empty() ? std::string() : boxes.Shown().front().text);
            EXPECT_EQ(reg->IsProjectChanged(), !t.refused);
            EXPECT_EQ(edit->text().trimmed().toStdString(), std::to_string(t.kept));
        }
        uapp.ShutDown();
        reg.reset();
    }
}

// Every page of an option-module project's setup branch loads its dialog
// from the project tree; the pages are kept as PNGs.
TEST_F(SetupPages, OptionModulePagesFromTheTree) {
    Open(REG_XOL4, 30);
    std::vector<UAppNodeBase*> nodes{setupNode};
    for (TqlNode<>* n = setupNode->GetChild()->FindHead(); n; n = n->GetNext())
        if (auto* node = dynamic_cast<UAppNodeBase*>(n); node && node->GetViewManager()) nodes.push_back(node);
    ASSERT_GE(nodes.size(), 8u);
    for (UAppNodeBase* node : nodes) {
        SCOPED_TRACE(node->GetCaption());
        pv.Click(node);
        ASSERT_TRUE(vkt::PumpUntil([&] {
            return uapp.GetUappCurrent() == node && node->GetViewManager()->IsDialogLoaded();
        }));
        EXPECT_EQ(pv.view.GetDialogId(), node->GetViewManager()->GetuiDialog());
        if (const char* dir = std::getenv("CALDX_SHOT_DIR")) {
            QDir().mkpath(dir);
            const QString name = QString("%1/setup_option_%2.png").arg(dir).arg(node->GetViewManager()->GetuiDialog());
            EXPECT_TRUE(pv.frame.grab().save(name));
        }
    }
}

// Loading the motor data back from a drive that does not answer fails
// without throwing, tells the user why, and leaves the project's values.
TEST_F(SetupPages, LoadFromDriveWithoutADriveTellsAndChangesNothing) {
    Open(REG_KOR3, 28);
    auto* node = Child<UApp3KorMotor>();
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(Show(node));
    auto* page = dynamic_cast<vmKorMotor*>(node->GetViewManager());
    ASSERT_NE(page, nullptr);
    Set("UserDefinedMotorData.UseDDF", 0);
    const long inertia = Value("UserDefinedMotorData.RotorInertia");
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    EXPECT_FALSE(page->LoadFromDrive());
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_FALSE(boxes.Shown()[0].text.empty());
    EXPECT_EQ(Value("UserDefinedMotorData.RotorInertia"), inertia);
    // With the motor file's motor in use there is nothing to load.
    Set("UserDefinedMotorData.UseDDF", 1);
    EXPECT_FALSE(page->LoadFromDrive());
    EXPECT_EQ(boxes.Shown().size(), 1u);
}

}  // namespace
