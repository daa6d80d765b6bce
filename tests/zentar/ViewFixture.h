// The document window for the view and option tests: the application
// object, the main frame, templates of the document kinds with the splitter
// frame and the document view, and documents opened in them as File > New
// opens them. A Kor-3 document gets the module family's container, so its
// tree and pages are real.
#pragma once
#include "DocumentFixture.h"
#include "appframe/MainFrame.h"
#include "appframe/QdMultiDocTemplate.h"
#include "platform/gui/CWinApp.h"
#include "platform/gui/TqlSplitterMDIChildWnd.h"
#include "platform/gui/msgloop.h"
#include "platform/resmodule.h"
#include "projmodel/CUAppKor3.h"
#include "zentar/ZentarView.h"

#include <functional>
#include <map>
#include <memory>

class ViewDoc : public TestFamilyDoc {
public:
    ViewDoc(RegTypeEnum type, DWORD code) : TestFamilyDoc(type, code) {}
    void _CreateUApp() override {
        if (m_regType == REG_KOR3) m_pUApp = new CUAppKor3();
        else TestFamilyDoc::_CreateUApp();
    }
    // A project whose address cannot be read when noAddress is set.
    BOOL _GetAddresses(CDWordArray& addresses) override {
        if (!noAddress) return TestFamilyDoc::_GetAddresses(addresses);
        addresses.clear();
        return FALSE;
    }
    bool noAddress = false;
    using ZentarBaseDoc::m_comPort;
};

class ViewTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        plat::AddModuleToChain("Zentar");
        // Posted window messages arrive through the event loop, as in the program.
        plat::InstallQtMessageDelivery();
        m_app = std::make_unique<CWinApp>();
        m_frame = std::make_unique<MainFrame>();
        ASSERT_TRUE(m_frame->LoadFrame());
        m_frame->resize(1100, 720);
        m_frame->show();
    }
    void TearDown() override {
        m_app->CloseAllDocuments(FALSE);
        m_frame.reset();
        m_app.reset();
        plat::RemoveQtMessageDelivery();
        DocumentTest::TearDown();
    }
    // A new document of the kind in its own child frame, made visible and active.
    // beforeShown runs between File > New's new document and its window.
    ViewDoc* Open(RegTypeEnum type, DWORD code, UINT templateId, std::function<void(ViewDoc*)> beforeShown = {}) {
        QdMultiDocTemplate*& t = m_templates[templateId];
        if (!t) {
            auto owned = std::make_unique<QdMultiDocTemplate>(templateId, nullptr, RUNTIME_CLASS(TqlSplitterMDIChildWnd),
                                                              RUNTIME_CLASS(ZentarView), nullptr, "\nTest\nTest\n\n.ex\n");
            t = owned.get();
            m_app->AddDocTemplate(std::move(owned));
        }
        auto* doc = new ViewDoc(type, code);
        t->AddDocument(doc);
        CMDIChildWnd* frame = t->CreateNewFrame(doc);
        EXPECT_NE(frame, nullptr);
        EXPECT_TRUE(doc->OnNewDocument());
        if (beforeShown) beforeShown(doc);
        t->InitialUpdateFrame(frame, doc, TRUE);
        return doc;
    }
    static ZentarView* ViewOf(ZentarBaseDoc* doc) { return dynamic_cast<ZentarView*>(doc->GetFirstView()); }

    std::unique_ptr<CWinApp> m_app;
    std::unique_ptr<MainFrame> m_frame;
    std::map<UINT, QdMultiDocTemplate*> m_templates;
};
