// ZentarBaseDoc: going online with a register-mapped drive. The drive
// reports the architecture revision of its register map; the project must
// hold the registry revision that belongs to it.
#include "corelib/IRegistry.h"
#include "drivelink/DevInfo.h"
#include "drivelink/DisconnectException.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "projmodel/CUApp.h"
#include "trace/MessageBoxes.h"
#include "trace/Utils.h"
#include "trace/tqlTraceDlg.h"
#include "zentar/PollingSuspension.h"
#include "zentar/ZentarBaseDoc.h"
#include "zentar/ZentarTransferTrace.h"
#include "zentar/cBaseStream.h"

#include <cstdio>
#include <memory>

namespace {

// Takes the project online by a chain of checks in which each step needs the one before it: an
// open stream, a matching drive type, a matching registry type, then a matching interface
// revision. A refused check shows its reason, in most cases through RefuseQd, and throws, which
// leaves the protected block before the project is marked online. The flag set at the end of that
// block tells the closing step whether the drive's values now stand. Nothing is converted here: a
// project that differs from the drive is sent to download or upload instead.
constexpr const char* kReconnectQdTrace = "[ZentarBaseDoc::ReconnectActionQd]";

// The registry revision taken for a drive revision this program does not know.
constexpr WORD kUnknownDriveRegRev = 36;

// Shows a refusal of the reconnect and ends it.
[[noreturn]] void RefuseQd(const std::string& text) {
    // The box comes before the throw, so the user has read the reason by the time the reconnect
    // unwinds. As the function never returns, callers need no return after it.
    plat::MessageBox(text, {}, MB_OK | MB_ICONWARNING);
    throw CDisconnectException2();
}

[[noreturn]] void LostConnection() {
    TransferTrace("%s Exception thrown - device not connected", kReconnectQdTrace);
    RefuseQd("Lost Connection during reconnect");
}

}  // namespace

// Gives REG_INVALID both without a registry and when the registry cannot place the device, so
// callers test one value for either failure. The registry is handed a copy, not the caller's const
// device.
RegTypeEnum ZentarBaseDoc::_DeviceRegistryType(const DevInfo& device) {
    RegTypeEnum type = REG_INVALID;
    DevInfo copy = device;
    return m_pRegistry && m_pRegistry->GetRegistryType(type, copy) == S_OK ? type : REG_INVALID;
}

// The mask drops bits 8 to 15, where _TakeChosenDevice puts the product ID, and keeps the subgroup
// and option 1. So 0x00120534 and 0x00120734 both become 0x00120034 and match. The alternative
// drive type of the project is accepted as well.
bool ZentarBaseDoc::_ReconnectDriveMatches(DWORD code) const {
    constexpr DWORD kSubgroupAndOption1 = 0x00FF00FF;
    return (code & kSubgroupAndOption1) == (m_driveType & kSubgroupAndOption1) ||
           (code & kSubgroupAndOption1) == (m_altDriveType & kSubgroupAndOption1);
}

