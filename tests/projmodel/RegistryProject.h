// A project of the module family in a project view over the real parameter
// registry of a device type and revision: the family's container, pages
// shown as the tree asks for them, registry values read and written by
// name, the texts a node prints, pictures kept in CALDX_SHOT_DIR, and no
// message box left unexpected.
#pragma once
#include "appframe/PrintJob.h"
#include "appframe/Text.h"
#include "corelib/IRegistry.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CUAppKor3.h"
#include "registry/CoRegistry.h"
#include "tests/projmodel/UAppFixture.h"
#include "tests/registry/RegistryFixture.h"

#include <QImage>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace uapptest {

// The texts a node prints with the print sections given.
inline std::vector<std::string> PrintedTexts(CUApp& uapp, UAppNodeBase* node, DWORD sections) {
    QImage image(850, 1100, QImage::Format_RGB32);
    image.setDotsPerMeterX(3937);
    image.setDotsPerMeterY(3937);
    CDC dc(nullptr, &image);
    PrintJob job(&dc);
    uapp.SetPrintOptions(sections);
    node->Print(&job);
    std::vector<std::string> texts;
    for (const auto& o : job.Objects())
        if (auto* t = dynamic_cast<const class Text*>(o.get())) texts.push_back(t->GetText());
    return texts;
}

// A registry value by name, or -12345 where it cannot be read.
inline long ValueOf(IRegistry* ir, const char* name) {
    TqlVariant v;
    return SUCCEEDED(ir->GetAttribute(name, ATTR_cvxValue, v)) ? static_cast<long>(v) : -12345;
}
inline void SetValueOf(IRegistry* ir, const char* name, long value) {
    TqlVariant v(value);
    ASSERT_EQ(ir->SetAttribute(name, ATTR_cvxValue, v), S_OK) << name;
}

class RegistryProject : public ::testing::Test {
protected:
    // Opens the project; a module name names its module as a new project does.
    void OpenProject(RegTypeEnum type, int rev, const char* moduleName = nullptr) {
        vkt::TestHome();
        ASSERT_NE(pv.module, nullptr);
        reg = MakeRegistry(type, rev);
        ir = reg->GetRegistryInterface();
        if (moduleName) uapp.SetModuleName(moduleName);
        ASSERT_EQ(uapp.Initialize(ir, &pv.tree, &pv.view, pv.module.get()), 1);
    }
    void TearDown() override {
        if (reg) uapp.ShutDown();
        for (const auto& box : unexpected.Shown()) ADD_FAILURE() << "box: " << box.text;
    }
    // Shows a node's page as the tree asks for it and waits until it is in.
    bool Show(UAppNodeBase* node) {
        uapp.RequestNodePage(node);
        return ShownNow(node);
    }
    // Whether the node's page is the one shown, once it has come.
    bool ShownNow(UAppNodeBase* node) {
        return vkt::PumpUntil([&] {
            return uapp.GetUappCurrent() == node && uapp.GetBvmCurrent() && uapp.GetBvmCurrent()->IsDialogLoaded();
        });
    }
    // The address of ids, then zeros.
    struct Address {
        RegistryIdType ids[5] = {};
        Address(std::initializer_list<RegistryIdType> list) {
            int i = 0;
            for (RegistryIdType id : list)
                if (i < 5) ids[i++] = id;
        }
    };
    long Value(const char* name) { return ValueOf(ir, name); }
    void Set(const char* name, long value) { SetValueOf(ir, name, value); }
    std::vector<std::string> Printed(UAppNodeBase* node, DWORD sections = 0x01) {
        return PrintedTexts(uapp, node, sections);
    }
    void Shot(const std::string& name) { pv.Shot(name); }

    // No box may wait for an answer offscreen; a case that expects one
    // installs its own answerer.
    plat::ScopedMessageBoxAnswer unexpected{IDOK};
    ProjectView pv;
    CUAppKor3 uapp;
    std::unique_ptr<CoRegistry> reg;
    IRegistry* ir = nullptr;
};

}  // namespace uapptest
