#include "altmodel/pages/QdPageSupport.h"

#include "altmodel/nodes/QdNodeSupport.h"
#include "corelib/IRegistry.h"
#include "corelib/TqlVariant.h"
#include "platform/gui/msgbox.h"
#include "platform/resmodule.h"

namespace qd {

namespace {
constexpr unsigned long kBooleanType = 7;
constexpr DWORD kHelpBase = 0x50000;
}  // namespace

bool ConvertedAddress(IRegistry* registry, const InstanceItem& item, unsigned short n, RegistryIdType (&out)[5]) {
    if (!registry) return false;
    const RegistryIdType templ[5] = {item.object, item.placeholder, item.parameter, 0, 0};
    return registry->ConvertInstance(templ, out, n) == S_OK;
}

HRESULT GetInstanceAttribute(IRegistry* registry, const InstanceItem& item, unsigned short n, AttributeIdEnum attribute,
                             TqlVariant& value) {
    RegistryIdType address[5] = {};
    if (!ConvertedAddress(registry, item, n, address)) return E_FAIL;
    return registry->GetAttribute(address, attribute, value);
}

HRESULT SetInstanceAttribute(IRegistry* registry, const InstanceItem& item, unsigned short n, AttributeIdEnum attribute,
                             TqlVariant& value) {
    RegistryIdType address[5] = {};
    if (!ConvertedAddress(registry, item, n, address)) return E_FAIL;
    return registry->SetAttribute(address, attribute, value);
}

bool HasTemplate(const plat::ResModule* module, UINT dialog) {
    return module && module->Find(plat::RT_DIALOG, static_cast<WORD>(dialog)) != nullptr;
}

void AnswerButton(UINT controlId, const char* tooltip, AttributeIdEnum attribute, TqlVariant& value) {
    switch (attribute) {
    case ATTR_AtomicDataType: value = kBooleanType; break;
    case ATTR_HelpString: value = tooltip; break;
    case ATTR_HelpId: value = static_cast<unsigned long>(kHelpBase + controlId); break;
    default: value = 0; break;
    }
}

bool ReadBackInOrder(IRegistry* registry, std::initializer_list<InstanceItem> items, unsigned short n,
                     const std::string& failureText) {
    for (const InstanceItem& item : items) {
        const RegistryIdType templ[5] = {item.object, item.placeholder, item.parameter, 0, 0};
        if (!ReadFromDevice(registry, templ, static_cast<OnlineValueStorageEnum>(0), 0, n)) {
            plat::MessageBox(failureText, {}, MB_OK);
            return false;
        }
    }
    return true;
}

}  // namespace qd
