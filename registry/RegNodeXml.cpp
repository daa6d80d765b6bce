// RegNode: the walk that writes parameters into an XML parameter file.
#include <atomic>
#include <string_view>

#include "registry/RegNode.h"
#include "registry/VariantInt.h"
#include "platform/codepage.h"

namespace {

constexpr RegistryIdType kSkippedUnits = 0x5100;  // cvxUnits
constexpr RegistryIdType kSkippedData = 0x5023;   // cvxData

// Due when a separator should come before the next object; one flag for the
// whole process (it only shapes white space).
std::atomic<bool> g_separatorDue{true};

}  // namespace

namespace {

// The encode priority, read in place: the caller holds the registry's lock.
// Both attributes are plain, stored values.
int HeldEncodePriority(DescNode* node) {
    int64_t n = 0;
    if (node->PlainInt(ATTR_cvxEncodePriority, n)) return static_cast<int>(n);
    if (node->PlainInt(ATTR_cvxUserApplication, n) && n) return 2;
    return 0;
}

}  // namespace

int RegNode::GetEncodePriority() {
    auto guard = ReadGuard();
    return HeldEncodePriority(this);
}

void RegNode::FormatFileValue(std::string& text) {
    const int type = GetDataType();
    const bool chosen = type == DTA_BOOL || type == DTA_INPUT_EVENT || type == DTA_OUTPUT_EVENT || type == DTA_SELECTION;
    // Without a units object Booleans and selections would be shown as
    // "True..." or "Raw ENUM: 3", which no reader takes back; a value its list
    // names by no entry would be written empty, which no reader takes either:
    // the number is written instead, which the reader takes for both.
    if (chosen && BindUnitsObject()) {
        FormatValue(text, 0, 0);
        if (text.find_first_not_of(' ') != std::string::npos) return;
    }
    if (chosen) {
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

namespace {

// A node's full name, made when first asked for: only the nodes above a
// parameter that is written need theirs, and most objects hold none.
struct NameOnDemand {
    const NameOnDemand* parent;  // null: parentName is the parent's name
    const std::string* parentName;
    DescNode* node;
    mutable std::string name;
    mutable bool made = false;

    const std::string& Get() const {
        if (!made) {
            node->FullNameUnder(parent ? parent->Get() : *parentName, name);
            made = true;
        }
        return name;
    }
};

}  // namespace

void XmlEscapeInto(std::string& out, std::string_view text, bool attribute) {
    std::string converted;
    for (unsigned char c : text)
        if (c >= 0x80) {
            converted = plat::Cp1252ToUtf8(text);
            text = converted;
            break;
        }
    auto escape = [attribute](char c) -> const char* {
        switch (c) {
        case '<': return "&lt;";
        case '>': return "&gt;";
        case '&': return "&amp;";
        case '\r': return "&#13;";
        case '"': return attribute ? "&quot;" : nullptr;
        case '\n': return attribute ? "&#10;" : nullptr;
        case '\t': return attribute ? "&#9;" : nullptr;
        default: return nullptr;
        }
    };
    size_t plain = 0;  // where the run of characters taken as they are began
    for (size_t i = 0; i < text.size(); ++i) {
        const char* entity = escape(text[i]);
        if (!entity) continue;
        out.append(text.data() + plain, i - plain);
        out += entity;
        plain = i + 1;
    }
    out.append(text.data() + plain, text.size() - plain);
}

namespace {

// One walk below a node, for all three groups at once.
struct ParmWriter {
    RegNode::XmlGroupText* groups;

    void Separate(RegNode::XmlGroupText& g) {
        if (!g.eventSeen) {
            // The first thing of a group decides on the separator only once
            // the group before it has ended.
            g.eventSeen = true;
            g.separatorAtStart = true;
        } else if (g.separatorDue) {
            g.text += "\n\t";
        }
        g.separatorDue = false;
    }

    void Walk(RegNode* node, const NameOnDemand& name) {
        const RegistryIdType id = node->GetId();
        if (id == kSkippedUnits || id == kSkippedData) return;
        if (IsObjectId(id) || IsInstanceId(id)) {
            for (int n = 0; n < 3; ++n) Separate(groups[n]);
        } else if (IsAtomicId(id)) {
            const int group = HeldEncodePriority(node);
            if (group >= 1 && group <= 3) {
                RegNode::XmlGroupText& g = groups[group - 1];
                std::string value;
                node->FormatFileValue(value);
                g.text += "<Parm name=\"";
                XmlEscapeInto(g.text, name.Get(), true);
                if (value.empty()) {
                    g.text += "\"/>";
                } else {
                    g.text += "\">";
                    XmlEscapeInto(g.text, value, false);
                    g.text += "</Parm>";
                }
                g.text += "\n\t";
                g.eventSeen = true;
                g.separatorDue = true;
            }
        }
        for (const auto& c : node->Children()) {
            NameOnDemand child{&name, nullptr, c.get(), {}, false};
            Walk(static_cast<RegNode*>(c.get()), child);
        }
    }
};

}  // namespace

void RegNode::WriteXmlGroups(XmlGroupText (&groups)[3]) {
    std::string parent;
    if (GetParent()) GetParent()->GetFullName(parent);
    NameOnDemand name{nullptr, &parent, this, {}, false};
    ParmWriter{groups}.Walk(this, name);
}

void RegNode::JoinXmlGroups(XmlGroupText (&groups)[3], std::string out[3]) {
    // Whether a separator is due carries from one group to the next, and
    // from one file to the next.
    for (int n = 0; n < 3; ++n) {
        XmlGroupText& g = groups[n];
        const bool due = g_separatorDue.load();
        out[n].clear();
        if (g.separatorAtStart && due) out[n] = "\n\t";
        out[n] += g.text;
        if (g.eventSeen) g_separatorDue = g.separatorDue;
    }
}
