// An option-module project in a project view over the real registry of its
// type and revision, for the option module's own pages (menu Modbus map,
// drive programs, drive menu watch, analog I/O, absolute position, PID):
// the family's container, pages shown from the project tree, message boxes
// answered and recorded, pictures kept in CALDX_SHOT_DIR.
#pragma once
#include "corelib/IRegistry.h"
#include "projmodel/CUAppKor3.h"
#include "registry/CoRegistry.h"
#include "tests/projmodel/RegistryProject.h"
#include "tests/registry/RegistryFixture.h"
#include "viewkit/IViewkit.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace optpages {

using namespace uapptest;

class OptionProject : public RegistryProject {
protected:
    void Open(RegTypeEnum type, int rev) { OpenProject(type, rev, "Axis 1"); }
    UAppNodeBase* Node(UAppNodeBase::enumTypeID id) {
        return uapp.GetUappRoot() ? uapp.GetUappRoot()->FindNode(id) : nullptr;
    }
    // Shows a node's page from the project tree and waits until it is in.
    bool Show(UAppNodeBase* node) {
        if (!node) return false;
        pv.Click(node);
        return vkt::PumpUntil([&] {
            return uapp.GetUappCurrent() == node && node->GetViewManager() && node->GetViewManager()->IsDialogLoaded();
        });
    }
};

}  // namespace optpages
