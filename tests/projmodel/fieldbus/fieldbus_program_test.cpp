// The DeviceNet, Profibus and Ethernet pages in the program, as a user works
// them against the simulated drive: File > New makes a Kor-3DN, a Kor-3PB
// and a Kor-3E project, the pages are chosen in the project's tree, a
// variable is dropped on the DeviceNet assembly map and dragged from the
// variables tree onto a Profibus module and an Ethernet block, each project
// is downloaded to a drive that reports its module, and online the DeviceNet
// page's lights and connections table follow the drive's module and
// connections, the Profibus data view shows the words the drive's module
// exchanges, and the packed control and status words' "Online Status" shows
// the drive's words. An upload into a second new project of each kind
// brings its map back equal.
#include "corelib/IKor3Variables.h"
#include "corelib/TqlWinRegistry.h"
#include "projmodel/fieldbus/ModuleBlobMap.h"
#include "projmodel/fieldbus/PackedWords.h"
#include "projmodel/fieldbus/UApp3Dn.h"
#include "projmodel/fieldbus/UApp3Ethernet.h"
#include "projmodel/fieldbus/UApp3Pb.h"
#include "projmodel/fieldbus/ZentarDeviceNet.h"
#include "projmodel/fieldbus/vmDn.h"
#include "projmodel/fieldbus/vmEthernet.h"
#include "projmodel/fieldbus/vmPb.h"
#include "projmodel/programs/DragDataNode.h"
#include "projmodel/programs/DragTreeTables.h"
#include "registry/CoRegistry.h"
#include "registry/VariantInt.h"
#include "tests/projmodel/fieldbus/RegistryVariables.h"
#include "tests/projmodel/io/KorProgramSim.h"
#include "viewkit/CSoftView.h"
#include "viewkit/CoSvcSplitterCtrl.h"
#include "viewkit/CoSvcTabCtrl.h"
#include "viewkit/CoSvcTreeCtrl.h"
#include "viewkit/SvcDragFormats.h"
#include "viewkit/editors/SvcPbTreeHelper.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTabBar>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using namespace korprogram;

constexpr UINT kKor3DnTemplate = 3301, kKor3PbTemplate = 3298, kKor3ETemplate = 3305;

