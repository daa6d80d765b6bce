// Download and upload of a module end to end: the registry encoded into
// system programs, the program flash erased, every program created on the
// simulated device through the registry-protocol stream, then read back
// into a fresh registry and decoded; over Modbus TCP and a pseudo-terminal.
#include "RegistryFixture.h"
#include "SimRegistryFixture.h"
#include "platform/gui/StatusWnd.h"
#include "platform/gui/msgbox.h"
#include "registry/MotorFields.h"
#include "registry/ProgramBlob.h"
#include "registry/RegNode.h"
#include "tests/registry/StreamTraffic.h"
#include "tests/registry/WholeTransfer.h"
#include "zentar/cKor3Stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr RegistryIdType kUnits = 0x5001, kLength = 0x2017, kDecimal = 0x2018;
constexpr RegistryIdType kIndex = 0x5007, kDist = 0x2006;
constexpr RegistryIdType kCommandingMotion[MAX_REGISTRY_DEPTH] = {0x5006, 0x206A}, kAnyActive[MAX_REGISTRY_DEPTH] = {RID_Program, 0x206B};

CByteArray Bytes(const std::string& s) { return CByteArray(s.begin(), s.end()); }

// The start of the message that creates the system programs, the first of
// a download's creates: SysProgram's create datagram.
constexpr const char* kSysProgramCreate = "50120002";

class ProgramsSim : public SimRegistryTest<cKor3Stream> {
protected:
    void SetUp() override {
        SimRegistryTest::SetUp();
        if (HasFatalFailure()) return;
        ini.Set("Serial", "FlashErase", "10000");
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"set","key":"registry_mode","value":"datagram"})"));
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set_key","key":"busy_reads","value":2})"));
    }
    // base: created as a document creates it, with that base interface
    // revision and the motor files loaded; 0: a bare registry.
    CoRegistry& Connect(unsigned short base = 0) {
        auto made = base ? std::make_unique<CoRegistry>() : MakeRegistry(REG_KOR3, 28);
        if (base) {
            EXPECT_EQ(made->GetRegistryInterface()->Create(REG_KOR3, static_cast<RevEnum>(28), base, 1), S_OK);
        }
        CoRegistry& reg = *made;
        OpenLimits(reg, Addr{kUnits, kLength});
        OpenLimits(reg, Addr{kUnits, kDecimal});
        // A program travels packed: its cabinet inside its code.
        for (RegistryIdType object : {RID_SysProgram, static_cast<RegistryIdType>(RID_Program)})
            for (RegistryIdType item : {static_cast<RegistryIdType>(RID_Name), RID_Code, RID_IPStartOffset, RID_CompressionType})
                MarkFunctionFlags(reg, {object, RID_ProgramInstance, item}, true);
        MarkFunctionFlags(reg, {RID_SysProgram, 0x21C3}, true);
        MarkFunctionFlags(reg, {RID_Program, RID_TableSize}, true);
        MarkFunctionFlags(reg, {kUnits, kLength}, false);
        MarkFunctionFlags(reg, {kUnits, kDecimal}, false);
        MarkFunctionFlags(reg, {kIndex, RID_IndexInstance, kDist}, false);
        return Open(std::move(made), 1, true);
    }
    // Puts a zero of the registry's size for that parameter into the device.
    void DeviceZero(CoRegistry& reg, const RegistryIdType* address, size_t depth) {
        TqlVariant v;
        ASSERT_EQ(reg.GetAttribute(address, ATTR_cvxValue, v), S_OK);
        std::string path, hex(static_cast<size_t>(v.GetSize()) * 2, '0');
        for (size_t i = 0; i < depth; ++i) path += (i ? "," : "") + std::to_string(address[i]);
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set","path":[)" + path + R"(],"value":")" + hex + "\"}"));
    }
    static CByteArray Blob(CoRegistry& reg, std::initializer_list<RegistryIdType> ids) {
        TqlVariant v;
        RegNode* node = reg.GetRegNode(Addr(ids));
        if (!node || !node->GetAttribute(ATTR_cvxValue, v) || v.vt != VT_TQLBYTEARRAY) return {};
        return *v.pTqlBytes;
    }
    static void SetBlob(CoRegistry& reg, std::initializer_list<RegistryIdType> ids, const CByteArray& bytes) {
        TqlVariant v;
        RegNode* node = reg.GetRegNode(Addr(ids));
        ASSERT_TRUE(node && node->GetAttribute(ATTR_cvxValue, v) && v.vt == VT_TQLBYTEARRAY);
        *v.pTqlBytes = bytes;
    }
    static void Set(CoRegistry& reg, std::initializer_list<RegistryIdType> ids, int value) {
        TqlVariant v(value);
        ASSERT_EQ(reg.SetAttribute(Addr(ids), ATTR_cvxValue, v), S_OK);
    }
    // Nothing runs on the device and its program flash erases at once.
    void DeviceIdle(CoRegistry& reg) {
        DeviceZero(reg, kCommandingMotion, 2);
        DeviceZero(reg, kAnyActive, 2);
        const RegistryIdType erase[] = {RID_SysProgram, 0x2025, 0, 0, 0};
        DeviceZero(reg, erase, 2);
    }
};

