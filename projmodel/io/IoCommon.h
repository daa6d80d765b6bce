// What the I/O setup nodes and pages share: the registry-type groups, the
// plain I/O node (caption, image and help id), the answers of the buttons a
// page serves itself, and reads and writes of one registry item.
#pragma once
#include "projmodel/UAppNodeBase.h"

#include <string>

class BaseViewManager;
class IKor3Variables;
class TqlVariant;
class WireNode;
class ZentarWireing;

namespace io {

// The module family (1 to 6, 8, 9), the Vyx-P drives (16, 17, 20) and the
// option-module family (7, 21, 22).
bool IsModuleFamily(int type);
bool IsVyxP(int type);
bool IsOptionModule(int type);
// The registry type of the project; 0 without a registry.
int RegistryType(const IRegistry* registry);

// The project's wiring model; null when the project has none.
ZentarWireing* Wiring(CUApp* uapp);
// The chain of one wiring tree: 1 sources (input events), 2 destinations.
WireNode* WireTree(CUApp* uapp, int tree);

// Reads and writes an attribute of a registry item, the instance placeholder
// (if any) converted to instance; false when the registry refuses.
bool ReadItem(IRegistry* registry, const RegistryIdType* templ, unsigned short instance, AttributeIdEnum attribute,
              TqlVariant& value);
bool WriteItem(IRegistry* registry, const RegistryIdType* templ, unsigned short instance, AttributeIdEnum attribute,
               TqlVariant& value);
// The value of an item as a whole number; fallback when unreadable.
long ReadLong(IRegistry* registry, const RegistryIdType* templ, unsigned short instance, long fallback,
              AttributeIdEnum attribute = ATTR_cvxValue);
// A variant as a number (integers, reals and numeric texts); false otherwise.
bool AsLong(const TqlVariant& value, long& out);

// The answers of a button or check box a page serves itself: data type 7,
// help id 0x50000 plus the control id, the help text; 1 when answered.
int ServedButtonAttribute(UINT controlId, AttributeIdEnum attribute, const std::string& help, TqlVariant& value);
constexpr DWORD kControlHelpBase = 0x50000;

// The registry's variables proxy for the life of the object; null when the
// registry gives none.
struct VariablesRef {
    explicit VariablesRef(IRegistry* registry);
    ~VariablesRef();
    VariablesRef(const VariablesRef&) = delete;
    VariablesRef& operator=(const VariablesRef&) = delete;
    IKor3Variables* vars = nullptr;
};
// The proxy's text of its last refusal.
std::string ErrorText(IKor3Variables* vars);

// A node of the I/O branch: one display column with its caption, tree image
// and help id (0: none set).
class IoNode : public UAppNodeBase {
public:
    IoNode(CUApp* uapp, CSoftView* view, HINSTANCE resources, enumTypeID id, UINT caption, int image, DWORD helpId);
    int _Initialize() override;
    // The word that tells whose lines the node sets up, put before its
    // caption where the branch holds another node of the same caption.
    void SetSide(const std::string& side);

protected:
    void SetHelpId(DWORD helpId) { m_helpId = helpId; }
    UINT m_caption;
    int m_image;
    DWORD m_helpId;
    std::string m_side;
};

}  // namespace io
