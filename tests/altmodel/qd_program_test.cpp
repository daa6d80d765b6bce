// A register-mapped project in the program, as a user works it: File > New
// makes a Vyx-B project, Path Change finds the simulated register-mapped
// drive on the serial line, Reconnect takes the project online, the project
// tree shows the family's nodes and a node's page bound through the lookup
// to the online registry, and the toolbar's Print prints the report on the
// printer chosen with File > Print Setup, read back with pdftotext.
#include "altmodel/CUAppQd.h"
#include "altmodel/pages/vmQdDeviceNet.h"
#include "altmodel/pages/vmQdIndex.h"
#include "altmodel/pages/vmQdIndexGroup.h"
#include "appframe/MainFrame.h"
#include "appframe/QdMultiDocTemplate.h"
#include "caldx/AServerApp.h"
#include "corelib/IRegistry.h"
#include "platform/gui/MbScanListView.h"
#include "platform/gui/dialogbuilder.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/CPrintOptionsDlg.h"
#include "registry/RegNode.h"
#include "tests/altmodel/QdOpen.h"
#include "tests/altmodel/QdShot.h"
#include "tests/appframe/AppframeTest.h"
#include "tests/appframe/PdfText.h"
#include "tests/caldx/DriveForProject.h"
#include "tests/caldx/MenuDriver.h"
#include "tests/caldx/NewDialog.h"
#include "tests/caldx/ScannerChoice.h"
#include "tests/platform/modal.h"
#include "tests/sim/SimDevice.h"
#include "trace/Utils.h"
#include "viewkit/CSoftView.h"
#include "viewkit/CoSvcTreeCtrl.h"
#include "viewkit/IViewkit.h"
#include "zentar/ScanRangeDlg.h"
#include "zentar/ZentarBaseDoc.h"
#include "zentar/ZentarView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QScrollBar>
#include <QTabBar>
#include <QToolBar>
#include <QTimer>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr UINT kVyxBTemplate = 3318;
constexpr UINT kVyxIdnTemplate = 3320;

// The rows of the project tree, depth first.
void TreeTexts(const QAbstractItemModel& model, const QModelIndex& parent, std::vector<std::string>& rows) {
    for (int r = 0; r < model.rowCount(parent); ++r) {
        const QModelIndex i = model.index(r, 0, parent);
        rows.push_back(model.data(i).toString().toStdString());
        TreeTexts(model, i, rows);
    }
}

