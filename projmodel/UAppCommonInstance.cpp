/*
 * Holds one numbered instance as a row of three columns: name, number and key data. The node
 * stores just its number; the object id and the id template come from the parent collection, so it
 * must be a child of one before it can load or answer for its registry id. Loading builds the
 * address from both, reads the name and then refreshes the key data column.
 */
#include "projmodel/UAppCommonInstance.h"

#include "corelib/IRegistry.h"
#include "projmodel/UApp3CommonInstances.h"
#include "platform/trim.h"

#include <cstdio>

UAppCommonInstance::UAppCommonInstance(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UAppNodeBase(uapp, view, resources) {}

// The setters write by column index, so they call this first; they may then run in any order on a
// fresh node.
void UAppCommonInstance::EnsureColumns() {
    while (GetSize() < 3) Add(TqlRes<std::string>(std::string()));
}

// The number is kept in the member, in the base node and as text in column 1. Changes have to come
// through here, or the three drift apart.
int UAppCommonInstance::SetInstance(int number) {
    EnsureColumns();
    m_nInstanceNumber = number;
    SetNodeInstance(static_cast<unsigned short>(number));
    ElementAt(1).SetValue(std::to_string(number));
    return 1;
}

int UAppCommonInstance::SetName(const std::string& name) {
    EnsureColumns();
    ElementAt(0).SetValue(name);
    return 1;
}

int UAppCommonInstance::SetKeyDataText(const std::string& text) {
    EnsureColumns();
    ElementAt(2).SetValue(text);
    return 1;
}

int UAppCommonInstance::SetDefaultName(int) { return 1; }

std::string UAppCommonInstance::GetName() const { return GetCaption(); }

std::string UAppCommonInstance::GetInfoText(int type) {
    switch (type) {
    case 1: return GetName();
    case 2: return std::to_string(m_nInstanceNumber) + "\n" + GetName();
    case 3: return std::to_string(m_nInstanceNumber) + "\n" + GetName() + "   " + GetKeyDataText();
    default: return "Internal Error: Unknown iInfotype code";
    }
}

// Stands in until a derived class supplies its own text; whatever is returned here shows up in the
// key data column and in the printed table.
std::string UAppCommonInstance::GetKeyDataText() { return "Internal Error: missing GetKeyDataText() overload."; }

UApp3CommonInstances* UAppCommonInstance::GetCollection() const {
    return dynamic_cast<UApp3CommonInstances*>(GetParent());
}

// Puts the instance number in place of the template's low byte: 0x81FF with number 3 gives 0x8103.
// The answer is 0 while the node has no collection.
RegistryIdType UAppCommonInstance::GetInstanceId() const {
    const UApp3CommonInstances* collection = GetCollection();
    if (!collection) return 0;
    return (collection->GetInstanceParameterId() & 0xFF00u) | (static_cast<RegistryIdType>(m_nInstanceNumber) & 0xFFu);
}

// Sets ok to 0 on failure but does not set it to 1 on success, and appends to messages, so the
// caller starts ok at 1 and can gather the results of several nodes.
void UAppCommonInstance::InstanceLoadFromRegistry(int& ok, std::string& messages, int) {
    UApp3CommonInstances* collection = GetCollection();
    IRegistry* registry = _GetRegistryInterface();
    RegistryIdType address[5] = {};
    if (collection && registry) {
        const RegistryIdType templ[5] = {collection->GetRegistryObjectId(), collection->GetInstanceParameterId(),
                                         kNameParameter, 0, 0};
        // S_OK is required because S_FALSE means that the number converts but has no instance. A
        // null registry then serves as the common mark of failure for the test below.
        if (registry->ConvertInstance(templ, address, static_cast<unsigned short>(m_nInstanceNumber)) != S_OK)
            registry = nullptr;
    } else {
        registry = nullptr;
    }
    if (!registry) {
        messages += "Internal Error: #1, UAppCommonInstance::InstanceLoadFromRegistry.";
        ok = 0;
        return;
    }
    TqlVariant name;
    if (FAILED(registry->GetAttribute(address, ATTR_cvxValue, name))) {
        messages += "Internal Error: #2, UAppCommonInstance::InstanceLoadFromRegistry.";
        ok = 0;
        return;
    }
    // A name read back from a drive comes padded to its field's width.
    SetName(std::string(plat::TrimRight(name.GetText(), plat::kPadding)));
    SetKeyDataText(GetKeyDataText());
}

void UAppCommonInstance::LoadFromRegistry(int& ok, std::string& messages, int continueOnFailure) {
    InstanceLoadFromRegistry(ok, messages, continueOnFailure);
    // The flag is shared with earlier loads, so a failure from before this call also stops the
    // base class step unless continueOnFailure is set.
    if (ok || continueOnFailure) UAppNodeBase::LoadFromRegistry(ok, messages, continueOnFailure);
}

// Answers for the instance itself, which is an id with 0 in its third element; an id that goes
// deeper, to a parameter, is passed to the base class. As in the collection, the casts keep ids
// above 0x7FFF comparable.
void UAppCommonInstance::PrgGetRIDInfo(short* registryId, int type, std::vector<std::string>& texts, int& found) {
    if (found) return;
    const UApp3CommonInstances* collection = GetCollection();
    if (collection && registryId &&
        static_cast<unsigned short>(registryId[0]) == static_cast<unsigned short>(collection->GetRegistryObjectId()) &&
        static_cast<unsigned short>(registryId[1]) == static_cast<unsigned short>(GetInstanceId()) && registryId[2] == 0) {
        texts.clear();
        texts.push_back(GetInfoText(type));
        found = 1;
        return;
    }
    UAppNodeBase::PrgGetRIDInfo(registryId, type, texts, found);
}