TEST_P(ProgramsSim, ADownloadedModuleUploadsIntoAnEqualRegistry) {
    CoRegistry& source = Connect();
    DeviceIdle(source);

    source.GetRegNode(Addr{kUnits})->SetAttribute(ATTR_EncodeGroup, TqlVariant(3));
    source.GetRegNode(Addr{kIndex})->SetAttribute(ATTR_EncodeGroup, TqlVariant(25));
    Set(source, {kUnits, kLength}, 25400);
    Set(source, {kUnits, kDecimal}, 4);
    std::vector<RegistryIdType> index;
    for (int dist : {-500, 70000}) {
        RegistryIdType made = 0;
        ASSERT_EQ(source.CreateInstance(Addr{kIndex}, RID_IndexInstance, made), S_OK);
        index.push_back(made);
        Set(source, {kIndex, made, kDist}, dist);
    }
    // Two user programs, one with a cabinet that zlib shrinks.
    ASSERT_EQ(source._CreateProgramInstances(RID_Program, 2), S_OK);
    const CByteArray text0 = Bytes("Wait For Time 1\r\n"), text1 = Bytes(std::string(400, 'a') + "\r\n");
    const CByteArray code0 = {0x00, 0x0A, 0, 0, 0, 1, 0, 0}, code1 = {0x00, 0x0B};
    SetBlob(source, {RID_Program, 0x8400, RID_cvxCabinet}, text0);
    SetBlob(source, {RID_Program, 0x8400, RID_Code}, code0);
    SetBlob(source, {RID_Program, 0x8401, RID_cvxCabinet}, text1);
    SetBlob(source, {RID_Program, 0x8401, RID_Code}, code1);

    // Boxes of the transfer only: a first use of the settings may show one of its own.
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    auto transferBoxes = [&] {
        std::string texts;
        for (const auto& r : boxes.Shown())
            if (r.text.find("ownload") != std::string::npos || r.text.find("pload") != std::string::npos ||
                r.text.find("ailed") != std::string::npos)
                texts += r.text + "\n";
        return texts;
    };
    StatusWnd progress("Download", nullptr, 10);
    EXPECT_EQ(source.Download(&progress), S_OK);
    EXPECT_EQ(transferBoxes(), "");
    EXPECT_EQ(progress.m_nPos, progress.m_nRange);
    EXPECT_GT(progress.m_nRange, 8);  // two objects, six system and two user programs
    EXPECT_EQ(source.GetRegistryState(), REGSTATE_CREATED);
    const std::string dump = sim.Command(R"({"cmd":"regdev_dump"})");
    // The program flash was erased first.
    EXPECT_NE(dump.find("5012.2025", dump.find("handshakes")), std::string::npos) << dump;
    const auto table = source.GetSysProgramTable();

    conns.back().Close();  // one line, one master at a time
    CoRegistry& copy = Connect();
    StatusWnd upload("Upload", nullptr, 10);
    EXPECT_EQ(copy.Upload(&upload), S_OK);
    EXPECT_EQ(transferBoxes(), "");

    EXPECT_EQ(copy.GetSysProgramTable(), table);
    EXPECT_EQ(IntOf(copy, Addr{kUnits, kLength}), 25400);
    EXPECT_EQ(IntOf(copy, Addr{kUnits, kDecimal}), 4);
    for (size_t i = 0; i < index.size(); ++i)
        EXPECT_EQ(IntOf(copy, Addr{kIndex, index[i], kDist}), IntOf(source, Addr{kIndex, index[i], kDist}));
    // The user programs come back unpacked: the cabinets as they were (an
    // odd one without the byte that padded it), code terminated.
    EXPECT_EQ(Blob(copy, {RID_Program, 0x8400, RID_cvxCabinet}), text0);
    EXPECT_EQ(Blob(copy, {RID_Program, 0x8401, RID_cvxCabinet}), text1);
    CByteArray terminated0 = code0, terminated1 = code1;
    terminated0.insert(terminated0.end(), {0x00, 0x38});
    terminated1.insert(terminated1.end(), {0x00, 0x38});
    EXPECT_EQ(Blob(copy, {RID_Program, 0x8400, RID_Code}), terminated0);
    EXPECT_EQ(Blob(copy, {RID_Program, 0x8401, RID_Code}), terminated1);
}

