// A test with the application object, one template of test documents and,
// on first use, the main frame with recording hooks.
#pragma once
#include "AppframeTest.h"
#include "RecordingHooks.h"
#include "appframe/MainFrame.h"
#include "appframe/QdMultiDocTemplate.h"
#include "platform/gui/CWinApp.h"

#include <gtest/gtest.h>

#include <memory>

namespace aft {

// Gives each test an application object with one registered document template, and builds the main
// frame only when Frame() is first called, so a test can write INI values before the frame loads.
// The frame's hooks and the fixture share one log, so what was recorded stays readable after the
// frame is gone.
class FrameFixture : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        m_app = std::make_unique<CWinApp>();
        m_app->AddDocTemplate(std::make_unique<QdMultiDocTemplate>(3290, RUNTIME_CLASS(TestDoc), nullptr,
                                                                   RUNTIME_CLASS(TestView), nullptr,
                                                                   "\nKor3Axis\nKor3\n\n.kor3\n"));
    }
    void TearDown() override {
        // The frame goes before the application object, the reverse of the order in which they
        // were made.
        m_frame.reset();
        m_app.reset();
    }
    MainFrame& Frame() {
        if (!m_frame) {
            m_frame = std::make_unique<MainFrame>(std::make_unique<RecordingHooks>(m_hooks));
            // ASSERT_TRUE would not compile here, since it needs a function returning void.
            EXPECT_TRUE(m_frame->LoadFrame());
        }
        return *m_frame;
    }
    TestDoc* NewDoc() { return dynamic_cast<TestDoc*>(m_app->GetTemplates().front()->OpenDocumentFile(nullptr)); }

    TempHome m_home;
    std::shared_ptr<HookLog> m_hooks = std::make_shared<HookLog>();
    std::unique_ptr<CWinApp> m_app;
    std::unique_ptr<MainFrame> m_frame;
};

}  // namespace aft