class FieldbusProgram : public KorProgramSim {
protected:
    void SetUp() override {
        TqlWinRegistry().SetUserLevel("DeviceNetLevel", USER_LEVEL_SYSTEM);
        TqlWinRegistry().SetUserLevel("ProfibusLevel", USER_LEVEL_SYSTEM);
        KorProgramSim::SetUp();
    }
    // File > New of that kind at the drive's address, with one user program.
    ZentarBaseDoc* NewOf(UINT id, const char* kind, bool program) {
        ZentarBaseDoc* doc = NewProjectThroughMenu(*app, FindTemplate(*app, id), QString::fromLatin1(kind));
        if (!doc || !doc->_SetAddress(1)) return nullptr;
        if (program && FAILED(doc->GetCoRegistry()._CreateProgramInstances(0x500A, 1))) return nullptr;
        return doc;
    }
    // The drive made for the project, its identity naming the fieldbus
    // module (option words 2 and 3).
    void DriveWithModule(ZentarBaseDoc& doc, unsigned option2, unsigned option3) {
        ASSERT_NO_FATAL_FAILURE(roundtrip::MakeDriveFor(sim, doc));
        unsigned short driveType = 0;
        ASSERT_EQ(doc.GetRegistry()->GetDriveType(driveType), S_OK);
        RevEnum rev = REV_0;
        unsigned short base = 0;
        doc.GetRegistry()->GetInterfaceRev(rev, base);
        char identity[200];
        std::snprintf(identity, sizeof identity,
                      R"({"cmd":"set_identity","registers":[2837,1,%u,%u,%u,%u,%u,16689,8224,16946,8224,%u,%u,0,0]})",
                      static_cast<unsigned>(doc.GetProductSubGroupFromRegistry()), static_cast<unsigned>(driveType),
                      static_cast<unsigned>(roundtrip::kKor3Module), option2, option3, static_cast<unsigned>(base),
                      static_cast<unsigned>(rev));
        ASSERT_TRUE(sim.Cmd(identity));
    }
    bool DownloadTo(ZentarBaseDoc& doc) {
        PickFirstScannedDevice(nullptr, nullptr);
        app->Frame()->SendCommand(kDownload);
        return doc.IsConnected();
    }
    // The drive holds hex at the project's parameter, padded with zeros to
    // the parameter's size in the project.
    void Hold(ZentarBaseDoc& doc, std::vector<RegistryIdType> path, std::string hex) {
        path.resize(5, 0);
        TqlVariant v;
        ASSERT_EQ(doc.GetRegistry()->GetAttribute(path.data(), ATTR_cvxValue, v), S_OK);
        const size_t size = static_cast<size_t>(v.GetSize()) * 2;
        ASSERT_LE(hex.size(), size);
        hex.resize(size, '0');
        std::string at;
        for (RegistryIdType id : path)
            if (id) at += (at.empty() ? "" : ",") + std::to_string(id);
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set","path":[)" + at + R"(],"value":")" + hex + "\"}"));
    }
    static CByteArray DnTable(ZentarBaseDoc& doc) {
        const RegistryIdType at[5] = {ZentarDeviceNet::kDevicenet, ZentarDeviceNet::kDnAssembly,
                                      ZentarDeviceNet::kAssemblyTable, 0, 0};
        return StoredBytes(doc.GetRegistry(), at);
    }
    static int FirstOfType(ZentarBaseDoc& doc, int type) {
        IKor3Variables* vars = nullptr;
        if (FAILED(doc.GetRegistry()->GetZentarVariables(&vars)) || !vars) return 0;
        const int handle = FirstVariableOfType(vars, type);
        vars->Release();
        return handle;
    }
    // The stored module map of a Profibus or Ethernet project.
    static CByteArray ModuleBlob(ZentarBaseDoc& doc, RegistryIdType object, RegistryIdType modules) {
        const RegistryIdType at[5] = {object, modules, ModuleBlobMap::kAssignments, 0, 0};
        return StoredBytes(doc.GetRegistry(), at);
    }
    // The module tree of a page control in the project's window.
    static SvcPbTreeHelper* ModuleTree(ZentarBaseDoc& doc, UINT id) {
        auto* view = dynamic_cast<QWidget*>(doc.GetFirstView());
        if (!view) return nullptr;
        for (SvcPbTreeHelper* t : view->findChildren<SvcPbTreeHelper*>()) {
            QWidget* item = t->parentWidget() ? t->parentWidget()->parentWidget() : nullptr;
            if (item && item->property("ctrlId").toUInt() == id) return t;
        }
        return nullptr;
    }
    // A control of the project's page by its id, in the page or in the
    // pages of its tabs and splitters.
    static SvcSoftControl* PageControl(CSoftView* view, int id) {
        for (size_t i = 0; view && i < view->GetControlCount(); ++i) {
            SvcSoftControl* c = view->GetControlObject(i);
            int cid = 0;
            if (c && SUCCEEDED(c->GetControlId(&cid)) && cid == id) return c;
            SvcSoftControl* found = nullptr;
            if (auto* tab = dynamic_cast<CoSvcTabCtrl*>(c))
                for (size_t p = 0; !found && p < tab->PageCount(); ++p) found = PageControl(tab->PageView(p), id);
            if (auto* split = dynamic_cast<CoSvcSplitterCtrl*>(c))
                for (int p = 0; !found && p < 2; ++p) found = PageControl(split->Pane(p), id);
            if (found) return found;
        }
        return nullptr;
    }
    // The first variable of a 16-bit type that a page's variables tree
    // offers and a module tree's item takes, and the drag the variables tree
    // makes of it.
    static std::unique_ptr<QMimeData> DragOfWord(ZentarBaseDoc& doc, UINT treeId, TqlNode<>* top,
                                                 SvcPbTreeHelper* target, uint32_t item, int& handle) {
        handle = 0;
        auto* view = dynamic_cast<ZentarView*>(doc.GetFirstView());
        auto* tree = view ? dynamic_cast<CoSvcTreeCtrl*>(PageControl(view->GetSoftView(), static_cast<int>(treeId)))
                          : nullptr;
        IKor3Variables* vars = nullptr;
        if (!tree || !top || !target || FAILED(doc.GetRegistry()->GetZentarVariables(&vars)) || !vars) return nullptr;
        std::function<TqlNode<>*(TqlNode<>*)> find = [&](TqlNode<>* n) -> TqlNode<>* {
            for (; n; n = n->GetNext()) {
                auto* d = dynamic_cast<DragDataNode*>(n);
                int h = 0;
                TqlVariant type;
                int64_t t = 0;
                if (d && d->GetDragType() == DRAG_HANDLE && d->GetDragData(h) &&
                    SUCCEEDED(vars->GetVarHandleAttribute(h, ATTR_AtomicDataType, type)) && VariantToInt64(type, t) &&
                    (t == 1 || t == 3) && target->CanAssignHandle(h, item)) {
                    handle = h;
                    return n;
                }
                if (TqlNode<>* below = n->GetChild() ? find(n->GetChild()->FindHead()) : nullptr) return below;
            }
            return nullptr;
        };
        TqlNode<>* leaf = find(top);
        vars->Release();
        return leaf ? tree->_GetDragObject(tree->GetNodeValue(leaf)) : nullptr;
    }
    // Drags data over an item of a module tree and drops it there, as Qt
    // delivers a drag: the drop reaches the tree only when it took the entry.
    static bool DropOnModuleTree(SvcPbTreeHelper* tree, uint32_t item, const QMimeData* data) {
        if (!tree || !data) return false;
        tree->expandAll();
        QTreeWidgetItem* node = tree->NodeOf(item);
        if (!node) return false;
        tree->scrollToItem(node);
        const QPoint at = tree->visualItemRect(node).center();
        QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        enter.ignore();
        QCoreApplication::sendEvent(tree->viewport(), &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        drop.ignore();
        QCoreApplication::sendEvent(tree->viewport(), &drop);
        return drop.isAccepted();
    }
    // The labels of a module tree, depth first.
    static std::vector<std::string> Labels(QTreeWidget* tree) {
        std::vector<std::string> out;
        std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* n) {
            out.push_back(n->text(0).toStdString());
            for (int i = 0; i < n->childCount(); ++i) walk(n->child(i));
        };
        for (int i = 0; tree && i < tree->topLevelItemCount(); ++i) walk(tree->topLevelItem(i));
        return out;
    }
    // Shows a tab of a page's tab control by its caption.
    static bool ShowTab(ZentarBaseDoc& doc, const QString& caption) {
        auto* view = dynamic_cast<QWidget*>(doc.GetFirstView());
        for (QTabBar* tabs : view ? view->findChildren<QTabBar*>() : QList<QTabBar*>())
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->tabText(i) == caption && tabs->isTabVisible(i)) {
                    tabs->setCurrentIndex(i);
                    return true;
                }
        return false;
    }
    // A second new project of that kind takes the drive's project by Device > Upload.
    ZentarBaseDoc* UploadInto(UINT id, const char* kind) {
        app->Frame()->SendCommand(kDisconnect);
        ZentarBaseDoc* copy = NewOf(id, kind, false);
        if (!copy) return nullptr;
        boxes.clear();
        PickFirstScannedDevice(nullptr, nullptr);
        app->Frame()->SendCommand(kUpload);
        return copy;
    }
    // The project's node of that type, chosen in its tree, and its page once
    // all of the page's dialogs are loaded (null: no node or no such page).
    template <class Node, class Page>
    static Page* PageOf(ZentarBaseDoc& doc, UAppNodeBase::enumTypeID nodeType, Node*& node) {
        node = dynamic_cast<Node*>(doc.GetUApp()->GetUappRoot()->FindNode(nodeType));
        auto* page = node ? dynamic_cast<Page*>(Choose(doc, node)) : nullptr;
        if (!page || !ProcessUntil([&] { return page->LoadedMask() == Page::kComplete; })) return nullptr;
        return page;
    }
    // The Hex text of a word row of an online word view.
    static std::string Hex(const ModuleWordsView& view, int direction, size_t record, size_t column = 1) {
        const auto& records = view.Records(direction);
        return record < records.size() && records[record].row ? records[record].row->ElementAt(column).GetValue()
                                                               : std::string("<no row>");
    }
    bool Online(ZentarBaseDoc& doc, UINT on) {
        if (doc.GetRegistry()->SetOnlineStatus(static_cast<int>(on)) != S_OK) return false;
        return ProcessUntil([&] { return doc.GetUApp()->GetOnlineStatus() == on; });
    }
};

