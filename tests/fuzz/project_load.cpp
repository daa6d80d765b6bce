// The registry's share of a binary project read into a registry of the
// module family: the create datagrams of the program objects, the programs'
// packed code with its (zlib-compressed) source cabinet, and the system
// programs decoded back into values. Every input is either loaded or
// refused with an archive error or a failure result; a project that loads
// stores again.
#include "FuzzFiles.h"
#include "FuzzSetup.h"
#include "platform/archive.h"
#include "registry/CoRegistry.h"
#include "registry/ProgramBlob.h"
#include "registry/RegNode.h"

#include <cstdlib>
#include <memory>

namespace {

// The description data gives program items no create and read flags; a
// device's description does, and then the programs travel in the project.
void MarkProgramItems(CoRegistry& reg) {
    for (RegistryIdType object : {RID_SysProgram, static_cast<RegistryIdType>(RID_Program)})
        for (RegistryIdType item : {static_cast<RegistryIdType>(RID_Name), RID_Code, RID_IPStartOffset, RID_CompressionType}) {
            const RegistryIdType at[MAX_REGISTRY_DEPTH] = {object, RID_ProgramInstance, item, 0, 0};
            for (DescNode* node : {reg.GetDescNode(at), static_cast<DescNode*>(reg.GetRegNode(at))}) {
                if (!node) continue;
                node->SetAttribute(ATTR_FnCreate, TqlVariant(1));
                node->SetAttribute(ATTR_FnRead, TqlVariant(1));
            }
        }
    // Units go into system program 3, so that decoding sets values too.
    const RegistryIdType units[MAX_REGISTRY_DEPTH] = {0x5001, 0, 0, 0, 0};
    if (RegNode* node = reg.GetRegNode(units)) node->SetAttribute(ATTR_EncodeGroup, TqlVariant(3));
    for (RegistryIdType id : {0x2017, 0x2018}) {
        const RegistryIdType at[MAX_REGISTRY_DEPTH] = {0x5001, id, 0, 0, 0};
        for (DescNode* node : {reg.GetDescNode(at), static_cast<DescNode*>(reg.GetRegNode(at))})
            if (node) node->SetAttribute(ATTR_FnCreate, TqlVariant(1));
    }
}

std::unique_ptr<CoRegistry> MakeModule() {
    auto reg = std::make_unique<CoRegistry>();
    if (FAILED(reg->Create(REG_KOR3, static_cast<RevEnum>(28)))) std::abort();
    reg->_SetCreated();
    MarkProgramItems(*reg);
    return reg;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::AnswerEveryBox();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto reg = MakeModule();
    CArchive load(std::vector<BYTE>(data, data + size), "fuzz.prj");
    HRESULT loaded = E_FAIL;
    try {
        loaded = reg->_Serialize(load);
    } catch (const CArchiveException&) {
        return 0;
    }
    if (loaded == S_OK) {
        CArchive store;
        if (SUCCEEDED(reg->Encode())) reg->_Serialize(store);
    }
    return 0;
}