// The reads of an upload go out as one batch that shares the stream's
// blocks, and their replies are decoded when the batch is out. A device that
// answers every block in time is waited for, however long the batch takes:
// the upload gives up only when the line carried nothing for the
// direct-command time-out. Here the first six blocks are answered after a
// third of that time-out each: the reads of the two table sizes and the
// first blocks of the batch, whose replies (the system and user programs)
// span many blocks, so the batch takes twice as long as it, while a test
// process (or the simulated device) that a loaded machine leaves waiting a
// while still sees each answer come well within it.
TEST_P(ProgramsSim, AnUploadWaitsForADeviceThatAnswersEveryPacketSlowly) {
    CoRegistry& source = Connect();
    DeviceIdle(source);
    ASSERT_EQ(source._CreateProgramInstances(RID_Program, 2), S_OK);
    const CByteArray text = Bytes("Wait For Time 1\r\n");
    for (RegistryIdType instance : {0x8400, 0x8401}) {
        SetBlob(source, {RID_Program, instance, RID_cvxCabinet}, text);
        SetBlob(source, {RID_Program, instance, RID_Code}, {0x00, 0x0A, 0, 0, 0, 1, 0, 0});
    }
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    StatusWnd progress("Download", nullptr, 10);
    ASSERT_EQ(source.Download(&progress), S_OK);
    const auto table = source.GetSysProgramTable();
    conns.back().Close();  // one line, one master at a time

    CoRegistry& copy = Connect();
    constexpr int kWatchMs = 3000;
    ini.Set("Commhub", "DirectReadTimeout", std::to_string(kWatchMs));
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"fault","kind":"delay","fn":90,"count":6,"ms":)" +
                        std::to_string(kWatchMs / 3) + "}"));
    StatusWnd upload("Upload", nullptr, 10);
    EXPECT_EQ(copy.Upload(&upload), S_OK);
    for (const auto& r : boxes.Shown()) EXPECT_EQ(r.text.find("ailed"), std::string::npos) << r.text;
    EXPECT_EQ(copy.GetSysProgramTable(), table);
    for (RegistryIdType instance : {0x8400, 0x8401})
        EXPECT_EQ(Blob(copy, {RID_Program, instance, RID_cvxCabinet}), text) << instance;
}

