// Helpers of the motor tests: a private home whose settings point the motor
// files at files of the test, motor sections written as the files hold
// them, registries created through IRegistry (which loads the motor files),
// and an answerer that records every box and answers the motor dialog.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "PrivateHome.h"
#include "RegistryFixture.h"
#include "platform/gui/msgbox.h"
#include "registry/MotorFields.h"
#include "tests/drivelink/Env.h"

namespace motortest {

// The program's folders are found once per process: this home is made, and
// the environment points at it, before anything looks for them.
inline PrivateHome g_home("motor_home");

using namespace motorfields;

// A servo motor section of a motor file (values valid from revision 1).
inline std::string Servo(const std::string& name, double continuous = 3, int poles = 8) {
    char text[400];
    std::snprintf(text, sizeof text,
                  "name=%s\nmotorPoles=%d\nencoderLines=2048\nencoderMarker=10\nencoderU=20\nencoderRef=0\n"
                  "rotorInertia=0.001\nmotorKE=40\nphaseResistance=2.5\nphaseInductance=10\npeakCurrent=9\n"
                  "continuousCurrent=%g\nmaxOperatingSpeed=5000\n",
                  name.c_str(), poles, continuous);
    return text;
}

// An option-module servo and vector section.
inline std::string RkServo(const std::string& name) {
    return "name=" + name +
           "\nfolder=200V|Servo\npeakCurrent=9\ncontinuousCurrent=3\nmotorPoles=8\nrotorInertia=0.001\n"
           "motorKE=40\nphaseResistanceRk=2.5\nphaseInductanceRk=10\nmaxOperatingSpeed=5000\n"
           "thermalTimeConstant=100\nencoderPhaseAngle=90\n";
}
inline std::string RkVector(const std::string& name) {
    return "name=" + name +
           "\nfolder=400V|Vector\nfullLoadRatedCurrent=10\nfullLoadRatedSpeed=1450\nmaxOperatingSpeed=3000\n"
           "motorKT=1.5\nmotorPoles=4\npeakCurrent=20\nphaseResistanceRk=1.2\nratedFrequency=50\n"
           "ratedPowerFactor=0.85\nratedVoltage=400\nrotorInertia=0.01\nsaturationBreakpt1=50\nsaturationBreakpt2=75\n"
           "statorInductance=100\nthermalTimeConstant=200\ntransientInductance=20\n";
}

inline std::string Ddf(const std::vector<std::string>& sections) {
    std::string text = "[Definition]\nrevision=0x4132\nserial=1000\nnameCount=" + std::to_string(sections.size()) + "\n";
    for (size_t i = 0; i < sections.size(); ++i) text += "[Motor" + std::to_string(i) + "]\n" + sections[i];
    return text;
}

// The motor dialog's answer.
struct DialogChoice {
    int option = -1;   // -1: cancel
    std::string name;  // empty: keep the name shown
};

class MotorTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string ini;
        GetINIFileName(ini);
        ASSERT_EQ(ini, g_home.shared + "tql_kor3.ini");
        for (const std::string& f : {User(), Std(), RkUser(), RkStd()}) std::remove(f.c_str());
        auto set = [&](const char* key, const std::string& value) {
            WritePrivateProfileString("Motor", key, value.c_str(), ini.c_str());
        };
        set("UserDDFfile", User());
        set("StandardDDFfile", Std());
        set("VyxStandardDDFfile", Std());
        set("RkUserDDFfile", RkUser());
        set("RkStandardDDFfile", RkStd());
        dltest::WriteText(Std(), Ddf({}));
        dltest::WriteText(RkStd(), Ddf({}));
        m_previous = plat::SetMessageBoxAnswerer([this](const plat::MessageBoxRequest& r) {
            shown.push_back(r);
            if (r.option) {
                ++dialogs;
                *r.option = choice.option;
                if (!choice.name.empty()) *r.edit = choice.name;
                return choice.option < 0 ? IDCANCEL : IDOK;
            }
            return plat::DefaultAnswer(r.type);
        });
    }
    void TearDown() override { plat::SetMessageBoxAnswerer(m_previous); }

    std::string User() const { return g_home.shared + "motor.ddf"; }
    std::string Std() const { return g_home.shared + "stdmotor.ddf"; }
    std::string RkUser() const { return g_home.shared + "rkmotor.ddf"; }
    std::string RkStd() const { return g_home.shared + "rkstdmotor.ddf"; }

    // A registry created as a document creates it, motor files loaded.
    std::unique_ptr<CoRegistry> Make(RegTypeEnum type, int rev, unsigned short base, HRESULT expect = S_OK) {
        auto reg = std::make_unique<CoRegistry>();
        EXPECT_EQ(reg->GetRegistryInterface()->Create(type, static_cast<RevEnum>(rev), base, 1), expect);
        return reg;
    }

    int Shown(const std::string& part) const {
        int n = 0;
        for (const auto& r : shown)
            if (r.text.find(part) != std::string::npos) ++n;
        return n;
    }
    static std::string Text(CoRegistry& reg, std::initializer_list<RegistryIdType> path) {
        TqlVariant v;
        if (FAILED(reg.GetAttribute(Addr(path), ATTR_cvxValue, v)) || v.vt != VT_BSTR) return "<none>";
        const size_t end = v.bstrVal.find_last_not_of(' ');
        return end == std::string::npos ? std::string() : v.bstrVal.substr(0, end + 1);
    }
    static void Set(CoRegistry& reg, std::initializer_list<RegistryIdType> path, const TqlVariant& value) {
        TqlVariant v(value);
        ASSERT_EQ(reg.SetAttribute(Addr(path), ATTR_cvxValue, v), S_OK);
    }
    // Writes a servo motor into the user-defined motor record, as an upload
    // or an opened project leaves it.
    static void PutServoRecord(CoRegistry& reg, const MotorDesc& m) {
        RegistryIdType record[MAX_REGISTRY_DEPTH] = {};
        reg.GetRIDUserDefinedMotorData(record);
        for (const auto& f : motorfields::Servo()) {
            if (f.kind == MotorFieldKind::Text) Set(reg, {record[0], f.id}, TqlVariant(m.m_name));
            else Set(reg, {record[0], f.id}, TqlVariant(motorfields::StoredValue(f, m)));
        }
        Set(reg, {record[0], RID_CustomMotorFlag}, TqlVariant(1));
    }

    std::vector<plat::MessageBoxRequest> shown;
    DialogChoice choice;
    int dialogs = 0;

private:
    plat::MessageBoxAnswerer m_previous;
};

// A servo motor as the motor files hold it.
inline MotorDesc ServoMotor(const std::string& name, double continuous = 3) {
    return MotorDesc(name, 0xFFFF, 8, 2048, 0, 10, 20, 0, 0, 0, 0.001, 40, 2.5, 10, 9, continuous, 5000, 1, 9999,
                     "test", -1);
}

}  // namespace motortest
