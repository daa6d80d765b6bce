// A few generated pages rendered offscreen through the dialog builder: every
// item becomes a widget inside the page, and the page is kept as a PNG in the
// test's build folder for a look.
#include <gtest/gtest.h>

#include <QDir>
#include <QPixmap>
#include <QWidget>
#include <cstdlib>
#include <memory>

#include "platform/gui/dialogbuilder.h"
#include "platform/resmodule.h"
#include "tests/platform/qt_app.h"

TEST(PageRender, GeneratedPagesBuildAndRender) {
    TestApp();
    const struct {
        const char* module;
        WORD id;
    } pages[] = {{"Kor3RZ", 4040}, {"Kor3RZ", 4041}, {"Kor3RZ", 4073}};
    const char* dir = std::getenv("CALDX_SHOT_DIR");
    if (dir) QDir().mkpath(dir);
    for (const auto& p : pages) {
        SCOPED_TRACE(p.id);
        auto module = plat::ResModule::Load(p.module);
        ASSERT_NE(module, nullptr);
        auto t = module->LoadDialog(p.id);
        ASSERT_TRUE(t.has_value());
        std::unique_ptr<QWidget> page(plat::CreatePageFromTemplate(*t));
        ASSERT_NE(page, nullptr);
        page->show();
        for (const plat::DialogItem& item : t->items) {
            QWidget* w = plat::FindControl(page.get(), static_cast<int>(item.id));
            ASSERT_NE(w, nullptr) << item.id;
            EXPECT_TRUE(page->rect().contains(w->geometry())) << item.id;
        }
        QPixmap shot = page->grab();
        EXPECT_FALSE(shot.isNull());
        if (dir) EXPECT_TRUE(shot.save(QString("%1/%2_%3.png").arg(dir, p.module).arg(p.id)));
    }
}
