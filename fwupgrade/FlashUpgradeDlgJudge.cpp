// How the upgrade dialog judges a device against the loaded image.
#include "fwupgrade/FlashUpgradeDlg.h"

#include "trace/TraceFilter.h"
#include "trace/tqlTraceDlg.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

using State = FlashUpgradeDlg::enumFlashState;

// NO dominates: once prevented, an INFO answer does not lift it. The
// chapter of a NO answer (the image's page that tells why) is noted where
// the caller asks for it.
State ApplyTestAction(State state, BYTE action, BYTE chapter = 0, std::vector<BYTE>* refusals = nullptr) {
    // The chapter is noted even when the state is already prevented, so refusals gathers the NO
    // answers in test order and can hold the same chapter twice.
    if (action == CAction::NO) {
        if (refusals && chapter != 0) refusals->push_back(chapter);
        return FlashUpgradeDlg::FLASH_PREVENTED;
    }
    // After a NO, an INFO falls through to the last line and the state stays prevented. A YES also
    // falls through, so it cannot lift an earlier INFO.
    if (action == CAction::INFO && state != FlashUpgradeDlg::FLASH_PREVENTED) return FlashUpgradeDlg::FLASH_INFO;
    return state;
}

}  // namespace

// The subgroup is split over two places in the word: bits 14-15 are its upper half and bits 6-7
// its lower half. For 0x05064143 both halves are 1, which gives 1 * 4 + 1 = 5; the other fields
// are then 5, 6, 1 and 3. The masks 0x3F keep the subgroup bits out of the two low fields. The
// group is not in the word and is set to 1.
DevInfo FlashUpgradeDlg::DecodeItemData(DWORD data) {
    const WORD subgroup = static_cast<WORD>((data >> 14 & 0x3) << 2 | (data >> 6 & 0x3));
    return DevInfo(1, subgroup, static_cast<WORD>(data >> 24 & 0xFF), static_cast<WORD>(data >> 16 & 0xFF),
                   static_cast<WORD>(data >> 8 & 0x3F), static_cast<WORD>(data & 0x3F));
}

// The flag decides whether subgroup 5 is let off: a device of subgroup 5 with option-1 id 6 gives
// false with the flag set and true without it.
bool FlashUpgradeDlg::IsSerialOnly(const DevInfo& device, bool subgroup5Excepted) {
    if (subgroup5Excepted && device.GetProductSubGroup() == 5) return false;
    const WORD o1 = device.GetOption1ID();
    return o1 == 5 || o1 == 6 || o1 == 10 || o1 == 11;
}

// Answers from the identity passed in, without traffic to the device. When known comes back false,
// the 0 returned is a filler and not a register value.
WORD FlashUpgradeDlg::_GetModbusValue(DWORD address, const DevInfo& device, bool& known) {
    known = true;
    switch (address) {
    case 39982: return device.GetProductGroup();
    case 39983: return device.GetProductSubGroup();
    case 39984: return device.GetProductID();
    case 39985: return device.GetOption1ID();
    case 39986: return device.GetOption2ID();
    case 39987: return device.GetOption3ID();
    default:
        // Any other register would need a read of the device.
        known = false;
        return 0;
    }
}

// Folds the revision, serial and register tests into the state passed in. Their order does not
// change the result, because NO sticks and INFO yields only to NO, but it does set the order of
// the chapters in refusals.
FlashUpgradeDlg::enumFlashState FlashUpgradeDlg::_DetailedTests(CSignature& signature, bool moduleApp,
                                                               const DevInfo& device, enumFlashState state,
                                                               std::vector<BYTE>* refusals) {
    std::string revision;
    // The revision must come from the firmware the image replaces: a module application is
    // compared with the option's revision, any other with the base's.
    if (moduleApp)
        device.GetFirmwareRevOption(&revision);
    else
        device.GetFirmwareRevBase(&revision);
    for (CRevision& r : signature.GetRevisionArray()) {
        // The answer packs the action in the high byte and the chapter in the low byte: 0x0203
        // would be action 2 with chapter 3. NO_MATCH is compared as a whole word, before the
        // split.
        const WORD answer = r.TestRevision(revision);
        if (answer != CAction::NO_MATCH)
            state = ApplyTestAction(state, static_cast<BYTE>(answer >> 8), static_cast<BYTE>(answer & 0xFF), refusals);
    }
    // The serial numbers are not known: a test of them counts as if it matched.
    for (CSerial& s : signature.GetSerialArray()) state = ApplyTestAction(state, s.GetAction(), s.GetChapter(), refusals);
    for (CModbus& m : signature.GetModbusArray()) {
        bool known = false;
        const WORD value = _GetModbusValue(m.GetAddress(), device, known);
        // The filler value must not reach TestValue, where a test that accepts 0 would match it by
        // accident.
        if (!known) {
            state = ApplyTestAction(state, m.GetAction(), m.GetChapter(), refusals);
            continue;
        }
        const WORD answer = m.TestValue(value);
        if (answer != CAction::NO_MATCH)
            state = ApplyTestAction(state, static_cast<BYTE>(answer >> 8), static_cast<BYTE>(answer & 0xFF), refusals);
    }
    return state;
}