TEST_F(FieldbusProgram, TheDeviceNetAndProfibusPagesAreWorkedFromTheTreeAndGoOnlineToTheDrive) {
    // A Kor-3DN project: the DeviceNet page from the tree, a bit variable
    // dropped on the first bit of assembly block 1.
    ZentarBaseDoc* doc = NewOf(kKor3DnTemplate, "Kor-3DN Setup", true);
    ASSERT_NE(doc, nullptr);
    UApp3Dn* dnNode = nullptr;
    auto* dn = PageOf<UApp3Dn, vmDn>(*doc, UAppNodeBase::idDn, dnNode);
    ASSERT_NE(dn, nullptr) << "a Kor-3DN project has a DeviceNet node and page";
    const int bit = FirstOfType(*doc, 7);
    ASSERT_NE(bit, 0);
    ASSERT_NE(dn->BlockItem(1), nullptr);
    ASSERT_TRUE(dn->DropOnItem(dn->BlockItem(1), bit));
    EXPECT_EQ(dnNode->GetMap().GetAssemblyBlock(1)->words[0].cells[15].handle, bit);
    EXPECT_FALSE(DnTable(*doc).empty()) << "the drop is written to the assembly table";
    Shot("fieldbus_program_devicenet");

    // The drive reports a DeviceNet module on line (network status 3) and
    // in operation (module status 2).
    ASSERT_NO_FATAL_FAILURE(DriveWithModule(*doc, 0x02, 0x01));
    ASSERT_NO_FATAL_FAILURE(Hold(*doc, {0x502E, 0x5146, 0x218D}, "0003"));
    ASSERT_NO_FATAL_FAILURE(Hold(*doc, {0x502E, 0x5146, 0x218E}, "0002"));
    boxes.clear();
    ASSERT_TRUE(DownloadTo(*doc)) << AllBoxes();
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    // Its polled connection (instance 1) established at 250 ms once the
    // project is on the drive (the download creates the connections), the
    // others not yet there.
    for (RegistryIdType instance = 0xBC00; instance <= 0xBC03; ++instance) {
        const bool polled = instance == 0xBC01;
        ASSERT_NO_FATAL_FAILURE(Hold(*doc, {0x502E, 0x502F, instance, 0x2170}, polled ? "0003" : "0000"));
        ASSERT_NO_FATAL_FAILURE(Hold(*doc, {0x502E, 0x502F, instance, 0x218A}, polled ? "000000FA" : "00000000"));
    }
    ASSERT_TRUE(Online(*doc, 1));
    dn = dynamic_cast<vmDn*>(Choose(*doc, dnNode));
    ASSERT_NE(dn, nullptr);
    EXPECT_TRUE(dn->Connections().IsOnline());
    EXPECT_TRUE(ProcessUntil([&] {
        return dn->Connections().ShownNetworkLight().on == DnConnectionCalcObject::kGreen &&
               dn->Connections().ShownModuleLight().on == DnConnectionCalcObject::kGreen;
    })) << dn->Connections().ShownNetworkLight().on << " " << dn->Connections().ShownModuleLight().on;
    EXPECT_FALSE(dn->Connections().ShownNetworkLight().blink);
    Shot("fieldbus_program_devicenet_online");
    // The Connections tab: the polled connection's row and light from the drive.
    EXPECT_TRUE(ProcessUntil([&] { return dn->Connections().RowText(1, 2) == "250"; }))
        << dn->Connections().RowText(1, 2);
    EXPECT_EQ(dn->Connections().RowText(1, 0), "Polled");
    EXPECT_EQ(dn->Connections().ShownConnectionLight(0).on, DnConnectionCalcObject::kGreen) << "polled";
    EXPECT_EQ(dn->Connections().ShownConnectionLight(3).on, DnConnectionCalcObject::kGrey) << "explicit";
    EXPECT_EQ(dn->Connections().RowText(0, 2), "0");
    ASSERT_TRUE(ShowTab(*doc, "Connections"));
    Shot("fieldbus_program_devicenet_connections");
    ASSERT_TRUE(Online(*doc, 0));

    // A second new Kor-3DN project's Device > Upload brings the assembly
    // table back: the dropped variable sits again on bit 0 of block 1.
    ZentarBaseDoc* dnCopy = UploadInto(kKor3DnTemplate, "Kor-3DN Setup");
    ASSERT_NE(dnCopy, nullptr);
    EXPECT_EQ(DnTable(*dnCopy), DnTable(*doc)) << AllBoxes();
    UApp3Dn* dnBack = nullptr;
    ASSERT_NE((PageOf<UApp3Dn, vmDn>(*dnCopy, UAppNodeBase::idDn, dnBack)), nullptr);
    const int copiedBit = FirstOfType(*dnCopy, 7);
    ASSERT_NE(copiedBit, 0);
    ASSERT_NE(dnBack->GetMap().GetAssemblyBlock(1), nullptr);
    EXPECT_EQ(dnBack->GetMap().GetAssemblyBlock(1)->words[0].cells[15].handle, copiedBit);
    app->Frame()->SendCommand(kDisconnect);

    // A Kor-3PB project: a send and a receive module of two words each.
    ZentarBaseDoc* pbDoc = NewOf(kKor3PbTemplate, "Kor-3PB Setup", true);
    ASSERT_NE(pbDoc, nullptr);
    UApp3Pb* pbNode = nullptr;
    auto* pb = PageOf<UApp3Pb, vmPb>(*pbDoc, UAppNodeBase::idPb, pbNode);
    ASSERT_NE(pb, nullptr) << "a Kor-3PB project has a Profibus node and page";
    pb->Command(vmPb::kSendSize, 2);
    pb->Command(vmPb::kAddSendModule, 0);
    pb->Command(vmPb::kReceiveSize, 2);
    pb->Command(vmPb::kAddReceiveModule, 0);
    ASSERT_EQ(pbNode->GetMap().GetSendList().size(), 1u);
    ASSERT_EQ(pbNode->GetMap().GetReceiveList().size(), 1u);
    // A 16-bit variable dragged from the variables tree onto word 0 of the receive module.
    ASSERT_TRUE(ShowTab(*pbDoc, "Master Receive"));
    int word = 0;
    SvcPbTreeHelper* receiveTree = ModuleTree(*pbDoc, vmPb::kReceiveTree);
    std::unique_ptr<QMimeData> drag =
        DragOfWord(*pbDoc, vmPb::kVariablesTree, pb->DragTreeTop(), receiveTree, PbItem(0, 1, kPbNone), word);
    ASSERT_NE(drag, nullptr) << "the variables tree offers a 16-bit variable";
    ASSERT_TRUE(DropOnModuleTree(receiveTree, PbItem(0, 1, kPbNone), drag.get()));
    EXPECT_EQ(pbNode->GetMap().GetReceiveList()[0].words[1].type, kModWord16);
    EXPECT_EQ(pbNode->GetMap().GetReceiveList()[0].words[1].handle, word);
    Shot("fieldbus_program_profibus_dropped");
    const CByteArray pbBlob = ModuleBlob(*pbDoc, ZentarProfibus::kProfibus, ZentarProfibus::kModules);
    EXPECT_GT(pbBlob.size(), 8u) << "the drop is written to the assignments";
    // Packed bits on, two control words and one status word.
    UApp3PackedWords* wordsNode = nullptr;
    auto* words = PageOf<UApp3PackedWords, vmPackedWords>(*pbDoc, UAppNodeBase::idControlWords, wordsNode);
    ASSERT_NE(words, nullptr);
    TqlVariant on(1L);
    words->SetAttribute(vmPackedWords::kEnable, ATTR_cvxValue, on);
    ASSERT_EQ(words->ChangeCount(2), 1);
    words = PageOf<UApp3PackedWords, vmPackedWords>(*pbDoc, UAppNodeBase::idStatusWords, wordsNode);
    ASSERT_NE(words, nullptr);
    ASSERT_EQ(words->ChangeCount(1), 1);
    ASSERT_NO_FATAL_FAILURE(DriveWithModule(*pbDoc, 0x04, 0x02));
    boxes.clear();
    ASSERT_TRUE(DownloadTo(*pbDoc)) << AllBoxes();
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    // The drive's module exchanges words: the master sends 1234 5678 and
    // receives 9ABC DEF0; the first control word is 8001, the status word 0010.
    ASSERT_NO_FATAL_FAILURE(Hold(*pbDoc, {0x503B, 0x5151, 0x21F7}, "12345678"));
    ASSERT_NO_FATAL_FAILURE(Hold(*pbDoc, {0x503B, 0x5151, 0x21F8}, "9ABCDEF0"));
    ASSERT_NO_FATAL_FAILURE(Hold(*pbDoc, {0x5201, 0x5202, 0xAB00, 0x219B}, "8001"));
    ASSERT_NO_FATAL_FAILURE(Hold(*pbDoc, {0x5201, 0x5203, 0xAA00, 0x219B}, "0010"));
    ASSERT_TRUE(Online(*pbDoc, 1));
    pb = dynamic_cast<vmPb*>(Choose(*pbDoc, pbNode));
    ASSERT_NE(pb, nullptr);
    EXPECT_TRUE(pb->OnlineData().IsOnline());
    ASSERT_EQ(pb->OnlineData().Records(0).size(), 2u);
    ASSERT_EQ(pb->OnlineData().Records(1).size(), 2u);
    ASSERT_NE(pb->OnlineData().Root(), nullptr);
    EXPECT_EQ(pb->OnlineData().Root()->ElementAt(0).GetValue(), "Master Send Data");
    EXPECT_TRUE(ProcessUntil([&] {
        return Hex(pb->OnlineData(), 0, 0) == "0x1234" && Hex(pb->OnlineData(), 0, 1) == "0x5678" &&
               Hex(pb->OnlineData(), 1, 0) == "0x9ABC" && Hex(pb->OnlineData(), 1, 1) == "0xDEF0";
    })) << Hex(pb->OnlineData(), 0, 0) << " " << Hex(pb->OnlineData(), 1, 1);
    EXPECT_TRUE(ShowTab(*pbDoc, "Online Data"));
    Shot("fieldbus_program_profibus_online");

    // The control and status words' "Online Status" tabs: word 0 with its bits.
    struct WordsCase {
        UAppNodeBase::enumTypeID node;
        size_t rows;
        const char* first;
        const char* shot;
    } cases[] = {{UAppNodeBase::idControlWords, 2, "0x8001", "fieldbus_program_control_words_online"},
                 {UAppNodeBase::idStatusWords, 1, "0x0010", "fieldbus_program_status_words_online"}};
    for (const WordsCase& c : cases) {
        SCOPED_TRACE(c.shot);
        words = PageOf<UApp3PackedWords, vmPackedWords>(*pbDoc, c.node, wordsNode);
        ASSERT_NE(words, nullptr);
        EXPECT_TRUE(words->OnlineView().IsOnline());
        ASSERT_EQ(words->OnlineView().Records(0).size(), c.rows);
        EXPECT_TRUE(ProcessUntil([&] { return Hex(words->OnlineView(), 0, 0, 2) == c.first; }))
            << Hex(words->OnlineView(), 0, 0, 2);
        EXPECT_TRUE(ShowTab(*pbDoc, "Online Status"));
        Shot(c.shot);
    }
    ASSERT_TRUE(Online(*pbDoc, 0));

    // A second new Kor-3PB project's Device > Upload brings the modules and
    // the assignment back, and its Profibus page shows them.
    ZentarBaseDoc* pbCopy = UploadInto(kKor3PbTemplate, "Kor-3PB Setup");
    ASSERT_NE(pbCopy, nullptr);
    EXPECT_EQ(ModuleBlob(*pbCopy, ZentarProfibus::kProfibus, ZentarProfibus::kModules), pbBlob) << AllBoxes();
    UApp3Pb* pbBack = nullptr;
    ASSERT_NE((PageOf<UApp3Pb, vmPb>(*pbCopy, UAppNodeBase::idPb, pbBack)), nullptr);
    ASSERT_EQ(pbBack->GetMap().GetSendList().size(), 1u);
    ASSERT_EQ(pbBack->GetMap().GetReceiveList().size(), 1u);
    EXPECT_EQ(vmPb::ModuleListTexts(pbBack->GetMap().GetSendList()), std::vector<std::string>{"MODULE #0  2 Words"});
    EXPECT_EQ(pbBack->GetMap().GetReceiveList()[0].words[1].type, kModWord16);
    const int wordBack = pbBack->GetMap().GetReceiveList()[0].words[1].handle;
    ASSERT_NE(wordBack, 0);
    TqlVariant name;
    IKor3Variables* vars = nullptr;
    ASSERT_EQ(pbCopy->GetRegistry()->GetZentarVariables(&vars), S_OK);
    EXPECT_EQ(vars->GetVarHandleAttribute(wordBack, ATTR_cvxUserAddr, name), S_OK);
    vars->Release();
    ASSERT_TRUE(ShowTab(*pbCopy, "Master Receive"));
    const std::vector<std::string> labels = Labels(ModuleTree(*pbCopy, vmPb::kReceiveTree));
    EXPECT_NE(std::find_if(labels.begin(), labels.end(),
                           [&](const std::string& l) { return l.find(name.GetText()) != std::string::npos; }),
              labels.end())
        << "the receive tree names the uploaded variable " << name.GetText();
    Shot("fieldbus_program_profibus_uploaded");
    app->Frame()->SendCommand(kDisconnect);
}

