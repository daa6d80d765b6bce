// A device-family document for the simulated device: a module family with
// a real stream and registry whose path is chosen without a scanner, its
// user application with a project tree the caller controls, and what the
// device needs to accept the project. Used by the document tests and the
// transfer benchmark.
#pragma once
#include "corelib/IRegistry.h"
#include "drivelink/DevInfo.h"
#include "projmodel/CUApp.h"
#include "projmodel/UAppNodeBase.h"
#include "projmodel/ZentarNvm.h"
#include "registry/CoRegistry.h"
#include "registry/RegNode.h"
#include "viewkit/CoSvcTreeCtrl.h"
#include "zentar/ZentarBaseDoc.h"
#include "zentar/cKor3Stream.h"

#include <QWidget>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The project tree of the user application: a root whose validation and
// store into the registry the test decides, and that counts them.
class SimRootNode : public UAppNodeBase {
public:
    using UAppNodeBase::UAppNodeBase;
    void AmIValid(int& ok, int flags, std::string& messages, int) override {
        validations.push_back(flags);
        if (complaint.empty()) return;
        ok = 0;
        messages += complaint;
    }
    void SendToRegistry(int& ok, std::string& messages, int) override {
        ++sends;
        if (onSend) onSend();
        if (sendFailure.empty()) return;
        ok = 0;
        messages += sendFailure;
    }
    std::vector<int> validations;  // the flags of each validation
    int sends = 0;
    std::string complaint;    // non-empty: the application is not valid
    std::string sendFailure;  // non-empty: the store into the registry fails
    std::function<void()> onSend;  // what the store does besides (a page's question)
};

// The user application of the test family: the root above and the
// non-volatile-memory snapshot, whose download question is counted and
// answered "leave the device alone".
class SimUApp : public CUApp {
public:
    SimUApp() {
        m_pNvm = std::make_unique<ZentarNvm>([this](IRegistry*) {
            ++nvmQuestions;
            return static_cast<int>(ZentarNvm::kChoiceNone);
        });
    }
    UAppNodeBase* _CreateRootNode() override { return new SimRootNode(this, GetSoftView(), GetResourceModule()); }
    SimRootNode* Root() const { return static_cast<SimRootNode*>(GetUappRoot()); }
    int nvmQuestions = 0;
};

// The choice tree a user application builds its project tree into.
struct SimProjectTree {
    QWidget slot;
    CoSvcTreeCtrl tree;
    SimProjectTree() {
        slot.setProperty("ctrlId", static_cast<int>(CUApp::kTreeControlId));
        tree.GetViewkitInterface()->AttachWindow(&slot);
    }
};

// A module family: subgroup 1, product id 3, module id 2.
class SimFamilyDoc : public ZentarBaseDoc {
public:
    static constexpr DWORD kCode = 0x010302;
    explicit SimFamilyDoc(RegTypeEnum type = REG_KOR3, DWORD code = kCode) {
        m_regType = type;
        m_driveType = code;
        m_pStream = cBaseStream::BeginThread<cKor3Stream>().release();
        m_rebootSeconds = 3;
        m_rebootDelayMs = 100;
    }
    WORD GetOption1ID() override { return static_cast<WORD>(m_driveType & 0xFF); }
    WORD GetOption1IDAlternative() override { return static_cast<WORD>(kCode & 0xFF); }
    WORD GetMatchingOption1ID(WORD option1) override { return option1 == (kCode & 0xFF) ? option1 : 0; }
    BOOL TestOption1ID(WORD option1) override { return option1 == (kCode & 0xFF); }
    BOOL IsSupportedDev(const DevInfo& d) override { return d.m_nOption1Id == (kCode & 0xFF); }
    void _CreateUApp() override { m_pUApp = new SimUApp(); }
    SimUApp& UApp() { return *static_cast<SimUApp*>(m_pUApp); }
    std::string _ChooseDevicePath(const char*, const std::string&, DWORD& deviceId, DWORD&) override {
        ++scannerRuns;
        deviceId = chosenId;
        return chosenPath;
    }
    BOOL _GetAddresses(CDWordArray& addresses) override {
        if (noAddress) {
            addresses.clear();
            return FALSE;
        }
        if (targets.empty()) return ZentarBaseDoc::_GetAddresses(addresses);
        addresses = targets;
        return TRUE;
    }
    std::string chosenPath;
    DWORD chosenId = 1;
    CDWordArray targets;  // empty: the project's Modbus address
    bool noAddress = false;  // the project's address cannot be read
    using ZentarBaseDoc::_ReopenAtProjectAddress;
    int scannerRuns = 0;
    using ZentarBaseDoc::m_comPort;
    using ZentarBaseDoc::m_ipPath;
    using ZentarBaseDoc::m_pathState;
    using ZentarBaseDoc::m_rebootSeconds;
    using ZentarBaseDoc::m_rebootDelayMs;
    using ZentarBaseDoc::m_scanDeviceType;
};

// The simulated device's command that sets its identity block.
inline std::string SimIdentityCommand(DWORD code, WORD base, WORD option, WORD vendor = 0x0B15, WORD option2 = 0,
                                      WORD option3 = 0) {
    char json[300];
    std::snprintf(json, sizeof json,
                  R"({"cmd":"set_identity","registers":[%u,1,%u,%u,%u,%u,%u,16689,8224,16946,8224,%u,%u,0]})", vendor,
                  static_cast<unsigned>(code >> 16), static_cast<unsigned>(code >> 8 & 0xFF),
                  static_cast<unsigned>(code & 0xFF), option2, option3, base, option);
    return json;
}