// One read whose reply spans many stream blocks, each answered well within
// the direct-command time-out, is waited for although the whole read takes
// longer than that time-out: the device answered on the line all along.
// Each block comes a thirtieth of the time-out after the one before, so that
// a test process the machine leaves waiting a while still sees the line move;
// the reply spans about twice the time-out.
TEST_P(ProgramsSim, AnUploadWaitsForAReplyThatSpansManySlowBlocks) {
    CoRegistry& source = Connect();
    DeviceIdle(source);
    ASSERT_EQ(source._CreateProgramInstances(RID_Program, 1), S_OK);
    std::string lines;
    for (int i = 1; i <= 300; ++i) lines += "Wait For Time " + std::to_string(i * 7919 % 10007) + "\r\n";
    const CByteArray text = Bytes(lines);
    SetBlob(source, {RID_Program, 0x8400, RID_cvxCabinet}, text);
    SetBlob(source, {RID_Program, 0x8400, RID_Code}, {0x00, 0x0A, 0, 0, 0, 1, 0, 0});
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    StatusWnd progress("Download", nullptr, 10);
    ASSERT_EQ(source.Download(&progress), S_OK);
    conns.back().Close();  // one line, one master at a time

    CoRegistry& copy = Connect();
    constexpr int kWatchMs = 3000, kBlockMs = 100;
    ini.Set("Commhub", "DirectReadTimeout", std::to_string(kWatchMs));
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set_key","key":"answer_chunk","value":64})"));
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"fault","kind":"delay","fn":90,"count":-1,"ms":)" + std::to_string(kBlockMs) + "}"));
    StatusWnd upload("Upload", nullptr, 10);
    EXPECT_EQ(copy.Upload(&upload), S_OK);
    for (const auto& r : boxes.Shown()) EXPECT_EQ(r.text.find("ailed"), std::string::npos) << r.text;
    EXPECT_EQ(Blob(copy, {RID_Program, 0x8400, RID_cvxCabinet}), text);
}

// An upload through the registry interface checks the uploaded motor: a
// custom motor that the motor files lack joins the user's motor file and is
// selected, without a question.
TEST_P(ProgramsSim, AnUploadedCustomMotorJoinsTheMotorFiles) {
    using namespace motorfields;
    const MotorDesc motor("Uploaded9", 0xFFFF, 8, 2048, 0, 10, 20, 0, 0, 0, 0.001, 40, 2.5, 10, 9, 4, 5000, 1, 9999,
                          "test", -1);
    auto describe = [](CoRegistry& reg) {
        RegistryIdType record[MAX_REGISTRY_DEPTH] = {};
        reg.GetRIDUserDefinedMotorData(record);
        reg.GetRegNode(Addr{record[0]})->SetAttribute(ATTR_EncodeGroup, TqlVariant(4));
        for (const auto& f : Servo()) MarkFunctionFlags(reg, {record[0], f.id}, false);
        MarkFunctionFlags(reg, {record[0], RID_CustomMotorFlag}, false);
        return record[0];
    };
    CoRegistry& source = Connect();
    DeviceIdle(source);
    const RegistryIdType record = describe(source);
    for (const auto& f : Servo()) {
        TqlVariant v = f.kind == MotorFieldKind::Text ? TqlVariant(motor.m_name) : TqlVariant(StoredValue(f, motor));
        ASSERT_EQ(source.SetAttribute(Addr{record, f.id}, ATTR_cvxValue, v), S_OK);
    }
    Set(source, {record, RID_CustomMotorFlag}, 1);
    // A download sends at least one user program.
    ASSERT_EQ(source._CreateProgramInstances(RID_Program, 1), S_OK);

    plat::ScopedMessageBoxAnswer boxes(IDOK);
    StatusWnd progress("Download", nullptr, 10);
    ASSERT_EQ(source.Download(&progress), S_OK);
    conns.back().Close();  // one line, one master at a time
    CoRegistry& copy = Connect(30);
    describe(copy);
    RegistryIdType found = 0;
    EXPECT_FALSE(copy._FindCustomServoMotorInstance(motor.m_name, found));
    // Creating the registry in this fresh home says that it has no motor
    // files; the upload and its motor check ask nothing.
    const size_t before = boxes.Shown().size();
    StatusWnd upload("Upload", nullptr, 10);
    EXPECT_EQ(copy.GetRegistryInterface()->Upload(&upload, 7), S_OK);
    EXPECT_TRUE(copy.IsCreated());
    for (size_t i = before; i < boxes.Shown().size(); ++i) ADD_FAILURE() << boxes.Shown()[i].text;
    ASSERT_TRUE(copy._FindCustomServoMotorInstance(motor.m_name, found));
    EXPECT_EQ(IntOf(copy, Addr{RID_MotorAxis, RID_cvxMotorType}), found);
    EXPECT_NE(dltest::ReadText(ini.File("motor.ddf")).find("Uploaded9"), std::string::npos);
}

