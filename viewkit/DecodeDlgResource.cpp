/*
 * Turns a dialog resource into a list of items: LoadDialog looks the resource up and passes it to
 * DecodeResource, which builds the list anew.
 */
#include "viewkit/DecodeDlgResource.h"

#include "platform/gui/msgbox.h"

BOOL DecodeDlgResource::LoadDialog(WORD id) {
    // Without a module the null resource takes the same failure path as a malformed template.
    const std::vector<BYTE>* res = m_module ? m_module->Find(plat::RT_DIALOG, id) : nullptr;
    return DecodeResource(res);
}

BOOL DecodeDlgResource::DecodeResource(const std::vector<BYTE>* resource) {
    // Emptied before decoding, so a failed load cannot leave the previous dialog's items behind.
    m_items.clear();
    m_count = 0;
    std::optional<plat::DialogTemplate> t;
    if (resource) t = plat::DecodeDialogTemplate(resource->data(), resource->size());
    if (!t) {
        plat::MessageBox("Global lock failed", "DisplayResource error", MB_OK | MB_ICONERROR);
        return FALSE;
    }
    m_items.reserve(t->items.size());
    for (const plat::DialogItem& src : t->items) {
        BaseDlgItem it;
        it.id = src.id;
        // Resource compilers store the six standard class names as their
        // atoms; a template that spells one out means the same class.
        it.classIsAtom = src.classAtom != 0 ? TRUE : FALSE;
        it.classAtom = src.classAtom;
        // An item with an atom keeps no name, so check classIsAtom before reading className.
        it.className = it.classIsAtom ? std::string() : src.className;
        it.text = src.text;
        it.style = src.style;
        m_items.push_back(std::move(it));
    }
    m_count = static_cast<WORD>(m_items.size());
    return TRUE;
}
