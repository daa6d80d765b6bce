// The wire-properties dialog, offscreen: the checks shown for a wire type,
// the type the clicks make, the presets, the names and the help request.
#include "platform/winmsg.h"
#include "projmodel/wiring/CDlgWireProperties.h"
#include "tests/corelib/FakeRegistry.h"
#include "tests/platform/modal_clicks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace {

QApplication* App() {
    static int argc = 1;
    static char name[] = "wire_dialog";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

constexpr int kChecks[] = {44014, 44015, 44016, 44017, 44018, 44019};

std::set<int> Checked(QWidget* dlg) {
    std::set<int> out;
    for (int id : kChecks)
        if (auto* b = qobject_cast<QAbstractButton*>(plat::FindControl(dlg, id)); b && b->isChecked()) out.insert(id);
    return out;
}

std::string Text(QWidget* dlg, int id) {
    auto* label = qobject_cast<QLabel*>(plat::FindControl(dlg, id));
    return label ? label->text().toStdString() : "?";
}

// Runs the dialog on a wire type: once shown, checks what it shows, clicks
// the ids given and presses OK; returns the type it ends with.
struct DialogRun {
    uint16_t type;
    std::vector<int> clicks;
    std::set<int> shown;
    std::set<int> after;
    uint16_t result;
};

TEST(WireProperties, ChecksPresetsAndTheTypeTheyMake) {
    App();
    const DialogRun runs[] = {
        {14, {}, {44014, 44017, 44018}, {44014, 44017, 44018}, 14},
        {13, {}, {44015, 44016, 44019}, {44015, 44016, 44019}, 13},
        {6, {}, {44017}, {44017}, 6},
        // Low on the rising edge takes the place of high, and the preset goes.
        {14, {44015}, {44014, 44017, 44018}, {44015, 44017}, 12},
        // Neither rising-edge action: the rising edge no longer acts.
        {14, {44014}, {44014, 44017, 44018}, {44017}, 6},
        {6, {44019}, {44017}, {44015, 44016, 44019}, 13},
        {0, {44018}, {}, {44014, 44017, 44018}, 14},
        {0x35, {}, {44016}, {44016}, 0x35},  // other bits are left alone
        {0x35, {44017}, {44016}, {44017}, 0x34},
    };
    for (const DialogRun& r : runs) {
        SCOPED_TRACE(::testing::Message() << r.type << " clicks " << r.clicks.size());
        CDlgWireProperties dlg(nullptr, nullptr);
        ASSERT_NE(dlg.Window(), nullptr);
        dlg.m_nWireType = r.type;
        dlg._SetChecksFromWireType();
        dlg.SetWireNames("Input1", "Output1");
        WhenShown([&](QWidget* w) {
            plat::PumpMessages();  // the dialog's own after-shown message
            EXPECT_EQ(Checked(w), r.shown);
            for (int id : r.clicks) Click(w, id);
            EXPECT_EQ(Checked(w), r.after);
            Click(w, IDOK);
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(dlg.m_nWireType, r.result);
    }
}

TEST(WireProperties, NamesTitleAndPicture) {
    App();
    CDlgWireProperties dlg(nullptr, nullptr);
    dlg.m_nWireType = 14;
    dlg.SetWireNames("Index[1].Done", "Outputs.Output[12]");
    WhenShown([&](QWidget* w) {
        plat::PumpMessages();
        EXPECT_EQ(w->windowTitle().toStdString(), "[Index[1].Done] to [Outputs.Output[12]]");
        EXPECT_EQ(Text(w, 44029), "When [Index[1].Done] Goes High");
        EXPECT_EQ(Text(w, 44030), "When [Index[1].Done] Goes Low");
        EXPECT_EQ(Text(w, 44031), "Turn [Outputs.Output[12]]");
        EXPECT_EQ(Text(w, 44032), "Turn [Outputs.Output[12]]");
        // Every text fits its label.
        for (int id : {44029, 44030, 44031, 44032}) {
            auto* label = qobject_cast<QLabel*>(plat::FindControl(w, id));
            ASSERT_NE(label, nullptr);
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width()) << id;
        }
        if (const char* dir = std::getenv("CALDX_SHOT_DIR")) {
            QDir().mkpath(dir);
            EXPECT_TRUE(w->grab().save(QString("%1/wire_properties.png").arg(dir)));
        }
        Click(w, IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST(WireProperties, HelpSelectsTheRegistrysHelpFileWhenThereIsOne) {
    App();
    struct HelpRegistry : FakeRegistry {
        HRESULT SetHelpFile(std::string&) override {
            ++requests;
            return S_OK;
        }
        int requests = 0;
    } reg;
    const UINT findHelp = RegisterWindowMessage("Qd_FIND_HELP");
    CDlgWireProperties without(nullptr, nullptr);
    EXPECT_EQ(SendMessage(without.GetSafeHwnd(), findHelp, 0, 0), 1);
    CDlgWireProperties with(nullptr, &reg);
    EXPECT_EQ(SendMessage(with.GetSafeHwnd(), findHelp, 0, 0), 1);
    EXPECT_EQ(reg.requests, 1);
}

}  // namespace
