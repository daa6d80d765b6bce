// The Modbus map in the program, as a user works it and as a Modbus master
// sees it: File > New makes a Kor-3 project, a variable is assigned on the
// Modbus page chosen in the project's tree, the map is saved as CSV, read and
// rewritten at another address by Python's csv module, deleted and loaded
// back, then downloaded to the simulated drive, where a libmodbus client
// reads the variable's value at the mapped register; a second new project's
// upload brings the map back.
#include "corelib/IKor3Variables.h"
#include "corelib/TqlWinRegistry.h"
#include "projmodel/fieldbus/ModbusAddressDlg.h"
#include "projmodel/fieldbus/UApp3Variables.h"
#include "projmodel/fieldbus/vmVariables.h"
#include "projmodel/programs/DragDataNode.h"
#include "tests/projmodel/fieldbus/PythonCsv.h"
#include "tests/projmodel/io/KorProgramSim.h"

#include <modbus.h>

#include <cerrno>

namespace {

using namespace korprogram;

constexpr RegistryIdType kDriveType[5] = {0x5006, 0x20F0, 0, 0, 0};

class ModbusProgram : public KorProgramSim {
protected:
    void SetUp() override {
        TqlWinRegistry().SetUserLevel("ModbusLevel", USER_LEVEL_SYSTEM);
        KorProgramSim::SetUp();
    }
    // The drive type's variable in a project (each registry has handles of its own).
    static int DriveTypeHandle(ZentarBaseDoc& doc) {
        int handle = 0;
        IKor3Variables* vars = nullptr;
        if (FAILED(doc.GetRegistry()->GetZentarVariables(&vars)) || !vars) return 0;
        vars->GetVarHandle(kDriveType, handle);
        vars->Release();
        return handle;
    }
    void TearDown() override {
        vmVariables::SetFileChooser({});
        vmVariables::SetAddressAsker({});
        KorProgramSim::TearDown();
    }
};

TEST_F(ModbusProgram, AMapEditedOnItsPageGoesThroughCsvToTheDriveWhereAModbusMasterReadsIt) {
    ZentarBaseDoc* doc = NewProject(true);
    ASSERT_NE(doc, nullptr);
    CUApp* uapp = doc->GetUApp();
    ASSERT_NE(uapp, nullptr);
    auto* node = dynamic_cast<UApp3Variables*>(uapp->GetUappRoot()->FindNode(UAppNodeBase::idVariables));
    ASSERT_NE(node, nullptr);
    auto* page = dynamic_cast<vmVariables*>(Choose(*doc, node));
    ASSERT_NE(page, nullptr);

    // The drive type, assigned at 40005 through the address dialog.
    const int driveType = DriveTypeHandle(*doc);
    ASSERT_GT(driveType, 0);
    ASSERT_NE(page->GetTreeTop(), nullptr);
    DragDataNode* leaf = page->GetTreeTop()->FindHandle(static_cast<unsigned>(driveType));
    ASSERT_NE(leaf, nullptr);
    page->SelectTreeNode(leaf);
    vmVariables::SetAddressAsker([](ModbusAddressDlg& dlg) {
        dlg.SetAddress(40005);
        return IDOK;
    });
    page->Assign();
    ASSERT_NE(node->GetMap().FindAssignment(driveType), nullptr);
    EXPECT_EQ(node->GetMap().FindAssignment(driveType)->address, 40005);
    Shot("modbus_program_page");

    // Saved as CSV; Python's csv module reads it and writes it back with the
    // variable at 40009.
    const std::string saved = home.File("modbus_saved.csv"), edited = home.File("modbus_edited.csv");
    vmVariables::SetFileChooser([&](bool) { return saved; });
    page->Save();
    const std::string out = RunPython(R"(import csv, sys
saved, edited = sys.argv[1].split('|')
rows = [r for r in csv.reader(open(saved, newline='')) if r and not r[0].startswith(';') and not r[0].startswith('[MODBUS]')]
assert len(rows) == 1 and rows[0][0] == 'MotorAxis.DriveType' and rows[0][3] == '40005', rows
rows[0][3] = '40009'
with open(edited, 'w', newline='') as f:
    f.write('; written by a script\r\n[MODBUS]\r\n')
    csv.writer(f).writerows(rows)
print('ok')
)", saved + "|" + edited);
    ASSERT_EQ(out, "ok\n");
    page->DeleteAll();
    EXPECT_EQ(node->GetMap().GetCount(), 0);
    vmVariables::SetFileChooser([&](bool) { return edited; });
    page->Load();
    ASSERT_NE(node->GetMap().FindAssignment(driveType), nullptr);
    EXPECT_EQ(node->GetMap().FindAssignment(driveType)->address, 40009);
    EXPECT_EQ(page->ListHandles(), std::vector<int>{driveType});

    // The project goes to the drive, which takes the project's drive type.
    unsigned short held = 0;
    ASSERT_EQ(doc->GetRegistry()->GetDriveType(held), S_OK);
    boxes.clear();
    ASSERT_TRUE(Download(*doc)) << AllBoxes();
    EXPECT_TRUE(boxes.empty()) << AllBoxes();

    // A Modbus master reads the drive type at 40009 (holding register 8);
    // the register beside it is not mapped.
    modbus_t* master = modbus_new_tcp("127.0.0.1", sim.TcpPort());
    ASSERT_NE(master, nullptr);
    modbus_set_slave(master, 1);
    modbus_set_response_timeout(master, 5, 0);
    ASSERT_EQ(modbus_connect(master), 0) << modbus_strerror(errno);
    uint16_t reg = 0;
    EXPECT_EQ(modbus_read_registers(master, 8, 1, &reg), 1) << modbus_strerror(errno);
    EXPECT_EQ(reg, held);
    EXPECT_EQ(modbus_read_registers(master, 9, 1, &reg), -1);
    EXPECT_EQ(errno, EMBXILADD);
    modbus_close(master);
    modbus_free(master);

    // A second new project's upload brings the map back.
    boxes.clear();
    ZentarBaseDoc* copy = UploadIntoNewProject();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(boxes.size(), 1u) << AllBoxes();  // whether the NVM values come too
    auto* back = dynamic_cast<UApp3Variables*>(copy->GetUApp()->GetUappRoot()->FindNode(UAppNodeBase::idVariables));
    ASSERT_NE(back, nullptr);
    const int copied = DriveTypeHandle(*copy);
    ASSERT_NE(back->GetMap().FindAssignment(copied), nullptr);
    EXPECT_EQ(back->GetMap().FindAssignment(copied)->address, 40009);
}

}  // namespace
