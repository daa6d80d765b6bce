// Loading the registry's share of binary projects of 1, 4 and 10 MB: user
// programs whose packed code carries a compressed source cabinet, stored as
// a project stores them and read back into a fresh registry as a project
// opens. Not a test: it prints times and MB/s, and the growth from one size
// to the next beside the growth of the bytes. First, as File > New does it,
// the time to create a registry of each type at the highest revision and to
// tear it down again.
#include "bench/BenchSmoke.h"
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "LargestRegistry.h"
#include "platform/archive.h"
#include "platform/gui/msgbox.h"
#include "registry/CoRegistry.h"
#include "registry/ProgramBlob.h"
#include "registry/RegNode.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr RegTypeEnum kType = REG_KOR3;
constexpr int kRev = 28;
constexpr size_t kCodeBytes = 40000;     // compiled code of one program
constexpr size_t kCabinetBytes = 24000;  // its source text, compressed when packed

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
}

std::unique_ptr<CoRegistry> MakeModule() {
    auto reg = std::make_unique<CoRegistry>();
    if (FAILED(reg->Create(kType, static_cast<RevEnum>(kRev)))) return nullptr;
    reg->_SetCreated();
    MarkProgramItems(*reg);
    return reg;
}

CByteArray* Bytes(CoRegistry& reg, RegistryIdType instance, RegistryIdType item) {
    const RegistryIdType at[MAX_REGISTRY_DEPTH] = {RID_Program, instance, item, 0, 0};
    RegNode* node = reg.GetRegNode(at);
    TqlVariant v;
    if (!node || !node->GetAttribute(ATTR_cvxValue, v) || v.vt != VT_TQLBYTEARRAY) return nullptr;
    return v.pTqlBytes;
}

// A project of about the given size: as many user programs as it takes,
// each with code of its own and a source text.
std::vector<BYTE> StoredProject(size_t size) {
    auto reg = MakeModule();
    if (!reg) return {};
    const int programs = static_cast<int>(size / (kCodeBytes + kCabinetBytes / 4)) + 1;
    if (programs > 255 || FAILED(reg->_CreateProgramInstances(RID_Program, programs))) return {};
    std::mt19937 random(7);
    for (int p = 0; p < programs; ++p) {
        const auto instance = static_cast<RegistryIdType>(0x8400 + p);
        CByteArray* code = Bytes(*reg, instance, RID_Code);
        CByteArray* cabinet = Bytes(*reg, instance, RID_cvxCabinet);
        if (!code || !cabinet) return {};
        code->resize(kCodeBytes);
        for (BYTE& b : *code) b = static_cast<BYTE>(random());
        std::string text;
        while (text.size() < kCabinetBytes)
            text += "MOVE AXIS " + std::to_string(random() % 1000) + " SPEED " + std::to_string(random() % 5000) + "\r\n";
        cabinet->assign(text.begin(), text.begin() + kCabinetBytes);
    }
    if (FAILED(reg->Encode())) return {};
    CArchive store;
    if (reg->_Serialize(store) != S_OK) return {};
    return store.Buffer();
}

// Creating and destroying a registry of every type the description data
// holds: the best times of a few rounds and the parameters made.
void TimeCreateEachType() {
    const RevEnum rev = static_cast<RevEnum>(CoRegistry::kHighestInterfaceRev);
    for (int t = REG_FIRST; t <= REG_LAST; ++t) {
        RegTypeEnum type = static_cast<RegTypeEnum>(t);
        double create = 1e30, destroy = 1e30;
        int parameters = 0;
        for (int round = 0; round < bench::Rounds(3); ++round) {
            auto reg = std::make_unique<CoRegistry>();
            const auto t0 = Clock::now();
            if (FAILED(reg->Create(type, rev))) break;
            const auto t1 = Clock::now();
            parameters = CountParameters(reg->GetDataRoot());
            const auto t2 = Clock::now();
            reg.reset();
            const auto t3 = Clock::now();
            create = std::min(create, std::chrono::duration<double, std::milli>(t1 - t0).count());
            destroy = std::min(destroy, std::chrono::duration<double, std::milli>(t3 - t2).count());
        }
        if (parameters == 0) continue;
        std::string name;
        CoRegistry::_GetRegistryTypeString(type, name);
        std::printf("create %-24s %6d parameters  %8.2f ms   destroy %8.2f ms\n", name.c_str(), parameters, create,
                    destroy);
    }
}

}  // namespace

int main() {
    plat::SetMessageBoxAnswerer([](const plat::MessageBoxRequest& r) { return plat::DefaultAnswer(r.type); });
    TimeCreateEachType();
    double lastMs = 0, lastMb = 0;
    int status = 0;
    std::vector<size_t> sizes{size_t{1} << 20, size_t{4} << 20, size_t{10} << 20};
    if (bench::Smoke()) sizes.resize(2);
    for (size_t size : sizes) {
        const std::vector<BYTE> bytes = StoredProject(size);
        if (bytes.empty()) {
            std::printf("could not build a project of %zu bytes\n", size);
            return 1;
        }
        double best = 1e30;
        for (int round = 0; round < bench::Rounds(3); ++round) {
            auto fresh = MakeModule();
            CArchive load(bytes);
            const auto t0 = Clock::now();
            const HRESULT hr = fresh->_Serialize(load);
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            if (hr != S_OK) {
                std::printf("loading the project of %zu bytes failed\n", bytes.size());
                return 1;
            }
            best = std::min(best, ms);
        }
        const double mb = static_cast<double>(bytes.size()) / (1 << 20);
        std::printf("load %6.2f MB  %9.2f ms  %7.1f MB/s", mb, best, mb / (best / 1000));
        if (lastMs > 0) {
            const double growth = (best / lastMs) / (mb / lastMb);
            std::printf("   time grew %5.2f times as much as the bytes", growth);
            if (growth > 2) status = bench::GoalMissed();
        }
        std::printf("\n");
        lastMs = best;
        lastMb = mb;
    }
    if (status) std::printf("loading grew faster than the project\n");
    return status;
}
