// XML projects through the program's own path: the registered templates make
// the document (File > New), the project is saved in its XML form, closed,
// and opened again through the document manager, whose file tests must pick
// the kind's own template among those that share the extension.
//
// The register-mapped families' documents are not in this library; where a
// family is absent a stand-in takes its class name: the base document with
// the plain container, whose kind its template sets, as a family's does.
#include "ViewFixture.h"
#include "trace/Utils.h"
#include "zentar/InitZentarDLL.h"
#include "zentar/ZentarTemplates.h"

#include <filesystem>
#include <fstream>
#include <vector>

namespace {

class XmlStandInDoc : public ZentarBaseDoc {
public:
    static CObject* Create() { return new XmlStandInDoc; }
    BOOL IsCompatibleDevice() override { return TRUE; }
    BOOL Upload(StatusWnd&, const CDWordArray&, BOOL) override { return FALSE; }
    void OnDownload() override {}
    WORD GetOption1ID() override { return static_cast<WORD>(m_driveType & 0xFF); }
    void _CreateUApp() override { m_pUApp = new CUApp(); }
    // The kind of the template that made the document.
    BOOL IsTemplateDn() override {
        const UINT id = GetDocTemplate() ? GetDocTemplate()->GetResourceIDBase() : 0;
        for (const ZentarTemplateRow& r : kZentarTemplates)
            if (r.resourceId == id) {
                m_regType = static_cast<RegTypeEnum>(r.regType);
                m_driveType = 0x10100u | r.moduleId;
            }
        return FALSE;
    }
};

const char* const kXmlFamilies[] = {"VyxDoc", "KorWyiDoc", "Kor2Doc", "OvmDoc"};

class XmlProjectTest : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        static std::vector<CRuntimeClass> standIns = [] {
            std::vector<CRuntimeClass> v;
            for (const char* name : kXmlFamilies)
                v.push_back({name, 0xFFFF, &XmlStandInDoc::Create, &ZentarBaseDoc::classZentarBaseDoc});
            return v;
        }();
        for (const CRuntimeClass& c : standIns)
            if (!CRuntimeClass::FromName(c.m_lpszClassName)) CRuntimeClass::Register(&c);
        std::string ini;
        GetINIFileName(ini);
        m_ini = ini;
        // The older drives' kinds are hidden unless the INI file shows them.
        std::ofstream(m_ini) << "[General]\nM1=0\nM2=0\nM3=0\n";
        InitZentarDLL(nullptr);
    }
    void TearDown() override {
        ViewTest::TearDown();
        std::remove(m_ini.c_str());
    }
    QdMultiDocTemplate* Template(UINT id) {
        for (const auto& t : m_app->GetTemplates())
            if (auto* q = dynamic_cast<QdMultiDocTemplate*>(t.get()); q && q->GetResourceID() == id) return q;
        return nullptr;
    }
    std::string m_ini;
};

TEST_F(XmlProjectTest, EachXmlKindIsMadeSavedClosedAndOpenedAgainEqualThroughItsTemplate) {
    size_t kinds = 0;
    for (const ZentarTemplateRow& row : kZentarTemplates) {
        const std::string ext = row.filterExt;
        if (ext != ".ex" && ext != ".vyx") continue;
        ++kinds;
        SCOPED_TRACE(row.fileNewName);
        QdMultiDocTemplate* tmpl = Template(row.resourceId);
        ASSERT_NE(tmpl, nullptr);
        auto* made = dynamic_cast<ZentarBaseDoc*>(tmpl->OpenDocumentFile(nullptr, TRUE));  // File > New
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetRegistryType(), row.regType);
        EXPECT_FALSE(made->IsModified());

        const std::string path = File(std::string("drive_") + std::to_string(row.resourceId) + ext);
        made->SetSaveSecure(TRUE);  // asked for, but an XML project has no secured copy
        ASSERT_TRUE(made->DoSave(path.c_str()));
        EXPECT_FALSE(std::filesystem::exists(path + "s"));
        const std::string written = ReadAll(path);
        ASSERT_NE(written.find("<CaldrisPro"), std::string::npos);
        made->OnCloseDocument();
        EXPECT_TRUE(tmpl->GetDocuments().empty());

        // File > Open: only this kind's template claims the file.
        auto* reopened = dynamic_cast<ZentarBaseDoc*>(m_app->OpenDocumentFile(path.c_str()));
        ASSERT_NE(reopened, nullptr);
        EXPECT_EQ(reopened->GetDocTemplate(), tmpl);
        EXPECT_EQ(reopened->GetPathName(), path);
        EXPECT_EQ(reopened->GetRegistryType(), row.regType);
        EXPECT_FALSE(reopened->IsModified());
        ASSERT_TRUE(reopened->DoSave(path.c_str()));
        EXPECT_EQ(XmlContent(ReadAll(path)), XmlContent(written));
        reopened->OnCloseDocument();
    }
    EXPECT_EQ(kinds, 8u);
}

}  // namespace