class QdProgram : public roundtrip::SimDriveTest {
protected:
    void SetUp() override {
        SimDriveTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(roundtrip::ProgramOnTheSerialLine(sim, home.Shared(), ini, true));
        // The register-mapped drive alone answers at Modbus id 1, with the
        // identification block of a Vyx-B drive (registry revision 36).
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"set","key":"regmap_unit","value":1})"));
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regmap_set","table":"input_registers","address":9980,)"
                            R"("values":[2837,1,5,1,1,0,0,16689,8224,16946,8224,34,0,0,0]})"));
        // The drive's map: the bus voltage in holding registers 40 and 41,
        // the system peak current (18 A) in 42 and 43.
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regmap_set","table":"holding","address":40,"values":[0,480,0,18]})"));
        m_previous = plat::SetMessageBoxAnswerer([this](const plat::MessageBoxRequest& r) {
            if (r.text.find("motor") != std::string::npos || r.text.find("Motor") != std::string::npos) return IDOK;
            boxes.push_back(r.text);
            if (r.text.rfind("Save changes to ", 0) == 0) return IDNO;
            return (r.type & 0xF) == MB_YESNO ? IDYES : IDOK;
        });
    }
    // The drive's map puts the bus voltage at holding register 40 and the
    // system peak current, which the graph page reads on going online, at
    // 42; its segment display is at a register the drive does not have.
    static void MapRegisters(ZentarBaseDoc& doc) {
        RegistryIdType busVoltage[] = {0x509B, 0x21D2, 0};
        RegistryIdType peakCurrent[] = {0x50AA, 0x22FC, 0};
        RegistryIdType segments[] = {0x509B, 0x2109, 0};
        TqlVariant bus(40001 + 40), peak(40001 + 42), missing(40001 + 250);
        ASSERT_EQ(doc.GetRegistry()->SetAttribute(busVoltage, ATTR_ModbusAddrStart, bus), S_OK);
        ASSERT_EQ(doc.GetRegistry()->SetAttribute(peakCurrent, ATTR_ModbusAddrStart, peak), S_OK);
        ASSERT_EQ(doc.GetRegistry()->SetAttribute(segments, ATTR_ModbusAddrStart, missing), S_OK);
    }
    // Picks the first drive the scanner dialog lists once it shows one.
    void PickInScanner() { PickFirstScannedDevice(nullptr, &scanned); }
    // The register-mapped drive answers with the identification block of its
    // kind: the option ids tell the base drive (1, 0, 0), the indexer
    // (4, 0, 0) and the indexer with DeviceNet (4, 2, 1).
    void Identity(int option1, int option2, int option3) {
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regmap_set","table":"input_registers","address":9980,"values":[2837,1,5,1,)" +
                            std::to_string(option1) + "," + std::to_string(option2) + "," +
                            std::to_string(option3) + ",16689,8224,16946,8224,34,0,0,0]}"));
    }
    // The program started with its window at a size that shows the pages.
    static void Start(AServerApp& app) {
        ASSERT_TRUE(app.InitInstance({}));
        app.Frame()->resize(1024, 700);
    }
    static void Stop(AServerApp& app, ZentarBaseDoc* doc) {
        if (doc) {
            app.Frame()->SendCommand(ZentarBaseDoc::ID_GLOBAL_DISCONNECT);
            EXPECT_FALSE(doc->IsConnected());
        }
        app.CloseAllDocuments(TRUE);
        app.ExitInstance();
        delete app.Frame();
    }
    // Path Change finds the drive on the serial line, Reconnect takes the
    // project online with it.
    void GoOnline(AServerApp& app, ZentarBaseDoc& doc, CUAppQd& uapp) {
        PickInScanner();
        app.Frame()->SendCommand(ZentarBaseDoc::ID_PATH_CHANGE);
        EXPECT_FALSE(scanned.empty());
        ASSERT_TRUE(app.Frame()->IsCommandEnabled(ZentarBaseDoc::ID_RECONNECT)) << AllBoxes();
        app.Frame()->SendCommand(ZentarBaseDoc::ID_RECONNECT);
        ASSERT_TRUE(doc.IsConnected()) << AllBoxes();
        EXPECT_EQ(doc.GetRegistry()->IsOnline(), S_OK);
        EXPECT_TRUE(ProcessUntil([&] { return uapp.GetOnlineStatus() == 1; }));
        EXPECT_TRUE(boxes.empty()) << AllBoxes();
    }
    // The node's page, chosen in the project tree as the user does, once it
    // is loaded bound to the project's online registry; null otherwise.
    static BaseViewManager* Choose(ZentarBaseDoc& doc, CUAppQd& uapp, UAppNodeBase* node) {
        auto* view = dynamic_cast<ZentarView*>(doc.GetFirstView());
        CoSvcTreeCtrl* tree = view ? view->GetTreeCtrl() : nullptr;
        SvcTreeItem* item = tree && node ? tree->ItemOf(node) : nullptr;
        if (!item) return nullptr;
        tree->List()->setCurrentIndex(tree->List()->Model().IndexOf(item, 0));
        tree->OnListEvent(CoSvcTreeCtrl::kClick);
        if (!ProcessUntil(
                [&] { return uapp.GetUappCurrent() == node && uapp.GetBvmCurrent() && uapp.GetBvmCurrent()->IsDialogLoaded(); }))
            return nullptr;
        EXPECT_EQ(uapp.GetBvmCurrent()->_GetRegistryInterface(), doc.GetRegistry());
        EXPECT_EQ(doc.GetRegistry()->IsOnline(), S_OK);
        return uapp.GetBvmCurrent();
    }
    // The texts the window shows: labels, buttons and column titles.
    static QStringList Labels(QWidget* frame) {
        QStringList labels;
        for (QLabel* l : frame->findChildren<QLabel*>())
            if (l->isVisibleTo(frame)) labels << l->text();
        for (QAbstractButton* b : frame->findChildren<QAbstractButton*>())
            if (b->isVisibleTo(frame)) labels << b->text();
        for (QHeaderView* h : frame->findChildren<QHeaderView*>())
            if (h->isVisibleTo(frame) && h->model())
                for (int c = 0; c < h->count(); ++c) labels << h->model()->headerData(c, h->orientation()).toString();
        labels.removeAll(QString());
        return labels;
    }
    // The controls of the shown page that the user cannot reach: visible
    // ones that a widget holding them cuts off even once the pages holding
    // them are scrolled to them, by their names. A label counts as far as
    // its text reaches; one without a text shows nothing.
    static std::vector<std::string> OutOfView(ZentarView& view) {
        std::vector<std::string> cut;
        QWidget* pane = view.GetSoftView() ? view.GetSoftView()->GetWindow() : nullptr;
        if (!pane) return {"no page window"};
        for (QWidget* c : pane->findChildren<QWidget*>()) {
            if (!c->objectName().startsWith(QLatin1String("ctrl")) || !c->isVisibleTo(pane->window())) continue;
            QSize seen = c->size();
            if (auto* label = qobject_cast<QLabel*>(c)) {
                if (label->text().isEmpty()) continue;
                seen.setWidth(std::min(seen.width(), label->fontMetrics().horizontalAdvance(label->text())));
            }
            ScrollTo(*c, seen);
            if (!WithinHolders(*c, seen)) cut.push_back(c->objectName().toStdString());
        }
        ScrollAllHome(*pane);
        return cut;
    }
    // The scroll bars a page shows along its edges (a page larger than its
    // view scrolls).
    static std::vector<QScrollBar*> PageBars(QWidget& page) {
        std::vector<QScrollBar*> bars;
        for (QScrollBar* bar : page.findChildren<QScrollBar*>(QString(), Qt::FindDirectChildrenOnly))
            if (bar->objectName().startsWith(QLatin1String("softView")) && !bar->isHidden()) bars.push_back(bar);
        return bars;
    }
    // The part of a holder that shows what it holds: without its scroll bars.
    static QRect ClientOf(QWidget& holder) {
        QRect client = holder.rect();
        for (QScrollBar* bar : PageBars(holder)) {
            if (bar->orientation() == Qt::Vertical) client.setRight(bar->x() - 1);
            else client.setBottom(bar->y() - 1);
        }
        return client;
    }
    // Scrolls every page that holds the control, innermost first, as the
    // user drags the bars, until the control's shown part is in view.
    static void ScrollTo(QWidget& c, QSize seen) {
        for (QWidget* holder = c.parentWidget(); holder && !holder->isWindow(); holder = holder->parentWidget()) {
            for (QScrollBar* bar : PageBars(*holder)) {
                const QRect client = ClientOf(*holder);
                const QRect at(c.mapTo(holder, QPoint(0, 0)), seen);
                const bool across = bar->orientation() == Qt::Horizontal;
                const int over = across ? at.right() - client.right() : at.bottom() - client.bottom();
                const int before = across ? client.left() - at.left() : client.top() - at.top();
                if (over > 0) bar->setValue(bar->value() + std::min(over, -before));
                else if (before > 0) bar->setValue(bar->value() - before);
            }
        }
    }
    static void ScrollAllHome(QWidget& pane) {
        for (QScrollBar* bar : pane.findChildren<QScrollBar*>())
            if (bar->objectName().startsWith(QLatin1String("softView"))) bar->setValue(0);
    }
    // Whether a control's shown part lies inside the shown part of each
    // widget that holds it, up to its window, or, in a page that scrolls,
    // within the page's scroll range: a control wider or taller than the
    // page's view shows piece by piece, and the widgets holding the page
    // need to show only the piece in view.
    static bool WithinHolders(QWidget& c, QSize seen) {
        QRect at(QPoint(0, 0), seen);
        for (QWidget* child = &c; child->parentWidget() && !child->isWindow(); child = child->parentWidget()) {
            QWidget& holder = *child->parentWidget();
            at.translate(child->pos());
            const QRect client = ClientOf(holder);
            if (client.contains(at)) continue;
            if (!ScrollRangeOf(holder).contains(at)) return false;
            at = at.intersected(client);
        }
        return true;
    }
    // The whole of what a scrolling page holds, in its own coordinates;
    // empty for a widget that does not scroll.
    static QRect ScrollRangeOf(QWidget& holder) {
        std::vector<QScrollBar*> bars = PageBars(holder);
        if (bars.empty()) return QRect();
        QRect range = ClientOf(holder);
        for (QScrollBar* bar : bars) {
            if (bar->orientation() == Qt::Horizontal) {
                range.setLeft(range.left() - bar->value());
                range.setRight(range.right() + bar->maximum() - bar->value());
            } else {
                range.setTop(range.top() - bar->value());
                range.setBottom(range.bottom() + bar->maximum() - bar->value());
            }
        }
        return range;
    }
    // A control of the shown page that the user can see and reach: shown,
    // at least as large as its text needs, and inside the view once the
    // page is scrolled to it.
    static void ExpectReachable(ZentarView& view, UINT id) {
        SCOPED_TRACE(id);
        QWidget* pane = view.GetSoftView() ? view.GetSoftView()->GetWindow() : nullptr;
        ASSERT_NE(pane, nullptr);
        auto* c = pane->findChild<QWidget*>(QStringLiteral("ctrl%1").arg(id));
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(c->isVisibleTo(pane->window()));
        QSize needed(20, c->fontMetrics().height());
        if (auto* button = qobject_cast<QAbstractButton*>(c))
            needed.setWidth(c->fontMetrics().horizontalAdvance(button->text()));
        EXPECT_GE(c->width(), needed.width());
        EXPECT_GE(c->height(), needed.height());
        ScrollTo(*c, c->size());
        EXPECT_TRUE(WithinHolders(*c, c->size())) << c->x() << "," << c->y() << " " << c->width() << "x" << c->height();
        ScrollAllHome(*pane);
    }
    // The page's picture, named after its caption.
    static void PageShot(QWidget* frame, const std::string& prefix, const std::string& caption) {
        std::string shot = prefix + caption;
        for (char& c : shot)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        qdtest::Shot(frame, shot.c_str());
    }

    std::string scanned;
};