void ZentarBaseDoc::ReconnectActionQd() {
    CDWordArray addresses;
    if (!_GetAddresses(addresses) || addresses.empty() || !m_pRegistry) return;
    TransferScope transfer(*this);
    if (!transfer.Acquired()) return;
    // Declared outside the protected block so that the suspension outlives a step that throws and
    // ends at the reset near the end of the method.
    std::unique_ptr<PollingSuspension> polling;
    bool online = false;
    _RunProtected(kReconnectQdTrace, [&] {
        TransferTrace("%s - Checking connection", kReconnectQdTrace);
        // The registry type is put back after the call, so setting the drive type here cannot
        // change it.
        const RegTypeEnum keep = m_regType;
        _SetBaseDocDriveType();
        m_regType = keep;

        _UseReconnectPath(addresses, ReconnectTitle(addresses.front()).c_str());

        // An open connection is reused once its stream is idle; otherwise the stream is opened,
        // where 0 means success. A missing stream takes the same refusal, with "no stream" as its
        // status text.
        if (IsConnected()) {
            _WaitForIdleStream(nullptr);
        } else if (!m_pStream || m_pStream->OpenStream() != 0) {
            char text[400];
            std::snprintf(text, sizeof text, "Communications Channel reports - %s",
                          m_pStream ? m_pStream->GetLastStatusText().c_str() : "no stream");
            tqlTraceDlg::PostMsg("%s%s", kReconnectQdTrace, text);
            TransferTrace("%s Exception thrown - could not connect to device.", kReconnectQdTrace);
            RefuseQd(std::string(text) +
                     "\n\nPossible Solution:\nPerform download or upload to define the communication configuration.");
        }
        polling = std::make_unique<PollingSuspension>(m_pRegistry, "ReconnectAction");

        TransferTrace("%s - Get device type from Drive", kReconnectQdTrace);
        if (!IsConnected()) LostConnection();
        DWORD code = 0;
        // A code of 0 counts as a failed read even when the call reports success.
        if (!GetDriveTypeA(code, addresses) || code == 0) {
            TransferTrace("%s Exception thrown - drive type not found", kReconnectQdTrace);
            RefuseQd("The communication failed to get the Drive Type from the drive.");
        }

        TransferTrace("%s - Checking for device type match", kReconnectQdTrace);
        const DWORD r3 = GetRegistryOption3ID();
        const DWORD d3 = GetOption3ID(addresses);
        // Option 3 is compared separately because the type code compared by _ReconnectDriveMatches
        // does not carry it.
        if (r3 != d3 || !_ReconnectDriveMatches(code)) {
            std::string a, d;
            GetDeviceTypeString(m_driveType, a, 0, r3);
            GetDeviceTypeString(code, d, 0, d3);
            TransferTrace("%s Exception thrown - device types do not match", kReconnectQdTrace);
            std::string text = LoadMessageString(14091);
            // %1 takes the project's drive type and %2 the type found in the drive. A message text
            // without a marker is shown as it is.
            if (size_t p = text.find("%1"); p != std::string::npos) text.replace(p, 2, a);
            if (size_t p = text.find("%2"); p != std::string::npos) text.replace(p, 2, d);
            WarningBox(text.c_str(), 14091, 14092);
            throw CDisconnectException2();
        }

        RegTypeEnum regType = REG_INVALID;
        m_pRegistry->GetCurrentRegistryType(regType);
        DevInfo info;
        RegTypeEnum devType = REG_INVALID;
        // A failed read leaves REG_INVALID, so it is refused below together with a device the
        // registry cannot place.
        if (GetDeviceInfo(addresses.front(), info)) devType = _DeviceRegistryType(info);
        if (devType == REG_INVALID) {
            TransferTrace("%s Exception thrown - drive type not found", kReconnectQdTrace);
            RefuseQd("The communication failed to get the Drive Type from the drive.");
        }
        if (devType != regType) {
            std::string mine, theirs;
            m_pRegistry->GetRegistryTypeString(regType, mine);
            m_pRegistry->GetRegistryTypeString(devType, theirs);
            const std::string text = "Caldris Pro cannot reconnect the current application\nbecause Caldris's user application Registry type (" +
                                     mine + ") does not match the device (" + theirs +
                                     ").\n\nPossible Solution:\nPerform download or upload.";
            tqlTraceDlg::PostMsg("%s %s", kReconnectQdTrace, text.c_str());
            RefuseQd(text);
        }
        if (!IsConnected()) LostConnection();

        UpdateAllViews(nullptr, kHintRegistryChanging);
        TransferTrace("%s - Checking registry revision", kReconnectQdTrace);
        if (IsConnected()) m_pRegistry->SetOnlineStatus(1);
        TransferTrace("%s - Get device interface rev from drive", kReconnectQdTrace);
        RevEnum appM = REV_0;
        unsigned short appB = 0;
        m_pRegistry->GetInterfaceRev(appM, appB);
        WORD B = 0, O = 0;
        if (!GetDeviceRevision(B, O, addresses)) {
            TransferTrace("%s Exception thrown - Of %d devices, not all are the same interface revision", kReconnectQdTrace,
                          static_cast<int>(addresses.size()));
            RefuseQd("The communication failed to get the Interface revisions from the drive.");
        }
        const WORD q = _QuadrelRevision(B, O);
        // A drive this old ends the reconnect without a message from this method.
        if (_IsLessThanIRev26(q)) throw CDisconnectException2();
        WORD u = GetRegRev(q);
        // 0xFFFF means that no registry revision is known for the drive. If the user goes on, 36
        // stands in for it, and the comparison below still applies: a project at 36 passes, one at
        // 35 is refused.
        if (u == 0xFFFF) {
            tqlTraceDlg::PostMsg("%s - Conversion From Quadrel IRev%d to registry revision not found", kReconnectQdTrace, q);
            char text[300];
            std::snprintf(text, sizeof text,
                          "Warning, This revision of Caldris Pro does not support the attached drive revision(quadrel %d).Newer "
                          "Drive functions will not be supported.Do you want to continue?",
                          q);
            if (plat::MessageBox(text, {}, MB_YESNO | MB_ICONWARNING) != IDYES) throw UserAbort{};
            u = kUnknownDriveRegRev;
        }
        // The revisions must be equal; a newer project is refused just like an older one.
        if (u != static_cast<WORD>(appM)) {
            char text[600];
            std::snprintf(text, sizeof text,
                          "Caldris Pro cannot reconnect the current user application\nbecause Interface Revisions do not match.\nCaldris's "
                          "user application IRev = %d , Drives user application IRev = %d.\n\nPossible Solution:\nPerform download or "
                          "upload to convert the user application to match the Drive.",
                          static_cast<int>(appM), u);
            tqlTraceDlg::PostMsg("%s %s", kReconnectQdTrace, text);
            RefuseQd(text);
        }

        TransferTrace("%s - Toggle views offline then online", kReconnectQdTrace);
        // The status was already set to 1 above, so it goes to 0 first to make the following 1 a
        // real change. The connection is tested in between, so a lost one is not reported as
        // online.
        if (IsConnected()) m_pRegistry->SetOnlineStatus(0);
        if (!IsConnected()) LostConnection();
        m_pRegistry->SetOnlineStatus(1);
        // On success polling resumes here, before the project takes over the uploaded state; the
        // later reset then finds an empty pointer and does nothing.
        polling.reset();
        if (m_pUApp) {
            m_pUApp->PostUpload(m_pRegistry);
            m_pUApp->SetOptionIDs(static_cast<WORD>(GetOption2ID(addresses)), static_cast<WORD>(GetOption3ID(addresses)));
        }
        // Set as the last step, so a throw anywhere above leaves it false.
        online = true;
    });
    // Online, the project shows what the drive holds; a reconnect that
    // failed keeps the marks of changes not yet downloaded or saved.
    _AfterDeviceValues(true, online);
    polling.reset();
    TransferTrace("%s - exit", kReconnectQdTrace);
}
