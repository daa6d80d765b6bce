// Every parameter that a parameter file can carry is given to one of the
// file's three sections, as a program variable: the description data names
// no encode priorities or program user levels. Texts that units objects
// compose (no length limit) and byte arrays are left out.
#pragma once

#include "registry/CoRegistry.h"
#include "registry/RegNode.h"

// With zeroMissingDigits a data node whose value has no digit count is
// written with none (0), as a file read back gives it.
inline void MarkEveryParameter(DescNode* node, int& k, bool zeroMissingDigits = false) {
    const RegistryIdType id = node->GetId();
    if (id == RID_cvxUnits || id == RID_cvxData) return;
    if (IsAtomicId(id)) {
        const int type = node->GetDataType();
        TqlVariant max;
        const bool text = type == DTA_STRING || type == DTA_TEXT;
        if ((type >= DTA_INT16 && type <= DTA_BOOL) || type == DTA_SELECTION || (text && node->GetAttribute(ATTR_Max, max))) {
            node->SetAttribute(ATTR_cvxEncodePriority, TqlVariant(k++ % 3 + 1));
            node->SetAttribute(ATTR_UserLevelPgm, TqlVariant(0xF));
            TqlVariant digits;
            if (auto* data = dynamic_cast<RegNode*>(node);
                zeroMissingDigits && data && data->GetDesc() && !data->GetAttribute(ATTR_LSBDigits, digits))
                data->GetDesc()->SetAttribute(ATTR_LSBDigits, TqlVariant(0));
        }
    }
    for (const auto& c : node->Children()) MarkEveryParameter(c.get(), k, zeroMissingDigits);
}