// The option module's registry, every parameter object encoded, downloaded
// and uploaded into a fresh registry: every parameter comes back as it went,
// the true flags among them.
TEST_P(ProgramsSim, AWholeModuleRegistryComesBackEqual) {
    const auto rev = static_cast<RevEnum>(CoRegistry::kHighestInterfaceRev);
    auto made = std::make_unique<CoRegistry>();
    ASSERT_EQ(made->Create(REG_XOL4, rev), S_OK);
    made->_SetCreated();
    EXPECT_GT(wholetransfer::MarkForTransfer(*made), 500);
    // A project carries a user program and, for this module, its special programs.
    ASSERT_EQ(made->_CreateProgramInstances(RID_Program, 1), S_OK);
    ASSERT_EQ(made->_CreateProgramInstances(0x5063, 1), S_OK);
    CoRegistry& source = Open(std::move(made), 1, true);
    DeviceIdle(source);
    unsigned short driveType = 0;
    source.GetDriveType(driveType);

    plat::ScopedMessageBoxAnswer boxes(IDOK);
    StatusWnd progress("Download", nullptr, 10);
    ASSERT_EQ(source.GetRegistryInterface()->Download(&progress), S_OK);
    conns.back().Close();  // one line, one master at a time

    auto fresh = std::make_unique<CoRegistry>();
    ASSERT_EQ(fresh->Create(REG_XOL4, rev), S_OK);
    fresh->_SetCreated();
    wholetransfer::MarkForTransfer(*fresh);
    CoRegistry& copy = Open(std::move(fresh), 1, true);
    StatusWnd upload("Upload", nullptr, 10);
    ASSERT_EQ(copy.GetRegistryInterface()->Upload(&upload, driveType), S_OK);
    const std::vector<std::string> differing = wholetransfer::Differences(source, copy);
    std::string shown;
    for (const std::string& d : differing) shown += d + "\n";
    EXPECT_TRUE(differing.empty()) << shown;
}

