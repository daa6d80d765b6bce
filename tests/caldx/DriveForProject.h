// The simulated drive made ready for a new Kor-3 (or Kor-4) project of the
// program: it reports the project's drive type and revisions as a module of
// that kind, and it
// holds, at rest, what a download reads first (nothing moves, no program
// runs, the erase is idle).
#pragma once
#include "corelib/IRegistry.h"
#include "tests/appframe/AppframeTest.h"
#include "trace/Utils.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "platform/serialport.h"
#include "platform/wintypes.h"
#include "registry/CoRegistry.h"
#include "registry/VariantInt.h"
#include "tests/caldx/ScannerChoice.h"
#include "tests/sim/SimDevice.h"
#include "zentar/ZentarBaseDoc.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace roundtrip {

// The hex digits of what the drive holds at the registry path ("object,item"),
// as its control port gives them; empty when it holds nothing there.
inline std::string DriveHex(SimDevice& sim, const std::string& at) { return sim.RegHex(at); }

// The integer value the project holds for the parameter.
inline int64_t ProjectValue(CoRegistry& reg, const char* name) {
    TqlVariant v;
    int64_t out = INT64_MIN;
    EXPECT_EQ(reg.GetAttribute(name, ATTR_cvxValue, v), S_OK) << name;
    EXPECT_TRUE(VariantToInt64(v, out)) << name;
    return out;
}

constexpr WORD kKor3Module = 5;
constexpr WORD kKor4Module = 6;
// A Vyx-P drive runs the user application itself: its option-1 id.
constexpr WORD kVyxPDrive = 6;

// The drive holds the project's item, as zeros of the item's size.
inline void DriveHoldsZero(SimDevice& sim, ZentarBaseDoc& doc, RegistryIdType object, RegistryIdType item) {
    RegistryIdType at[] = {object, item, 0};
    TqlVariant v;
    ASSERT_EQ(doc.GetRegistry()->GetAttribute(at, ATTR_cvxValue, v), S_OK) << std::hex << object << "." << item;
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set","path":[)" + std::to_string(object) + "," + std::to_string(item) +
                        R"(],"value":")" + std::string(static_cast<size_t>(v.GetSize()) * 2, '0') + "\"}"));
}

inline void MakeDriveFor(SimDevice& sim, ZentarBaseDoc& doc, WORD module = kKor3Module) {
    unsigned short driveType = 0;
    ASSERT_EQ(doc.GetRegistry()->GetDriveType(driveType), S_OK);
    RevEnum rev = REV_0;
    unsigned short base = 0;
    doc.GetRegistry()->GetInterfaceRev(rev, base);
    char identity[200];
    std::snprintf(identity, sizeof identity,
                  R"({"cmd":"set_identity","registers":[2837,1,%u,%u,%u,0,0,16689,8224,16946,8224,%u,%u,0,0]})",
                  static_cast<unsigned>(doc.GetProductSubGroupFromRegistry()), static_cast<unsigned>(driveType),
                  static_cast<unsigned>(module), static_cast<unsigned>(base), static_cast<unsigned>(rev));
    ASSERT_TRUE(sim.Cmd(identity));
    for (auto [object, item] : {std::pair<RegistryIdType, RegistryIdType>{0x5006, 0x206A}, {0x500A, 0x206B},
                                {0x5012, 0x2025}, {0x5012, 0x200B}, {0x5006, 0x2010}, {0x5022, 0x2192}})
        ASSERT_NO_FATAL_FAILURE(DriveHoldsZero(sim, doc, object, item));
}

// Motor files that list no motor, in the folder: those of the Kor drives,
// and with vyx the Vyx drives' too.
inline void MotorFilesListingNoMotor(const std::string& folder, bool vyx = false) {
    std::vector<const char*> files{"stdmotor.ddf", "rkstdmotor.ddf", "motor.ddf", "rkmotor.ddf"};
    if (vyx) files.push_back("vyxstdmotor.ddf");
    for (const char* f : files)
        std::ofstream(folder + "/" + f) << "[Definition]\nrevision=0x4132\nserial=1000\nnameCount=0\n";
}

