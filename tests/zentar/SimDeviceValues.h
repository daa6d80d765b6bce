// The simulated device's registry values as the document tests set them:
// by a parameter's name in a project's registry, or by its ids; and the
// fixture the family documents' transfer tests run in.
#pragma once
#include "../platform/qt_app.h"
#include "appframe/QdMultiDocTemplate.h"
#include "corelib/TqlVariant.h"
#include "platform/gui/StatusWnd.h"
#include "platform/gui/msgbox.h"
#include "registry/CoRegistry.h"
#include "registry/ProgramBlob.h"
#include "registry/RegNode.h"
#include "tests/drivelink/TransportFixture.h"
#include "tests/registry/RegistryLink.h"
#include "tests/registry/WholeTransfer.h"
#include "tests/sim/SimDevice.h"
#include "tests/sim/SimValues.h"
#include "zentar/InitZentarDLL.h"
#include "zentar/ZentarTemplates.h"
#include "zentar/family/CmpFamilyDoc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// The address of a registry parameter: its ids from the top of the tree.
// The device no longer has the project's parameter name.
inline void ForgetSimValue(SimDevice& sim, CoRegistry& reg, const char* name) {
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_remove","path":[)" + SimPathIds(PathOf(reg, name)) + "]}"));
}

// What the family documents' transfer tests share: the motor files a new
// project checks, the documents pointed at the simulated device (TCP and the
// pseudo-terminal as COM7) with these waits, and the device's registry
// protocol answering datagrams, busy for busyReads reads of each value.
inline void SetUpFamilySim(dltest::IniEnv& ini, SimDevice& sim, int replyTimeoutMs, int directReadMs, int busyReads) {
    for (const char* f : {"stdmotor.ddf", "rkstdmotor.ddf", "motor.ddf", "rkmotor.ddf", "vyxstdmotor.ddf"})
        std::ofstream(ini.File(f)) << "[Definition]\nrevision=0x4132\nserial=1000\nnameCount=0\n";
    dltest::PointAtSimulatedDevice(ini, sim.TcpPort(), sim.RtuPath(), replyTimeoutMs);
    ini.Set("Commhub", "DirectReadTimeout", std::to_string(directReadMs));
    ini.Set("Serial", "FlashErase", "10000");
    ini.Set("PreferencesCaldrOperation", "IgnoreFileSaveOnConversion", "1");
    // After an upload the drive's non-volatile values stay where they are
    // unless a test asks for them.
    ini.Set("PreferencesCaldrOperation", "UploadNVMOptions", "1");
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"set","key":"registry_mode","value":"datagram"})"));
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set_key","key":"busy_reads","value":)" + std::to_string(busyReads) + "}"));
}

// How often the device's program flash was erased (the first step of
// writing to it) since its registry protocol began.
inline int SimFlashErasures(SimDevice& sim) {
    const std::string dump = sim.Command(R"({"cmd":"regdev_dump"})");
    int n = 0;
    for (size_t at = dump.find("5012.2025", dump.find("handshakes")); at != std::string::npos;
         at = dump.find("5012.2025", at + 1))
        ++n;
    return n;
}

// The boxes shown, less the check that a project whose every value was
// edited fails: the edits give it a line voltage its drive type does not
// take, which the transfers' checks say (and put right).
inline std::string WithoutLineVoltageCheck(std::string shown) {
    const std::string voltage =
        "The selected line voltage is not supported by the drive type selected.  Please select a different line "
        "voltage.\n";
    for (size_t at; (at = shown.find(voltage)) != std::string::npos;) shown.erase(at, voltage.size());
    return shown;
}

// A family document made by its template's row, as File > New makes it.
template <class Doc>
struct MadeByTemplate {
    std::unique_ptr<QdMultiDocTemplate> tmpl;
    std::unique_ptr<Doc> doc;
    MadeByTemplate(UINT resourceId, const CRuntimeClass* docClass) {
        size_t row = 0;
        while (kZentarTemplates[row].resourceId != resourceId) ++row;
        const ZentarTemplateRow& r = kZentarTemplates[row];
        tmpl = std::make_unique<QdMultiDocTemplate>(r.resourceId, docClass, nullptr, nullptr, ZentarTemplateFileTest(row),
                                                    std::string("\n") + r.docName + "\n" + r.fileNewName + "\n" +
                                                        r.filterName + "\n" + r.filterExt + "\n");
        doc.reset(static_cast<Doc*>(tmpl->CreateNewDocument()));
    }
    ~MadeByTemplate() {
        if (doc) tmpl->RemoveDocument(doc.get());
    }
    MadeByTemplate(const MadeByTemplate&) = delete;
    MadeByTemplate& operator=(const MadeByTemplate&) = delete;
    Doc* operator->() const { return doc.get(); }
};

// A family document's transfer test, once over Modbus TCP and once over the
// pseudo-terminal: the device set up by SetUpFamilySim (busy for two reads
// of each value), the scanner's choice answered with the device on the
// test's link at pickedId and counted in scans, and the message boxes
// answered OK and kept for Shown().
class FamilySimFixture : public testing::TestWithParam<Link> {
public:
    // ownFileBoxes: words of the boxes the project's own files raise (its
    // motor files, ...), which are not the procedure's and Shown() leaves out.
    FamilySimFixture(int replyTimeoutMs, int directReadMs, std::vector<std::string> ownFileBoxes)
        : m_replyTimeoutMs(replyTimeoutMs), m_directReadMs(directReadMs), m_ownFileBoxes(std::move(ownFileBoxes)) {}

