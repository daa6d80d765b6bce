// The container's document hooks (transfers, project state, the fieldbus
// questions), its status-bar progress control and the project report.
#include "projmodel/CUApp.h"

#include "appframe/PrintJob.h"
#include "corelib/CProgressBar.h"
#include "corelib/IRegistry.h"
#include "corelib/KorBaseCalculationObject.h"
#include "projmodel/CPrintOptionsDlg.h"
#include "projmodel/CProjmodelApp.h"
#include "projmodel/IUAppWiring.h"
#include "projmodel/UAppNodeBase.h"
#include "projmodel/ZentarNvm.h"
#include "trace/Utils.h"

#include <ctime>

// Named apart: the library's sources share unity batches.
namespace uapp_hooks {

// Polling suspended for the life of the guard, also when a step throws.
class SuspendedPolling {
public:
    // The caller text is kept as a bare pointer, so it must outlive the guard; the string literals
    // used in this code do. A null registry makes both ends of the guard do nothing.
    SuspendedPolling(IRegistry* registry, const char* caller) : m_registry(registry), m_caller(caller) {
        if (m_registry) m_registry->SuspendPolling(1, m_caller);
    }
    ~SuspendedPolling() {
        if (m_registry) m_registry->SuspendPolling(0, m_caller);
    }
    // A copy would run the destructor a second time and resume polling twice for one suspension.
    SuspendedPolling(const SuspendedPolling&) = delete;
    SuspendedPolling& operator=(const SuspendedPolling&) = delete;

private:
    IRegistry* m_registry;
    const char* m_caller;
};

// Only the success of the read counts; the value read is thrown away. A missing registry or
// address answers 0 without any call.
int HasAttribute(IRegistry* registry, const RegistryIdType* address, AttributeIdEnum attribute) {
    TqlVariant v;
    return registry && address && SUCCEEDED(registry->GetAttribute(address, attribute, v)) ? 1 : 0;
}

// The object number fills the first of five address parts and the rest stay zero, so 20526 is
// asked for as {20526, 0, 0, 0, 0}. The object counts as present when its ATTR_KorParameter can be
// read.
int ModuleObjectExists(IRegistry* registry, RegistryIdType object) {
    const RegistryIdType address[5] = {object, 0, 0, 0, 0};
    return HasAttribute(registry, address, ATTR_KorParameter);
}

}  // namespace uapp_hooks



// ---- project state ----

int CUApp::IsModified() const {
    // Without a root node there is no project to save, so the answer is 0 even if m_bModified is
    // set.
    if (!m_pRoot) return 0;
    if (m_bModified) return 1;
    if (m_pWiring && m_pWiring->IsModified()) return 1;
    return m_pRoot->IsModified();
}

void CUApp::ClearModified() {
    m_bModified = 0;
    if (m_pWiring) m_pWiring->ClearModified();
    if (m_pRoot) m_pRoot->ClearModified();
}

int CUApp::IsDeviceNetAvailable() const { return uapp_hooks::ModuleObjectExists(m_pRegistry, 20526); }
int CUApp::IsEthernetAvailable() const { return uapp_hooks::ModuleObjectExists(m_pRegistry, 20591); }
int CUApp::IsProfibusAvailable() const { return uapp_hooks::ModuleObjectExists(m_pRegistry, 20539); }

// ---- transfer hooks ----

// Each Pre hook holds polling once; its Post hook gives that hold back and
// nothing more, so a Post hook that runs without its Pre hook (a download
// that failed before it, an upload or reconnection that held and released
// polling itself) leaves another holder's suspension in place.
namespace uapp_hooks {
// The held pointer is both the flag and the record of which registry was suspended. A repeated
// Hold does nothing, so one Release always balances it, and the release reaches that same registry
// even if m_pRegistry has changed in between.
void Hold(IRegistry*& held, IRegistry* registry, const char* caller) {
    if (held || !registry) return;
    registry->SuspendPolling(1, caller);
    held = registry;
}
void Release(IRegistry*& held, const char* caller) {
    IRegistry* registry = held;
    // Cleared before the call, so a second Release finds nothing to give back.
    held = nullptr;
    if (registry) registry->SuspendPolling(0, caller);
}
}  // namespace uapp_hooks

int CUApp::PreDownload() {
    CProjmodelApp::Get().SetResourceModule(m_hResources);
    uapp_hooks::Hold(m_pDownloadHold, m_pRegistry, "Pre download");
    // This early success leaves polling held; PostDownload gives it back.
    if (!m_pNvm) return 1;
    m_pNvm->SetRegistryPointer(m_pRegistry);
    try {
        return m_pNvm->PreDownload();
    } catch (...) {
        // A download that ends here never reaches PostDownload: polling
        // must not stay suspended.
        uapp_hooks::Release(m_pDownloadHold, "Post Download");
        throw;
    }
}

