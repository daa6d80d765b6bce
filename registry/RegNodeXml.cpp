// RegNode: the walk that writes parameters into an XML parameter file.
#include <atomic>

#include "registry/RegNode.h"
#include "registry/VariantInt.h"
#include "xmlwrap/XmlDomWrappers.h"

namespace {

constexpr RegistryIdType kSkippedUnits = 0x5100;  // cvxUnits
constexpr RegistryIdType kSkippedData = 0x5023;   // cvxData

// Due when a separator should come before the next object; one flag for the
// whole process (it only shapes white space).
std::atomic<bool> g_separatorDue{true};

}  // namespace

int RegNode::GetEncodePriority() {
    TqlVariant v;
    int64_t n = 0;
    if (GetAttribute(ATTR_cvxEncodePriority, v) && VariantToInt64(v, n)) return static_cast<int>(n);
    if (GetAttribute(ATTR_cvxUserApplication, v) && VariantToInt64(v, n) && n) return 2;
    return 0;
}

void RegNode::FormatFileValue(std::string& text) {
    const int type = GetDataType();
    // Without a units object Booleans and selections would be shown as
    // "True..." or "Raw ENUM: 3", which no reader takes back: the number is
    // written instead, which the reader takes for both.
    if ((type == DTA_BOOL || type == DTA_INPUT_EVENT || type == DTA_OUTPUT_EVENT || type == DTA_SELECTION) &&
        !BindUnitsObject()) {
        TqlVariant v;
        int64_t n = 0;
        if (!GetAttribute(ATTR_cvxValue, v) || !VariantToInt64(v, n)) {
            text = "<Null>";
            return;
        }
        if (type != DTA_SELECTION) n = n ? 1 : 0;
        text = std::to_string(n);
        return;
    }
    FormatValue(text, 0, 0);
}

void RegNode::WriteXmlParms(CXMLDOMDocument2& document, CXMLDOMElement& element, int group) {
    std::string parent;
    if (GetParent()) GetParent()->GetFullName(parent);
    WriteXmlParmsUnder(document, element, group, parent);
}

void RegNode::WriteXmlParmsUnder(CXMLDOMDocument2& document, CXMLDOMElement& element, int group,
                                 const std::string& parentName) {
    const RegistryIdType id = GetId();
    if (id == kSkippedUnits || id == kSkippedData) return;
    if (IsObjectId(id) || IsInstanceId(id)) {
        if (g_separatorDue.exchange(false)) element.AppendChild(document.CreateTextNode("\n\t").P());
    } else if (IsAtomicId(id) && GetEncodePriority() == group) {
        std::string name, value;
        FullNameUnder(parentName, name);
        FormatFileValue(value);
        CXMLDOMElement parm = document.CreateElement("Parm");
        parm.SetAttribute("name", name.c_str());
        parm.SetText(value.c_str());
        element.AppendChild(parm.P());
        element.AppendChild(document.CreateTextNode("\n\t").P());
        g_separatorDue = true;
    }
    if (Children().empty()) return;
    std::string name;
    FullNameUnder(parentName, name);
    for (const auto& c : Children())
        static_cast<RegNode*>(c.get())->WriteXmlParmsUnder(document, element, group, name);
}