// A Kor-3 project's download, new and with every value that travels edited:
// the reads that look for motion and running programs travel in one block;
// once the program flash is erased, the requests that create the objects and
// programs share the stream's blocks, so that they take no more round trips
// than their bytes need when every block is filled; a user program longer
// than a block among them. Replies still complete the requests they answer:
// the download succeeds, and an upload, whose table-size reads travel
// together, takes at most one round trip more than its bytes need and brings
// every parameter of the new project back.
TEST_P(ProgramsSim, ADownloadTakesNoMoreRoundTripsThanItsDatagramsNeed) {
    const auto rev = static_cast<RevEnum>(CoRegistry::kHighestInterfaceRev);
    struct Case {
        const char* what;
        bool edit;
        bool uploaded;  // uploaded again and compared
    } const cases[] = {{"a new project", false, true}, {"every value edited", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto made = std::make_unique<CoRegistry>();
        ASSERT_EQ(made->Create(REG_KOR3, rev), S_OK);
        made->_SetCreated();
        wholetransfer::MarkForTransfer(*made);
        if (c.edit) {
            // The drive's address stays the one the device answers at.
            TqlVariant address;
            ASSERT_EQ(made->GetAttribute(Addr{0x500D, 0x20DF}, ATTR_cvxValue, address), S_OK);
            EXPECT_GT(wholetransfer::EditEveryTravellingValue(*made), 200);
            ASSERT_EQ(made->SetAttribute(Addr{0x500D, 0x20DF}, ATTR_cvxValue, address), S_OK);
        }
        ASSERT_EQ(made->_CreateProgramInstances(RID_Program, 2), S_OK);
        std::string lines;
        for (int i = 1; i <= 40; ++i) lines += "Wait For Time " + std::to_string(i * 7919 % 10007) + "\r\n";
        SetBlob(*made, {RID_Program, 0x8400, RID_cvxCabinet}, Bytes(lines));
        SetBlob(*made, {RID_Program, 0x8400, RID_Code}, {0x00, 0x0A, 0, 0, 0, 1, 0, 0});
        SetBlob(*made, {RID_Program, 0x8401, RID_cvxCabinet}, Bytes("Wait For Time 1\r\n"));
        SetBlob(*made, {RID_Program, 0x8401, RID_Code}, {0x00, 0x0B});
        CoRegistry& source = Open(std::move(made), 1, true);
        DeviceIdle(source);
        unsigned short driveType = 0;
        source.GetDriveType(driveType);

        plat::ScopedMessageBoxAnswer boxes(IDOK);
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"clear_log"})"));
        StatusWnd progress("Download", nullptr, 10);
        ASSERT_EQ(source.GetRegistryInterface()->Download(&progress), S_OK);
        // What follows the erase are the creates, with no restart of the
        // stream between: the erase's answer left it in step.
        const std::vector<traffic::Block> blocks = traffic::Blocks(sim);
        const auto motionRead = std::find_if(blocks.begin(), blocks.end(), [](const traffic::Block& b) {
            return b.payload.find("5006206a0004") != std::string::npos;
        });
        ASSERT_NE(motionRead, blocks.end()) << "the download never looked for motion";
        EXPECT_NE(motionRead->payload.find("500a206b0004"), std::string::npos) << motionRead->payload;
        auto erase = std::find_if(blocks.rbegin(), blocks.rend(),
                                  [](const traffic::Block& b) { return b.payload.find("50122025") != std::string::npos; });
        ASSERT_NE(erase, blocks.rend()) << "the download never erased the program flash";
        const std::vector<traffic::Block> after(erase.base(), blocks.end());
        EXPECT_TRUE(std::none_of(after.begin(), after.end(), [](const traffic::Block& b) { return b.reset; }));
        const traffic::Traffic creates = traffic::Sum(after);
        EXPECT_GT(creates.requestBytes, 4 * traffic::kBlock);
        EXPECT_LE(creates.roundTrips, creates.Least())
            << creates.requestBytes << " bytes out, " << creates.answerBytes << " bytes back";
        conns.back().Close();  // one line, one master at a time
        if (!c.uploaded) continue;

        auto fresh = std::make_unique<CoRegistry>();
        ASSERT_EQ(fresh->Create(REG_KOR3, rev), S_OK);
        fresh->_SetCreated();
        wholetransfer::MarkForTransfer(*fresh);
        CoRegistry& copy = Open(std::move(fresh), 1, true);
        StatusWnd upload("Upload", nullptr, 10);
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"clear_log"})"));
        ASSERT_EQ(copy.GetRegistryInterface()->Upload(&upload, driveType), S_OK);
        const traffic::Traffic up = traffic::Read(sim);
        EXPECT_LE(up.roundTrips, up.Least() + 1) << up.requestBytes << " bytes out, " << up.answerBytes << " bytes back";
        std::string shown;
        for (const std::string& d : wholetransfer::Differences(source, copy)) shown += d + "\n";
        EXPECT_EQ(shown, "");
        EXPECT_EQ(Blob(copy, {RID_Program, 0x8400, RID_cvxCabinet}), Bytes(lines));
        conns.back().Close();
    }
}

