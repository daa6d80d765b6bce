// The drive-menu parameter dialog offscreen: the suggestion, a refused
// parameter, Cancel leaving no parameter; kept as a PNG.
#include "platform/gui/dialogbuilder.h"
#include "platform/gui/msgbox.h"
#include "projmodel/fieldbus/MenuAssignDlg.h"
#include "tests/projmodel/fieldbus/FieldbusFakes.h"
#include "tests/viewkit/ViewkitFakes.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QTimer>

namespace {

// The drive-menu parameter dialog: Suggest, a refused parameter, and Cancel
// leaving no parameter.
TEST(MenuParameterDialog, SuggestRefuseAndCancel) {
    vkt::AppInit init;
    CByteArray table;
    FieldbusRegistry reg;
    reg.Table(Addr({Xol4MenuMgr::kObject, 0x2551}), &table);
    reg.Variable(1, "Axis.RwInt16", fieldbustest::kInt16, fieldbustest::kRW);
    Xol4Menu18 menu;
    ASSERT_EQ(menu.SetRegistryPointer(&reg), 1);
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    // Both passes share one menu. The second dialog still proposes 1811 although the first one
    // ended with OK on that number, so the dialog only hands back a parameter and does not assign
    // the variable.
    for (bool cancel : {false, true}) {
        MenuAssignDlg dlg(&menu, 1, &reg, nullptr);
        ASSERT_NE(dlg.Window(), nullptr);
        EXPECT_EQ(dlg.GetParameter(), 1811u);
        EXPECT_EQ(std::make_pair(dlg.GetLow(), dlg.GetHigh()), std::make_pair(1802u, 1830u));
        // Queued before DoModal so that it fires inside the modal loop, which blocks this
        // function. The captures by reference hold because DoModal returns within the same pass.
        QTimer::singleShot(0, [&] {
            auto* edit = qobject_cast<QLineEdit*>(plat::FindControl(dlg.Window(), MenuAssignDlg::kParameter));
            ASSERT_NE(edit, nullptr);
            if (cancel) {
                if (auto* b = qobject_cast<QAbstractButton*>(plat::FindControl(dlg.Window(), IDCANCEL))) b->click();
                return;
            }
            if (const char* dir = std::getenv("CALDX_SHOT_DIR")) {
                QDir().mkpath(dir);
                dlg.Window()->grab().save(QString("%1/menu_parameter_dialog.png").arg(dir));
            }
            edit->setText("1805");  // read-only drive parameter: refused for a read/write variable
            if (auto* ok = qobject_cast<QAbstractButton*>(plat::FindControl(dlg.Window(), IDOK))) ok->click();
            // The refused OK leaves the dialog open. Suggest must then replace the typed 1805 with
            // 1811, or the second OK would be refused as well and the dialog would stay up.
            if (auto* s = qobject_cast<QAbstractButton*>(plat::FindControl(dlg.Window(), MenuAssignDlg::kSuggest))) s->click();
            EXPECT_EQ(edit->text().toStdString(), "1811");
            if (auto* ok = qobject_cast<QAbstractButton*>(plat::FindControl(dlg.Window(), IDOK))) ok->click();
        });
        EXPECT_EQ(dlg.DoModal(), cancel ? IDCANCEL : IDOK);
        EXPECT_EQ(dlg.GetParameter(), cancel ? 0u : 1811u);
    }
    // One box for both passes: it comes from the refused 1805. The accepted OK and the Cancel show
    // none.
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "The parameter cannot be assigned.");
    EXPECT_EQ(boxes.Shown()[0].caption, "Menu Parameter");
}

}  // namespace
