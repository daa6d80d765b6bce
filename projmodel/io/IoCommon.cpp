/*
 * Gives the I/O pages and nodes their common path to the project's data. ReadLong goes through
 * ReadItem and AsLong, and both ReadItem and WriteItem first pass their address through Convert,
 * so instance placeholders are resolved in one place. Failures come back as false, null, 0 or the
 * caller's fallback rather than as exceptions. IoNode builds the single display column of an I/O
 * node and rebuilds it when its side word changes.
 */
#include "projmodel/io/IoCommon.h"

#include "corelib/IKor3Variables.h"
#include "corelib/IRegistry.h"
#include "corelib/TqlVariant.h"
#include "projmodel/CUApp.h"
#include "projmodel/wiring/ZentarWireing.h"

#include <algorithm>
#include <initializer_list>

namespace io {

namespace {
bool OneOf(int t, std::initializer_list<int> types) { return std::find(types.begin(), types.end(), t) != types.end(); }
}  // namespace

bool IsModuleFamily(int type) { return OneOf(type, {1, 2, 3, 4, 5, 6, 8, 9}); }
bool IsVyxP(int type) { return OneOf(type, {16, 17, 20}); }
bool IsOptionModule(int type) { return OneOf(type, {7, 21, 22}); }

int RegistryType(const IRegistry* registry) {
    RegTypeEnum type{};
    // Type 0 belongs to none of the three groups above, so a project whose type can't be read gets
    // no family's answer.
    if (!registry || FAILED(const_cast<IRegistry*>(registry)->GetCurrentRegistryType(type))) return 0;
    return static_cast<int>(type);
}

ZentarWireing* Wiring(CUApp* uapp) { return uapp ? dynamic_cast<ZentarWireing*>(uapp->GetWiring()) : nullptr; }

WireNode* WireTree(CUApp* uapp, int tree) {
    ZentarWireing* wiring = Wiring(uapp);
    if (!wiring) return nullptr;
    // Any tree number other than 1 gives the output events.
    return tree == 1 ? wiring->GetInputEvents() : wiring->GetOutputEvents();
}

namespace {
bool Convert(IRegistry* registry, const RegistryIdType* templ, unsigned short instance, RegistryIdType out[5]) {
    if (!registry) return false;
    bool placeholder = false;
    // Bit 0x8000 in any of the five ids marks a placeholder. Without one the address is copied as
    // it stands and instance is ignored.
    for (int i = 0; i < 5; ++i) placeholder = placeholder || (templ[i] & 0x8000) != 0;
    if (!placeholder) {
        std::copy(templ, templ + 5, out);
        return true;
    }
    return registry->ConvertInstance(templ, out, instance) == S_OK;
}
}  // namespace

bool ReadItem(IRegistry* registry, const RegistryIdType* templ, unsigned short instance, AttributeIdEnum attribute,
              TqlVariant& value) {
    RegistryIdType at[5] = {};
    return Convert(registry, templ, instance, at) && SUCCEEDED(registry->GetAttribute(at, attribute, value));
}

bool WriteItem(IRegistry* registry, const RegistryIdType* templ, unsigned short instance, AttributeIdEnum attribute,
               TqlVariant& value) {
    RegistryIdType at[5] = {};
    // Stricter than ReadItem: a success code other than S_OK still counts as a refused write.
    return Convert(registry, templ, instance, at) && registry->SetAttribute(at, attribute, value) == S_OK;
}

bool AsLong(const TqlVariant& value, long& out) {
    try {
        // An empty variant is refused before the conversion, so a missing value can't pass for a
        // number; a conversion that throws ends as false too.
        if (value.vt == VT_EMPTY) return false;
        out = static_cast<long>(value);
        return true;
    } catch (...) {
        return false;
    }
}

long ReadLong(IRegistry* registry, const RegistryIdType* templ, unsigned short instance, long fallback,
              AttributeIdEnum attribute) {
    TqlVariant v;
    long out = fallback;
    if (!ReadItem(registry, templ, instance, attribute, v) || !AsLong(v, out)) return fallback;
    return out;
}

int ServedButtonAttribute(UINT controlId, AttributeIdEnum attribute, const std::string& help, TqlVariant& value) {
    switch (attribute) {
    case ATTR_AtomicDataType: value = TqlVariant(7L); return 1;
    case ATTR_HelpId: value = TqlVariant(static_cast<long>(kControlHelpBase + controlId)); return 1;
    case ATTR_HelpString: value = TqlVariant(help); return 1;
    case ATTR_cvxValue: value = TqlVariant(0L); return 1;
    default: return 0;
    }
}

VariablesRef::VariablesRef(IRegistry* registry) {
    // Null after a failure keeps the destructor from releasing a proxy that was never handed out.
    if (registry && FAILED(registry->GetZentarVariables(&vars))) vars = nullptr;
}

VariablesRef::~VariablesRef() {
    if (vars) vars->Release();
}

std::string ErrorText(IKor3Variables* vars) {
    std::string text;
    if (vars) vars->GetErrorMessage(text);
    return text;
}

IoNode::IoNode(CUApp* uapp, CSoftView* view, HINSTANCE resources, enumTypeID id, UINT caption, int image, DWORD helpId)
    : UAppNodeBase(uapp, view, resources), m_caption(caption), m_image(image), m_helpId(helpId) {
    SetNodeID(id);
}

int IoNode::_Initialize() {
    // Clearing first lets this run again: SetSide calls it to replace the column, not to add a
    // second one. The constructor doesn't call it, so derived nodes do.
    RemoveAll();
    const std::string caption = LoadStringA(m_caption);
    Add(TqlRes<std::string>(m_side.empty() ? caption : m_side + " " + caption));
    SetColumnAttribute(kAttrImage, static_cast<DWORD>(m_image));
    if (m_helpId) SetColumnAttribute(kAttrHelpId, m_helpId);
    return 1;
}

void IoNode::SetSide(const std::string& side) {
    m_side = side;
    _Initialize();
}

}  // namespace io