// The erase goes out with the first read of its state in one message, and
// the download goes on only once the module reads 0: at once, after more
// reads, or never when it refuses the erase (then the read's 0 behind the
// refused write is not taken for an erased flash).
TEST_P(ProgramsSim, TheEraseTravelsWithItsFirstRead) {
    const struct {
        const char* what;
        int busyReads;   // reads until the module has erased
        bool refused;    // the module refuses the erase's write
        int eraseBlocks;  // blocks carrying the erase's write or reads
    } cases[] = {
        {"erased by the first read", 1, false, 1},
        {"erased by the third read", 3, false, 3},
        {"the erase refused", 1, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CoRegistry& source = Connect();
        DeviceIdle(source);
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set_key","key":"busy_reads","value":)" + std::to_string(c.busyReads) + "}"));
        const std::string erasePath = "[" + std::to_string(RID_SysProgram) + ",8229]";
        if (c.refused) {
            ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_error","path":)" + erasePath + R"(,"code":28955,"count":1})"));
        }
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"clear_log"})"));
        plat::ScopedMessageBoxAnswer boxes(IDOK);
        StatusWnd progress("Download", nullptr, 10);
        const HRESULT hr = source.Download(&progress);
        const std::vector<traffic::Block> blocks = traffic::Blocks(sim);
        int erase = 0;
        bool created = false;  // the creates began: SysProgram's comes first
        for (const traffic::Block& b : blocks) {
            created = created || b.payload.rfind(kSysProgramCreate, 0) == 0;
            if (b.payload.find("50122025") == std::string::npos) continue;
            ++erase;
            EXPECT_FALSE(created) << "the erase came after the creates began";
        }
        EXPECT_EQ(erase, c.eraseBlocks);
        const auto write = std::find_if(blocks.begin(), blocks.end(), [](const traffic::Block& b) {
            return b.payload.find("501220250005") != std::string::npos;
        });
        ASSERT_NE(write, blocks.end());
        EXPECT_NE(write->payload.find("501220250004", write->payload.find("501220250005")), std::string::npos)
            << write->payload;
        bool failedBox = false;
        for (const auto& r : boxes.Shown()) failedBox = failedBox || r.text == "Error, Failed Module Flash Memory Erase.";
        if (c.refused) {
            EXPECT_TRUE(FAILED(hr));
            EXPECT_TRUE(failedBox);
            EXPECT_FALSE(created) << "programs were sent to a flash that was not erased";
            ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_error","path":)" + erasePath + R"(,"code":28955,"count":0})"));
        } else {
            EXPECT_EQ(hr, S_OK);
            EXPECT_FALSE(failedBox);
            EXPECT_TRUE(created);
        }
        conns.back().Close();  // one line, one master at a time
    }
}