// The DeviceNet page online polls the drive's MAC id and baud rate, which
// are settings the project keeps: a drive that holds others than the
// project (set on the drive since the download) has them read as the
// drive's own values, and the project's settings and its changed mark stay.
TEST_F(FieldbusProgram, TheDeviceNetPageOnlineLeavesTheProjectsMacIdAndBaudRateAsTheyAre) {
    ZentarBaseDoc* doc = NewOf(kKor3DnTemplate, "Kor-3DN Setup", false);
    ASSERT_NE(doc, nullptr);
    ASSERT_NO_FATAL_FAILURE(DriveWithModule(*doc, 0x02, 0x01));
    ASSERT_NO_FATAL_FAILURE(Hold(*doc, {0x502E, 0x5146, 0x218D}, "0003"));
    ASSERT_NO_FATAL_FAILURE(Hold(*doc, {0x502E, 0x5146, 0x218E}, "0002"));
    for (RegistryIdType instance = 0xBC00; instance <= 0xBC03; ++instance) {
        ASSERT_NO_FATAL_FAILURE(Hold(*doc, {0x502E, 0x502F, instance, 0x2170}, "0000"));
        ASSERT_NO_FATAL_FAILURE(Hold(*doc, {0x502E, 0x502F, instance, 0x218A}, "00000000"));
    }
    boxes.clear();
    ASSERT_TRUE(DownloadTo(*doc)) << AllBoxes();
    // The settings: the project's value, and another one the drive takes.
    struct Setting {
        std::vector<RegistryIdType> path;
        long project = 0, drive = 0;
    } settings[] = {{{0x502E, 0x5024, 0x2048}}, {{0x502E, 0x5024, 0x202C}}};
    auto ids = [](const std::vector<RegistryIdType>& path) {
        std::string at;
        for (RegistryIdType id : path) at += (at.empty() ? "" : ",") + std::to_string(id);
        return at;
    };
    auto reads = [&](const Setting& s) {
        const std::string answer = sim.Command(R"({"cmd":"regdev_reads","path":[)" + ids(s.path) + "]}");
        const size_t n = answer.find("\"reads\": ");
        return n == std::string::npos ? -1 : std::atoi(answer.c_str() + n + 9);
    };
    for (Setting& s : settings) {
        std::vector<RegistryIdType> at = s.path;
        at.resize(5, 0);
        TqlVariant v;
        ASSERT_EQ(doc->GetRegistry()->GetAttribute(at.data(), ATTR_cvxValue, v), S_OK);
        s.project = static_cast<long>(v);
        s.drive = s.project ^ 1;
        char hex[17];
        const int digits = static_cast<int>(v.GetSize()) * 2;
        ASSERT_TRUE(digits > 0 && digits <= 8) << ids(s.path);
        std::snprintf(hex, sizeof hex, "%0*lx", digits,
                      static_cast<unsigned long>(s.drive) & (0xFFFFFFFFUL >> (32 - 4 * digits)));
        ASSERT_NO_FATAL_FAILURE(Hold(*doc, s.path, hex));
    }
    doc->GetCoRegistry().ClearProjectChanged();
    std::vector<int> from;
    for (const Setting& s : settings) from.push_back(reads(s));
    ASSERT_TRUE(Online(*doc, 1));
    UApp3Dn* dnNode = dynamic_cast<UApp3Dn*>(doc->GetUApp()->GetUappRoot()->FindNode(UAppNodeBase::idDn));
    ASSERT_NE(dnNode, nullptr);
    auto* dn = dynamic_cast<vmDn*>(Choose(*doc, dnNode));
    ASSERT_NE(dn, nullptr);
    ASSERT_TRUE(dn->Connections().IsOnline());
    // Each setting read from the drive three times.
    EXPECT_TRUE(ProcessUntil(
        [&] {
            for (size_t i = 0; i < std::size(settings); ++i)
                if (reads(settings[i]) < from[i] + 3) return false;
            return true;
        },
        60000))
        << reads(settings[0]) << " " << reads(settings[1]);
    for (const Setting& s : settings) {
        std::vector<RegistryIdType> at = s.path;
        at.resize(5, 0);
        TqlVariant mine, drives;
        ASSERT_EQ(doc->GetRegistry()->GetAttribute(at.data(), ATTR_cvxValue, mine), S_OK);
        EXPECT_EQ(static_cast<long>(mine), s.project) << ids(s.path) << ": the project's setting took the drive's";
        ASSERT_EQ(doc->GetRegistry()->GetAttribute(at.data(), ATTR_korValue, drives), S_OK) << ids(s.path);
        EXPECT_EQ(static_cast<long>(drives), s.drive) << ids(s.path) << ": the drive's value is not what the poll brought";
    }
    EXPECT_FALSE(doc->GetCoRegistry().IsProjectChanged()) << "polling changed the project";
    ASSERT_TRUE(Online(*doc, 0));
    app->Frame()->SendCommand(kDisconnect);
}