// The program pointed at the simulated drive on serial line COM7 (its
// scanner too), with motor files that list no motor in the home folder
// (the Vyx drives' too with vyx).
inline void ProgramOnTheSerialLine(SimDevice& sim, const std::string& homeFolder, const std::string& ini,
                                   bool vyx = false) {
    MotorFilesListingNoMotor(homeFolder, vyx);
    ASSERT_TRUE(sim.Ok());
    PointProgramAtSerialDrive(ini, sim.TcpPort(), "2000");
    plat::MapComPort(7, sim.RtuPath());
    ::setenv("CALDX_COM7", sim.RtuPath().c_str(), 1);
}

// The program pointed at the simulated drive on serial line COM7, the
// drive answering the registry's datagrams at once and restarting at once.
inline void ProgramAtTheSerialDrive(SimDevice& sim, const std::string& homeFolder, const std::string& ini) {
    ASSERT_NO_FATAL_FAILURE(ProgramOnTheSerialLine(sim, homeFolder, ini));
    WritePrivateProfileString("Serial", "FlashErase", "10000", ini.c_str());
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"set","key":"registry_mode","value":"datagram"})"));
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set_key","key":"busy_reads","value":1})"));
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set_key","key":"reboot_ms","value":0})"));
}

// The program pointed at the simulated drive over Modbus TCP, with motor
// files that list no motor in the home folder, every kind offered by File >
// New (the older drives' too) and the advanced views (the Advanced page
// among them) shown.
template <class Home>
inline void ProgramAtTheTcpDriveWithEveryKind(SimDevice& sim, Home& home, const std::string& ini) {
    MotorFilesListingNoMotor(home.Shared(), true);
    ASSERT_TRUE(sim.Ok());
    WritePrivateProfileString("TCP", "Port", std::to_string(sim.TcpPort()).c_str(), ini.c_str());
    WritePrivateProfileString("Commhub", "DirectReadTimeout", "2000", ini.c_str());
    for (const char* key : {"M1", "M2", "M3"}) WritePrivateProfileString("General", key, "0", ini.c_str());
    WritePrivateProfileString("PreferencesCaldrOperation", "ShowAdvancedViews", "1", ini.c_str());
}

// A user's answers to the program's boxes while projects travel: the notes
// of an installation without motor files are acknowledged, every other box
// is kept in boxes; the drive's non-volatile values stay where they are, a
// project closed with changes is not saved, other questions get Yes. The
// answerer it replaces is given back.
inline plat::MessageBoxAnswerer AnswerAsAUserWhileProjectsTravel(std::vector<std::string>& boxes) {
    return plat::SetMessageBoxAnswerer([&boxes](const plat::MessageBoxRequest& r) {
        for (const char* installation : {"Motor Definition file", "motor ddf files", "RkInitialize.ini"})
            if (r.text.find(installation) != std::string::npos) return IDOK;
        boxes.push_back(r.text);
        if (r.text.find("upload the NVM values") != std::string::npos) return IDNO;
        if (r.text.rfind("Save changes to ", 0) == 0) return IDNO;
        return (r.type & 0xF) == MB_YESNO ? IDYES : IDOK;
    });
}

// A test of the program at the simulated drive: a home folder and settings
// of its own, and the texts of the boxes the program shows (a SetUp that
// takes the boxes keeps the answerer it replaces in m_previous). The
// answerer is given back, and the serial line's device let go, after.
class SimDriveTest : public ::testing::Test {
protected:
    void SetUp() override {
        aft::App();
        GetINIFileName(ini);
    }
    void TearDown() override {
        plat::SetMessageBoxAnswerer(m_previous);
        ::unsetenv("CALDX_COM7");
    }
    std::string AllBoxes() const {
        std::string s;
        for (const auto& b : boxes) s += "[" + b + "]\n";
        return s;
    }

    aft::TempHome home;
    SimDevice sim;
    std::string ini;
    std::vector<std::string> boxes;
    plat::MessageBoxAnswerer m_previous;
};

// A test whose projects travel to the drive on the serial line: the drive
// with its program, a home folder and settings of its own, and the boxes the
// program shows, answered as a user answers them.
class SerialDriveTest : public SimDriveTest {
protected:
    void SetUp() override {
        SimDriveTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(ProgramAtTheSerialDrive(sim, home.Shared(), ini));
        m_previous = AnswerAsAUserWhileProjectsTravel(boxes);
    }
};

}  // namespace roundtrip