int CUApp::PostDownload() {
    uapp_hooks::Release(m_pDownloadHold, "Post Download");
    return 0;
}

int CUApp::PreUpload() {
    uapp_hooks::Hold(m_pUploadHold, m_pRegistry, "Pre Upload");
    return 0;
}

int CUApp::PostUpload(IRegistry* uploaded) {
    // Polling resumes whatever the snapshot's step does, also when it throws.
    struct Resume {
        // A reference to the member, so that Release also empties m_pUploadHold and the next
        // PreUpload can hold again.
        IRegistry*& held;
        ~Resume() { uapp_hooks::Release(held, "Post Upload"); }
    } resume{m_pUploadHold};
    if (!m_pNvm) return 1;
    // The snapshot works on the registry passed in, while the hold is returned to the one
    // PreUpload suspended; the two may differ.
    m_pNvm->SetRegistryPointer(uploaded);
    m_pNvm->SetOnlineStatus(1);
    return m_pNvm->PostUpload();
}

int CUApp::UpdateFromNvm() {
    if (!m_pNvm) return 0;
    // The guard lives until the result has been computed, so polling stays off for the whole
    // update.
    uapp_hooks::SuspendedPolling suspended(m_pRegistry, "UpdateFromNVM");
    return m_pNvm->UpdateFromNvm();
}

void CUApp::DeviceRestarted() {
    // Reset before the null check, because a restart clears the stop even when there is no m_pNvm.
    m_bMotionStopped = 0;
    if (!m_pNvm) return;
    m_pNvm->SetRegistryPointer(m_pRegistry);
    m_pNvm->DeviceRestart();
}

int CUApp::NotifyNewRegistry() { return m_pNvm ? m_pNvm->NotifyNewRegistry() : 1; }

void CUApp::SetSerialEETimeStamp() {
    if (!m_pRegistry) return;
    RegistryIdType address[5] = {kSerialEETimeStamp[0], kSerialEETimeStamp[1], 0, 0, 0};
    // The time is cut to its low 32 bits to fit the unsigned value: 0x100000005 seconds would be
    // stored as 5.
    TqlVariant seconds(static_cast<unsigned int>(static_cast<uint64_t>(std::time(nullptr)) & 0xFFFFFFFFu));
    m_pRegistry->SetAttribute(address, ATTR_cvxValue, seconds);
}

// Each stage gets the same ok and errors, and none is skipped here after a failure; how to react
// to continueOnFailure is left to the stages.
void CUApp::LoadFromRegistry(int& ok, std::string& errors, int continueOnFailure) {
    if (m_pWiring) m_pWiring->LoadFromRegistry(ok, errors, continueOnFailure);
    if (m_pNvm) m_pNvm->LoadFromRegistry(ok, errors, continueOnFailure);
    if (m_pRoot) {
        m_pRoot->LoadFromRegistry(ok, errors, continueOnFailure);
        // Values just read from the registry are not user edits. Only the root is cleared here;
        // m_bModified and the wiring's own state, which IsModified also asks, are not touched.
        m_pRoot->ClearModified();
    }
    RefreshChoiceTreeView();
}

void CUApp::SendToRegistry(int& ok, std::string& errors, int continueOnFailure) {
    // m_pNvm takes part only once it has been given a registry, as PreDownload does. The wiring is
    // loaded from the registry but not sent from here.
    if (m_pNvm && m_pNvm->GetRegistry()) m_pNvm->SendToRegistry(ok, errors, continueOnFailure);
    if (m_pRoot) m_pRoot->SendToRegistry(ok, errors, continueOnFailure);
    if (m_pDriveInitNode) m_pDriveInitNode->SendToRegistry(ok, errors, continueOnFailure);
}

void CUApp::LetGoOfRegistryItems() {
    for (KorBaseCalculationObject* calc : {m_pCalcOnline, m_pUnitsAssistant})
        if (calc) calc->LetGoOfPublishers();
}

void CUApp::CreateUappFromRegistry(int& ok, std::string& errors, int continueOnFailure) {
    {
        uapp_hooks::SuspendedPolling suspended(m_pRegistry, "CUApp::CreateUappFromRegistry");
        if (m_pWiring) m_pWiring->LoadFromRegistry(ok, errors, continueOnFailure);
        if (m_pNvm) m_pNvm->LoadFromRegistry(ok, errors, continueOnFailure);
        if (m_pRoot) m_pRoot->CreateUappFromRegistry(ok, errors, continueOnFailure);
        if (m_pDriveInitNode) m_pDriveInitNode->CreateUappFromRegistry(ok, errors, continueOnFailure);
        if (m_pDriveModeNode) m_pDriveModeNode->CreateUappFromRegistry(ok, errors, continueOnFailure);
        RefreshChoiceTreeView();
    }
    // The inner block has closed by now, so this method's suspension is already given back when
    // the calculations run on the rebuilt project.
    if (m_pCalcOnline) m_pCalcOnline->Invoke();
    if (m_pUnitsAssistant) m_pUnitsAssistant->Invoke();
}

