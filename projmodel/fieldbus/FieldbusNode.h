// What the fieldbus nodes of the project tree share: their tree item.
#pragma once
#include "projmodel/UAppNodeBase.h"

#include <string>

namespace fieldbus {

// The caption of the node's resource string, or the fallback where the
// resources lack it.
inline std::string NodeCaption(const UAppNodeBase& node, UINT id, const char* fallback) {
    std::string caption = node.LoadStringA(id);
    return caption.empty() || caption.rfind("Resource string", 0) == 0 ? fallback : caption;
}

// Makes the node's tree item afresh: the caption, the image and the help
// page of the node's dialog.
inline void SetUpNodeItem(UAppNodeBase& node, const std::string& caption, DWORD image, UINT dialog) {
    node.RemoveAll();
    node.Add(TqlRes<std::string>(caption));
    node.SetColumnAttribute(UAppNodeBase::kAttrImage, image);
    node.SetColumnAttribute(9, 1);
    node.SetColumnAttribute(UAppNodeBase::kAttrHelpId, UAppNodeBase::kHelpIdBase + dialog);
}

}  // namespace fieldbus