TEST_F(QdProgram, ANewVyxProjectGoesOnlineShowsItsBoundPagesAndPrintsItsReport) {
    AServerApp::Environment env;
    env.instanceName = "CaldxQdProgram-" + std::to_string(getpid());
    AServerApp app(env);
    ASSERT_NO_FATAL_FAILURE(Start(app));
    QdMultiDocTemplate* vyx = FindTemplate(app, kVyxBTemplate);
    ASSERT_NE(vyx, nullptr);
    ZentarBaseDoc* doc = NewProjectThroughMenu(app, vyx, QStringLiteral("Vyx-B Setup"));
    ASSERT_NE(doc, nullptr);
    auto* uapp = dynamic_cast<CUAppQd*>(doc->GetUApp());
    ASSERT_NE(uapp, nullptr);
    ASSERT_TRUE(doc->_SetAddress(1));
    ASSERT_NO_FATAL_FAILURE(MapRegisters(*doc));
    ASSERT_NO_FATAL_FAILURE(GoOnline(app, *doc, *uapp));

    // The project tree of the register-mapped family, in the project's window.
    auto* view = dynamic_cast<ZentarView*>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);
    std::vector<std::string> rows;
    TreeTexts(view->GetTreeCtrl()->List()->Model(), {}, rows);
    for (const char* node : {"Status", "Setup", "Motor", "Tuning", "Faults", "Digital Inputs", "Analog Outputs"})
        EXPECT_NE(std::find(rows.begin(), rows.end(), node), rows.end()) << node;

    // The setup page from the tree, its controls bound through the family's table.
    UAppNodeBase* setup = uapp->GetUappRoot()->FindNode(UAppNodeBase::idSetup);
    ASSERT_NE(setup, nullptr);
    ASSERT_NE(Choose(*doc, *uapp, setup), nullptr);
    EXPECT_EQ(uapp->GetBvmCurrent()->GetuiDialog(), 4442u);
    EXPECT_NE(uapp->GetControlTable().GetRegistryAddress(47904), nullptr);  // Setup.AxisName
    qdtest::Shot(app.Frame(), "qd_program_online");

    // Every page of the project, chosen in the tree as the user does: each
    // loads its own template bound to the online registry, with its labels.
    std::vector<UAppNodeBase*> nodes;
    std::function<void(TqlNode<>*)> collect = [&](TqlNode<>* n) {
        for (; n; n = n->GetNext()) {
            if (auto* node = dynamic_cast<UAppNodeBase*>(n); node && node->GetViewManager()) nodes.push_back(node);
            if (n->GetChild()) collect(n->GetChild()->FindHead());
        }
    };
    collect(uapp->GetUappRoot());
    std::vector<std::string> shown;
    for (UAppNodeBase* node : nodes) {
        const std::string caption = node->GetCaption();
        SCOPED_TRACE(caption);
        if (!view->GetTreeCtrl()->ItemOf(node)) continue;  // a node the tree does not show
        ASSERT_NE(Choose(*doc, *uapp, node), nullptr);
        EXPECT_FALSE(Labels(app.Frame()).isEmpty());
        shown.push_back(caption);
        EXPECT_EQ(OutOfView(*view), std::vector<std::string>{});
        PageShot(app.Frame(), "qd_program_page_", caption);
        if (caption == "Motor") {
            // The motor page holds more rows than the view shows: its
            // vertical bar brings the last ones up.
            QWidget* pane = view->GetSoftView()->GetWindow();
            std::vector<QScrollBar*> bars = PageBars(*pane);
            ASSERT_FALSE(bars.empty());
            for (QScrollBar* bar : bars)
                if (bar->orientation() == Qt::Vertical) bar->setValue(bar->maximum());
            PageShot(app.Frame(), "qd_program_page_", caption + " scrolled");
            ScrollAllHome(*pane);
        }
    }
    for (const char* page : {"Analog Input", "Analog Outputs", "Faults", "Graph", "Digital Inputs", "Digital Outputs"})
        EXPECT_NE(std::find(shown.begin(), shown.end(), page), shown.end()) << page;
    // The graph page read the drive's peak current on going online.
    EXPECT_TRUE(boxes.empty()) << AllBoxes();

    // File > Print Setup: the session's printer writes a PDF file.
    const std::string pdf = home.File("qd_report.pdf");
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        auto* name = dlg->findChild<QLineEdit*>(QStringLiteral("filename"));
        ASSERT_NE(name, nullptr);
        name->setText(QString::fromStdString(pdf));
        dlg->accept();
    });
    ASSERT_TRUE(menus::Choose(app.Frame(), "&File", "P&rint Setup..."));
    // File > Print: the setup sections, the status snapshot read afresh.
    OnModal([](QWidget* print) {
        OnModal([](QWidget* dlg) {
            Click(dlg, CPrintOptionsDlg::kClearAll);
            Click(dlg, CPrintOptionsDlg::kSetup);
            Click(dlg, IDOK);
        });
        qobject_cast<QDialog*>(print)->accept();
    });
    // The project's toolbar's Print.
    QAction* print = nullptr;
    for (QAction* b : app.Frame()->ToolBar()->actions())
        if (b->data().isValid() && b->data().toUInt() == 0xE107) print = b;
    ASSERT_NE(print, nullptr);
    app.Frame()->OnTimer(1);
    ASSERT_TRUE(print->isEnabled());
    print->trigger();
    ASSERT_TRUE(std::filesystem::exists(pdf)) << AllBoxes();
    const std::string text = PdfText(pdf);
    for (const char* present : {"Vyx-B Drive", "Filename", "Status", "Setup", "Faults", "n/a"})
        EXPECT_NE(text.find(present), std::string::npos) << present << "\n" << text;
    EXPECT_EQ(text.find("Digital Inputs"), std::string::npos);  // the I/O sections were not chosen
    std::string busLine;
    for (size_t at = 0, end; at < text.size(); at = end + 1) {
        end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        if (line.find("Bus Voltage") != std::string::npos) busLine = line;
    }
    // The bus voltage the drive gave, read afresh; values the drive did not
    // give are marked.
    EXPECT_NE(busLine.find("480"), std::string::npos) << text;
    EXPECT_EQ(busLine.find("n/a"), std::string::npos) << busLine;
    std::filesystem::remove(pdf);

    Stop(app, doc);
}