TEST_F(FieldbusProgram, AnEthernetBlockMapEditedOnItsPageComesBackEqualFromTheDrive) {
    // A Kor-3E project: a consumed and a produced block of two words, a
    // 16-bit variable dragged onto word 0 of the produced block.
    ZentarBaseDoc* doc = NewOf(kKor3ETemplate, "Kor-3E Setup", true);
    ASSERT_NE(doc, nullptr);
    UApp3Ethernet* node = nullptr;
    auto* page = PageOf<UApp3Ethernet, vmEthernet>(*doc, UAppNodeBase::idEthernet, node);
    ASSERT_NE(page, nullptr) << "a Kor-3E project has an Ethernet node and page";
    page->Choose(vmEthernet::kConsumedSize, 2);
    page->Press(vmEthernet::kAddConsumedBlock);
    page->Choose(vmEthernet::kProducedSize, 2);
    page->Press(vmEthernet::kAddProducedBlock);
    ZentarEthernet& map = node->GetMap();
    ASSERT_EQ(map.GetConsumedList().size(), 1u);
    ASSERT_EQ(map.GetProducedList().size(), 1u);
    ASSERT_TRUE(ShowTab(*doc, "Produced"));
    int word = 0;
    SvcPbTreeHelper* producedTree = ModuleTree(*doc, vmEthernet::kProduced);
    std::unique_ptr<QMimeData> drag =
        DragOfWord(*doc, vmEthernet::kVariablesTree, page->DragTreeTop(), producedTree, PbItem(0, 1, kPbNone), word);
    ASSERT_NE(drag, nullptr) << "the variables tree offers a 16-bit variable";
    ASSERT_TRUE(DropOnModuleTree(producedTree, PbItem(0, 1, kPbNone), drag.get()));
    EXPECT_EQ(map.GetProducedList()[0].words[1].handle, word);
    const CByteArray blob = ModuleBlob(*doc, ZentarEthernet::kEthernet, ZentarEthernet::kEthernetModules);
    EXPECT_GT(blob.size(), 8u) << "the drop is written to the assignments";

    // Downloaded to a drive that reports the EtherNet/IP module.
    ASSERT_NO_FATAL_FAILURE(DriveWithModule(*doc, 0x10, 0x04));
    boxes.clear();
    ASSERT_TRUE(DownloadTo(*doc)) << AllBoxes();
    EXPECT_TRUE(boxes.empty()) << AllBoxes();

    // Uploaded into a second new Kor-3E project: the blocks come back equal.
    ZentarBaseDoc* copy = UploadInto(kKor3ETemplate, "Kor-3E Setup");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(ModuleBlob(*copy, ZentarEthernet::kEthernet, ZentarEthernet::kEthernetModules), blob) << AllBoxes();
    UApp3Ethernet* back = nullptr;
    auto* backPage = PageOf<UApp3Ethernet, vmEthernet>(*copy, UAppNodeBase::idEthernet, back);
    ASSERT_NE(backPage, nullptr);
    ASSERT_EQ(back->GetMap().GetConsumedList().size(), 1u);
    ASSERT_EQ(back->GetMap().GetProducedList().size(), 1u);
    EXPECT_EQ(back->GetMap().GetProducedList()[0].words[1].type, kModWord16);
    EXPECT_NE(back->GetMap().GetProducedList()[0].words[1].handle, 0);
    EXPECT_FALSE(backPage->IsButtonEnabled(vmEthernet::kAssignmentsCtl)) << "the stored map is never typed";
    ASSERT_TRUE(ShowTab(*copy, "Produced"));
    Shot("fieldbus_program_ethernet_uploaded");
    app->Frame()->SendCommand(kDisconnect);
}

}  // namespace
