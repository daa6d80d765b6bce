#include "zentar/InitZentarDLL.h"

#include "appframe/QdMultiDocTemplate.h"
#include "platform/archive.h"
#include "platform/gui/CWinApp.h"
#include "platform/gui/TqlSplitterMDIChildWnd.h"
#include "platform/resmodule.h"
#include "zentar/ZentarBaseDoc.h"
#include "zentar/ZentarMessages.h"
#include "zentar/ZentarTemplates.h"
#include "zentar/ZentarView.h"

#include <array>
#include <utility>

namespace {

// One file test per row: the template keeps a plain function, so each row
// gets its own instance that reads its values from the table.
template <size_t Row>
int RowFileTest(const char* path) {
    const ZentarTemplateRow& r = kZentarTemplates[Row];
    if (ZentarBaseDoc::TestFile(path, r.moduleId, r.regType)) return 1;
    if (r.altModuleId != 0 && ZentarBaseDoc::TestFile(path, r.altModuleId, r.regType)) return 1;
    return 0;
}

template <size_t... Rows>
constexpr auto MakeFileTests(std::index_sequence<Rows...>) {
    return std::array<QdMultiDocTemplate::FileTest, sizeof...(Rows)>{&RowFileTest<Rows>...};
}

const auto kFileTests = MakeFileTests(std::make_index_sequence<kZentarTemplateCount>{});

std::string DocStrings(const ZentarTemplateRow& r) {
    return std::string("\n") + r.docName + "\n" + r.fileNewName + "\n" + r.filterName + "\n" + r.filterExt + "\n";
}

}  // namespace

QdMultiDocTemplate::FileTest ZentarTemplateFileTest(size_t row) {
    return row < kFileTests.size() ? kFileTests[row] : nullptr;
}

void InitZentarDLL(DevInfoList* supportedDevices) {
    ZentarMsg::RegisterAll();
    // The kinds' toolbars and the documents' dialogs.
    plat::AddModuleToChain("Zentar");
    CWinApp* app = CWinApp::Get();
    for (size_t i = 0; i < kZentarTemplateCount; ++i) {
        const ZentarTemplateRow& r = kZentarTemplates[i];
        if (ZentarBaseDoc::_Hide_Key(r.switchKey, r.switchDefault) != 0) continue;
        if (!app) continue;
        // The family document class is found by name: the family libraries
        // build on this one, so a kind whose family is not present gets a
        // template that can test and list its files but makes no documents.
        const CRuntimeClass* docClass = CRuntimeClass::FromName(r.docClass);
        app->AddDocTemplate(std::make_unique<QdMultiDocTemplate>(
            r.resourceId, docClass, &TqlSplitterMDIChildWnd::classTqlSplitterMDIChildWnd, &ZentarView::classZentarView,
            kFileTests[i], DocStrings(r)));
    }
    if (!supportedDevices) return;
    for (const ZentarFamilyDevicesRow& f : kZentarFamilyDevices) {
        bool anyShown = false;
        for (int k = 0; k < 4 && f.switchKeys[k]; ++k)
            if (ZentarBaseDoc::_Hide_Key(f.switchKeys[k], f.switchDefaults[k]) == 0) anyShown = true;
        if (!anyShown) continue;
        if (ZentarFamilies::SupportedDevsFn fn = ZentarFamilies::FindSupportedDevs(f.function)) fn(supportedDevices);
    }
}