    void SetUp() override {
        TestApp();
        ASSERT_TRUE(sim.Ok());
        SetUpFamilySim(ini, sim, m_replyTimeoutMs, m_directReadMs, 2);
        CmpFamilyDoc::SetDeviceChooser([this](CmpFamilyDoc::ScanRequest& r) {
            ++scans;
            r.modbusId = pickedId;
            return GetParam() == Link::Tcp ? std::string("127.0.0.1") : std::string("COM7");
        });
        AnswerBoxes();
    }
    void TearDown() override {
        CmpFamilyDoc::SetDeviceChooser({});
        boxes.reset();
    }

    void Device(CoRegistry& reg, const char* name, int value) { SetSimValue(sim, reg, name, value); }
    void DeviceAt(const std::vector<RegistryIdType>& path, size_t size, int value) { SetSimValueAt(sim, path, size, value); }
    void Forget(CoRegistry& reg, const char* name) { ForgetSimValue(sim, reg, name); }
    // The device holds 0 at path (an object and an item), at the size the project gives it.
    void DeviceZero(CoRegistry& reg, const std::vector<RegistryIdType>& path) {
        RegistryIdType at[MAX_REGISTRY_DEPTH] = {path[0], path[1], 0, 0, 0};
        TqlVariant v;
        ASSERT_EQ(reg.GetAttribute(at, ATTR_cvxValue, v), S_OK);
        DeviceAt(path, static_cast<size_t>(v.GetSize()), 0);
    }
    // Nothing runs on the device, and its program flash can be erased.
    void DeviceReadyForPrograms(CoRegistry& reg) { SimDeviceReadyForPrograms(sim, reg); }

    // The texts of the boxes shown since the last AnswerBoxes(), one a line.
    std::string Shown() const {
        std::string all;
        for (const auto& b : boxes->Shown()) {
            bool ownFile = false;
            for (const std::string& word : m_ownFileBoxes) ownFile = ownFile || b.text.find(word) != std::string::npos;
            if (!ownFile) all += b.text + "\n";
        }
        return everyValueEdited ? WithoutLineVoltageCheck(all) : all;
    }
    // Forgets the boxes shown so far and answers the next ones with answer.
    void AnswerBoxes(int answer = IDOK) {
        boxes.reset();
        boxes = std::make_unique<plat::ScopedMessageBoxAnswer>(answer);
    }
    int Erasures() { return SimFlashErasures(sim); }
    // A change the device does not hold yet: MasterAxis.Source 3, and the
    // project marked as differing from the device.
    void ChangeTheSource(CmpFamilyDoc& doc) {
        TqlVariant source(3);
        ASSERT_EQ(doc.GetCoRegistry().SetAttribute("MasterAxis.Source", ATTR_cvxValue, source), S_OK);
        doc.GetRegistry()->SetTargetModified(1);
    }

    // Downloads the project, then goes online again with the device running
    // the project's application (the download gave it the project's stamp):
    // the document is left connected.
    void DownloadThenGoOnline(CmpFamilyDoc& doc) {
        doc.OnDownload();
        ASSERT_EQ(Shown(), "");
        doc.DisconnectFromDevice(FALSE);
        doc.ReconnectAction();
        EXPECT_EQ(Shown(), "");
        EXPECT_TRUE(doc.IsConnected());
    }
    // Uploads the device's project into copy (a new document) over the
    // path that from's transfer found.
    void UploadInto(CmpFamilyDoc& copy, const CmpFamilyDoc& from) {
        StatusWnd window("Upload", nullptr, 0);
        copy.SetPathState(from.GetPathState());
        copy.SetDevicePath(from.GetDevicePath());
        copy.SetSerialPort(from.GetSerialPort());
        ASSERT_TRUE(copy.Upload(window, CDWordArray{1}, TRUE)) << Shown();
        EXPECT_EQ(Shown(), "");
    }

    // Edits every value of made that travels but the drive's own, downloads
    // it and uploads the device's project into copy, a new document.
    void EditedProjectUploadedInto(CmpFamilyDoc& made, CmpFamilyDoc& copy,
                                   std::initializer_list<const char*> drivesOwn) {
        // A jog with select lines of its own, a home, an e-mail and an
        // explicit message with their texts, which travel with them.
        EXPECT_GT(wholetransfer::MakeNestedInstances(made.GetCoRegistry()), 0);
        EXPECT_TRUE(wholetransfer::MakeAHome(made.GetCoRegistry()));
        EXPECT_GT(wholetransfer::MakeByteArrayTextInstances(made.GetCoRegistry()), 0);
        EXPECT_GT(wholetransfer::EditEveryTravellingValueBut(made.GetCoRegistry(), drivesOwn), 200);
        // The author's upload guard stays off: the drive refuses to upload what it guards.
        TqlVariant off(0);
        ASSERT_EQ(made.GetCoRegistry().SetAttribute("ProductRevInfo.PreventUpload", ATTR_cvxValue, off), S_OK);
        everyValueEdited = true;
        AnswerBoxes();
        made.GetRegistry()->SetTargetModified(1);
        made.OnDownload();
        EXPECT_EQ(Shown(), "");
        ASSERT_TRUE(made.IsConnected());
        EXPECT_EQ(made.GetRegistry()->IsTargetModified(), S_FALSE);
        made.DisconnectFromDevice(FALSE);
        ASSERT_TRUE(copy.OnNewDocument());
        ASSERT_NO_FATAL_FAILURE(UploadInto(copy, made));
        EXPECT_FALSE(copy.IsModified());
        copy.DisconnectFromDevice(FALSE);
    }

    dltest::IniEnv ini;
    SimDevice sim;
    std::unique_ptr<plat::ScopedMessageBoxAnswer> boxes;
    int scans = 0;
    DWORD pickedId = 1;
    bool everyValueEdited = false;  // Shown() leaves out the check such a project fails

private:
    int m_replyTimeoutMs;
    int m_directReadMs;
    std::vector<std::string> m_ownFileBoxes;
};