// File > New of a Vyx-IDN project, online to the simulated drive answering
// as an indexer with DeviceNet: its DeviceNet, index-group and index pages,
// chosen in the tree, open bound to the online registry with their labels;
// the DeviceNet page's connection view is live and its setup locked online,
// and the index group lists its sixteen indexes.
TEST_F(QdProgram, ANewVyxIdnProjectOnlineShowsItsDeviceNetAndIndexPages) {
    ASSERT_NO_FATAL_FAILURE(Identity(4, 2, 1));  // the scanner lists only drives of the kind
    AServerApp::Environment env;
    env.instanceName = "CaldxQdProgramIdn-" + std::to_string(getpid());
    AServerApp app(env);
    ASSERT_NO_FATAL_FAILURE(Start(app));
    ZentarBaseDoc* doc = NewProjectThroughMenu(app, FindTemplate(app, kVyxIdnTemplate), QStringLiteral("Vyx-IDN Setup"));
    ASSERT_NE(doc, nullptr);
    auto* uapp = dynamic_cast<CUAppQd*>(doc->GetUApp());
    ASSERT_NE(uapp, nullptr);
    ASSERT_TRUE(doc->_SetAddress(1));
    ASSERT_NO_FATAL_FAILURE(MapRegisters(*doc));
    // Index 0 of the project (the description data make none).
    RegistryIdType indexes[5] = {20487, 0, 0, 0, 0};
    ASSERT_EQ(doc->GetRegistry()->CreateSpecificInstance(indexes, 0x80FF, 0), S_OK);
    ASSERT_NO_FATAL_FAILURE(GoOnline(app, *doc, *uapp));

    UAppNodeBase* root = uapp->GetUappRoot();
    const struct {
        const char* caption;
        UINT dialog;
    } pages[] = {{"DeviceNet", vmQdDeviceNet::kDialog}, {"Indexes", vmQdIndexGroup::kDialog}, {"Index 0", 4403}};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.caption);
        BaseViewManager* page = Choose(*doc, *uapp, qdtest::FindNode(root, qdtest::Captioned(p.caption)));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->GetuiDialog(), p.dialog);
        EXPECT_FALSE(Labels(app.Frame()).isEmpty());
        EXPECT_EQ(OutOfView(*dynamic_cast<ZentarView*>(doc->GetFirstView())), std::vector<std::string>{});
        if (auto* dn = dynamic_cast<vmQdDeviceNet*>(page)) {
            EXPECT_EQ(dn->Connection().IsActive(), 1);
            IViewkit* type = dn->GetControl(vmQdDeviceNet::kReceiveType0);
            ASSERT_NE(type, nullptr);
            BOOL enabled = TRUE;
            type->IsWindowEnabled(&enabled);
            EXPECT_FALSE(enabled);  // locked online
        }
        if (auto* group = dynamic_cast<vmQdIndexGroup*>(page)) {
            int rows = 0;
            for (TqlNode<>* row = group->GetRows(); row; row = row->GetNext()) ++rows;
            EXPECT_EQ(rows, 16);
        }
        if (auto* index = dynamic_cast<vmQdIndex*>(page)) {
            // The Online tab's Start button is within reach, and the
            // Calculations tab's chart stays inside its tab page.
            auto& view = *dynamic_cast<ZentarView*>(doc->GetFirstView());
            ExpectReachable(view, vmQdIndex::kStartIndex);
            PageShot(app.Frame(), "qd_program_idn_", p.caption);
            IViewkit* tabs = index->GetControl(vmQdIndex::kTabControl);
            ASSERT_NE(tabs, nullptr);
            RECT area{};
            ASSERT_EQ(tabs->GetWindowRect(&area), S_OK);
            auto* bar = view.GetSoftView()->GetWindow()->findChild<QTabBar*>(QStringLiteral("ctrl%1").arg(vmQdIndex::kTabControl));
            ASSERT_NE(bar, nullptr);
            bar->setCurrentIndex(1);
            EXPECT_EQ(bar->tabText(1), QStringLiteral("Calculations"));
            ExpectReachable(view, vmQdIndex::kChart);
            IViewkit* list = index->GetControl(vmQdIndex::kIndexList);
            ASSERT_NE(list, nullptr);
            RECT below{};
            ASSERT_EQ(list->GetWindowRect(&below), S_OK);
            EXPECT_LE(area.bottom, below.top);  // the tab control stops above the index list
            PageShot(app.Frame(), "qd_program_idn_", std::string(p.caption) + " Calculations");
            continue;
        }
        PageShot(app.Frame(), "qd_program_idn_", p.caption);
    }
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    Stop(app, doc);
}

}  // namespace