// The creates follow the erase without a restart of the stream's numbering:
// the erase's answer left both sides in step with nothing unfinished. A
// module whose answer to the first create's block names an older block is
// put back in step and sent the whole message again: the download completes
// and the module takes the creates once. A line that drops in that message
// fails the download, which says the module may be partly configured.
TEST_P(ProgramsSim, TheCreatesFollowTheEraseWithoutARestart) {
    // The first block after the motion check's and the erase's (and over TCP
    // the connect's restart, which goes ahead of the motion check).
    const std::string skip = GetParam() == Link::Tcp ? "3" : "2";
    const std::string outOfStep = R"("kind":"bad_block_id","fn":90,"skip":)" + skip;
    const std::string drop = R"("kind":"drop","fn":90,"count":-1,"skip":)" + skip;
    const struct {
        const char* what;
        const char* fault;  // on that block
        int restarts;       // after the erase
        bool completes;
    } cases[] = {
        {"in step", nullptr, 0, true},
        {"the module answers out of step", outOfStep.c_str(), 1, true},
        {"the line drops", drop.c_str(), 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CoRegistry& source = Connect();
        DeviceIdle(source);
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set_key","key":"busy_reads","value":1})"));
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"clear_log"})"));
        if (c.fault) {
            ASSERT_TRUE(sim.Cmd(std::string(R"({"cmd":"fault",)") + c.fault + "}"));
        }
        plat::ScopedMessageBoxAnswer boxes(IDOK);
        StatusWnd progress("Download", nullptr, 10);
        const HRESULT hr = source.Download(&progress);
        const std::vector<traffic::Block> blocks = traffic::Blocks(sim);
        const auto erase = std::find_if(blocks.rbegin(), blocks.rend(),
                                        [](const traffic::Block& b) { return b.payload.find("50122025") != std::string::npos; });
        ASSERT_NE(erase, blocks.rend());
        EXPECT_EQ(std::count_if(erase.base(), blocks.end(), [](const traffic::Block& b) { return b.reset; }), c.restarts);
        const std::vector<std::string> messages = sim.Messages();
        const auto creates = std::count_if(messages.begin(), messages.end(),
                                           [](const std::string& m) { return m.rfind(kSysProgramCreate, 0) == 0; });
        std::string shown;
        for (const auto& r : boxes.Shown()) shown += r.text + "\n";
        if (c.completes) {
            EXPECT_EQ(hr, S_OK) << shown;
            EXPECT_EQ(creates, 1);
        } else {
            EXPECT_TRUE(FAILED(hr));
            EXPECT_EQ(creates, 0);
            EXPECT_NE(shown.find("may hold an erased or partial configuration"), std::string::npos) << shown;
        }
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"clear_faults"})"));
        conns.back().Close();  // one line, one master at a time
    }
}

// A program the device refuses to give fails the upload: the project is not
// taken as uploaded with that program missing. Each case refuses one
// program table's first instance.
TEST_P(ProgramsSim, AnUploadWhoseProgramTheDeviceRefusesFails) {
    CoRegistry& source = Connect();
    DeviceIdle(source);
    ASSERT_EQ(source._CreateProgramInstances(RID_Program, 1), S_OK);
    SetBlob(source, {RID_Program, 0x8400, RID_cvxCabinet}, Bytes("Wait For Time 1\r\n"));
    SetBlob(source, {RID_Program, 0x8400, RID_Code}, {0x00, 0x0A, 0, 0, 0, 1, 0, 0});
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    StatusWnd progress("Download", nullptr, 10);
    ASSERT_EQ(source.Download(&progress), S_OK);
    conns.back().Close();  // one line, one master at a time
    const struct {
        const char* table;
        RegistryIdType object;
    } cases[] = {{"a system program", RID_SysProgram}, {"a user program", static_cast<RegistryIdType>(RID_Program)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        CoRegistry& copy = Connect();
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_error","path":[)" + std::to_string(c.object) + R"(,33792],"code":28928,"count":1})"));
        StatusWnd upload("Upload", nullptr, 10);
        EXPECT_TRUE(FAILED(copy.Upload(&upload)));
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_error","path":[)" + std::to_string(c.object) + R"(,33792],"code":28928,"count":0})"));
        conns.back().Close();
    }
}

INSTANTIATE_TEST_SUITE_P(Links, ProgramsSim, testing::Values(Link::Tcp, Link::Rtu), LinkName);

}  // namespace