// One body serves applications and scripts. The signature found supplies the detailed tests and
// the packed answer supplies the verdict, so both calls must get the same ids to speak of the same
// signature.
template <class Signed>
FlashUpgradeDlg::enumFlashState FlashUpgradeDlg::_JudgeSigned(Signed& owner, const DevInfo& device,
                                                             std::vector<BYTE>* refusals) {
    // Passed as the fifth value of the match, so neither the product id nor the third option id
    // decides whether a signature fits.
    const WORD any = static_cast<WORD>(CSignature::GetDoNotCare());
    CSignature* signature = owner.GetMatchingSignature(device.GetProductGroup(), device.GetProductSubGroup(),
                                                       device.GetOption1ID(), device.GetOption2ID(), any);
    if (!signature) return FLASH_ISNT_SUPPORTED;
    const WORD answer = owner.TestSignature(device.GetProductGroup(), device.GetProductSubGroup(),
                                            device.GetOption1ID(), device.GetOption2ID(), any);
    const BYTE action = static_cast<BYTE>(answer >> 8);
    const bool module = owner.IsModuleApp() == 1;
    switch (action) {
    case CAction::YES: return _DetailedTests(*signature, module, device, FLASH_OK, refusals);
    // A NO from the signature is final: the detailed tests are not run, and ApplyTestAction is
    // called to note the chapter.
    case CAction::NO: return ApplyTestAction(FLASH_OK, action, static_cast<BYTE>(answer & 0xFF), refusals);
    // The tests start from FLASH_OK, so they may end in OK although the signature itself said
    // INFO. Only a prevented result replaces the INFO.
    case CAction::INFO:
        return _DetailedTests(*signature, module, device, FLASH_OK, refusals) == FLASH_PREVENTED ? FLASH_PREVENTED
                                                                                                 : FLASH_INFO;
    default: return FLASH_OK;
    }
}

FlashUpgradeDlg::enumFlashState FlashUpgradeDlg::_IsDeviceSupportedByScript(size_t index, const DevInfo& device,
                                                                            std::vector<BYTE>* refusals) {
    CScript& script = *m_worker.GetScripts().at(index).pScript;
    // A script without signatures sets no condition and accepts the device.
    if (script.GetSignaturesArray().empty()) return FLASH_OK;
    return _JudgeSigned(script, device, refusals);
}

FlashUpgradeDlg::enumFlashState FlashUpgradeDlg::_IsDeviceSupportedByFwimage(const DevInfo& device,
                                                                             const std::string& address,
                                                                             std::vector<BYTE>* refusals) {
    if (!m_worker.GetFwimage().IsLoaded()) return FLASH_ISNT_SUPPORTED;
    // The address is used for this trace only; the verdict rests on the identity and the image.
    tqlTraceDlg::PostMsgWithFilter(TRACE_FLASH,
                                   "[FlashUpgradeDlg::_IsDeviceSupportedByFwimage] Address %s, group %d, subgroup %d, "
                                   "product %d, options %d, %d, %d",
                                   address.c_str(), device.GetProductGroup(), device.GetProductSubGroup(),
                                   device.GetProductID(), device.GetOption1ID(), device.GetOption2ID(),
                                   device.GetOption3ID());
    const auto& scripts = m_worker.GetScripts();
    // Once the image has a script, its applications are not judged here.
    if (!scripts.empty()) {
        // Scripts are alternatives: the device takes those that fit it.
        enumFlashState result = FLASH_ISNT_SUPPORTED;
        for (size_t i = 0; i < scripts.size(); ++i) {
            const enumFlashState s = _IsDeviceSupportedByScript(i, device, refusals);
            if (s == FLASH_PREVENTED) {
                if (result != FLASH_ISNT_SUPPORTED) result = FLASH_PREVENTED;
            } else if (s == FLASH_INFO && result != FLASH_PREVENTED) result = FLASH_INFO;
            else if (s == FLASH_OK) result = FLASH_OK;
        }
        return result;
    }
    const auto& apps = m_worker.GetApps();
    // An image with nothing to load supports no device.
    if (apps.empty()) return FLASH_ISNT_SUPPORTED;
    enumFlashState result = FLASH_OK;
    // The worst verdict wins: INFO, PREVENTED, INFO ends as prevented, and one unsupported
    // application outweighs them all. The loop does not stop early, so refusals also gets the
    // chapters of the later applications.
    for (const auto& entry : apps) {
        const enumFlashState s = _JudgeSigned(*entry.pApp, device, refusals);
        // Every application must fit: one that does not makes the device unsupported.
        if (s == FLASH_ISNT_SUPPORTED || result == FLASH_ISNT_SUPPORTED) result = FLASH_ISNT_SUPPORTED;
        else if (s == FLASH_PREVENTED) result = FLASH_PREVENTED;
        else if (s == FLASH_INFO && result != FLASH_PREVENTED) result = FLASH_INFO;
    }
    return result;
}
