/*
 * Looks up message texts by number in the Drivelink resource module, which is loaded once and then
 * kept.
 */
#include "drivelink/DlMessages.h"

#include "platform/resmodule.h"

namespace drivelink {
bool LoadMessage(UINT id, std::string& text) {
    // Loaded on the first call only; a failed load is not tried again.
    static const std::shared_ptr<plat::ResModule> module = plat::ResModule::Load("Drivelink");
    std::string loaded;
    if (!module || !module->LoadString(id, loaded)) return false;
    text = loaded;
    return true;
}
}  // namespace drivelink