void CUApp::AmIValid(int& ok, int flags, std::string& message, int continueOnFailure) {
    // With no root nothing can be checked, so the caller's message is replaced. Otherwise the
    // nodes share one ok and one message, and nothing here sets ok to 1.
    if (!m_pRoot) {
        ok = 0;
        message = "Unable to verify";
        return;
    }
    m_pRoot->AmIValid(ok, flags, message, continueOnFailure);
    if (m_pDriveInitNode) m_pDriveInitNode->AmIValid(ok, flags, message, continueOnFailure);
    if (m_pDriveModeNode) m_pDriveModeNode->AmIValid(ok, flags, message, continueOnFailure);
}

// ---- progress control ----

void CUApp::SetupProgressBar(const std::string& text, int low, int high) {
    // Like the other progress methods, this does nothing without a bar, so callers may report
    // progress without checking for one.
    if (!m_pProgressBar) return;
    m_pProgressBar->SetRange(0, low, high);
    m_pProgressBar->SetText(text.c_str());
}

void CUApp::SetProgressBarText(const std::string& text) {
    if (m_pProgressBar) m_pProgressBar->SetText(text.c_str());
}

void CUApp::StepProgressBar() {
    if (m_pProgressBar) m_pProgressBar->StepIt();
}

void CUApp::HideProgressBar() {
    if (m_pProgressBar) m_pProgressBar->Clear();
}

void CUApp::SetProgressBarSmooth(int smooth) {
    if (m_pProgressBar) m_pProgressBar->SetSmooth(smooth);
}

// ---- the project report ----

std::string CUApp::DeviceNameOfType(int registryType) {
    static const char* const kNames[] = {
        "Kor-3",  "Kor-3DN", "Kor-4",  "Kor-4DN", "Kor-3PB", "Kor-4PB", "Xol-Vireo", "Kor-3E", "Kor-4E", "Wyb",
        "Wyi",    "WyiDn",   "Vyx-B",  "Vyx-I",   "Vyx-IDN", "Vyx-P",   "Vyx-PDN",   "Ovm",    "Kor-2",  "Vyx-PPB",
        "Pellor XB / Xol-Vireo", "Pellor XZ"};
    // Types count from 1 and the position in the table is the type, so the order must not change:
    // 1 gives "Kor-3", 22 gives "Pellor XZ", while 0 and 23 fall through to "Kor-?".
    if (registryType >= 1 && registryType <= static_cast<int>(std::size(kNames))) return kNames[registryType - 1];
    return "Kor-?";
}

int CUApp::Print(PrintJob* job) {
    // Starts at zero, so without a registry the report is headed "Kor-?".
    RegTypeEnum type{};
    if (m_pRegistry) m_pRegistry->GetCurrentRegistryType(type);
    const int t = static_cast<int>(type);
    {
        CPrintOptionsDlg dlg(nullptr);
        dlg.SetIRegistry(m_pRegistry);
        // In the name table these three are "Xol-Vireo", "Pellor XB / Xol-Vireo" and "Pellor XZ".
        if (t == 7 || t == 21 || t == 22) dlg.SetXol4(1);
        dlg.SetOptions(m_nPrintOptions);
        // Cancelling leaves the stored options as they were and prints nothing.
        if (dlg.DoModal() != IDOK) return 0;
        // Kept in the member so the next print starts from this choice; it is stored even when
        // there is no job.
        m_nPrintOptions = dlg.GetOptions();
    }
    if (!job) return 0;
    const std::string device = DeviceNameOfType(t);
    job->SetFooter((device + " Drive").c_str());
    job->CreateNewPage();
    job->MoveTo(job->GetX(), job->GetY() + 25);
    job->AddSectionHeader(PrintJob::CompanyName(), nullptr, 1);
    job->AddSectionHeader(device, nullptr, 1);
    job->AddLineAtCP(nullptr, -1, nullptr);
    job->AddCompanyInfoAtCP(50);
    job->AddLineAtCP(nullptr, -1, nullptr);
    job->AddLine("Filename", 50, -1, nullptr);
    // Both rows pass 50 with the label and 300 with the value, which keeps them aligned.
    job->AddLineAtCP(m_strFilename.c_str(), 300, nullptr);
    std::string now;
    GetTimeDate(now);
    job->AddLine("Date/Time printed", 50, -1, nullptr);
    job->AddLineAtCP(now.c_str(), 300, nullptr);
    // The node tree adds its part after the heading and before the closing footer.
    if (m_pRoot) m_pRoot->Print(job);
    job->PrintFooter();
    return 1;
}
