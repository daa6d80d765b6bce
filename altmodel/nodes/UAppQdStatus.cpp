/*
 * Prints a snapshot of the drive's values while it is online. Print first reads the values from
 * the drive in a fixed order and collects the failures, then walks kItems to build the report. The
 * two steps use separate tables that must agree: an item with read set needs an entry in the read
 * tables for each type it is printed for, or an old value would be printed unmarked.
 */
#include "altmodel/nodes/UAppQdStatus.h"

#include "altmodel/nodes/QdNodeSupport.h"
#include "appframe/PrintJob.h"
#include "corelib/IRegistry.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/CUApp.h"

#include <algorithm>
#include <cstdio>

UAppQdStatus::UAppQdStatus(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UAppNodeBase(uapp, view, resources) {
    SetNodeID(idStatus);
    const int t = qd::RegistryType(*this);
    if (qd::IsFamilyType(t))
        SetViewManager(qd::PageFactory::Create("vmQdStatus", 4414, this, view, resources));
    _Initialize();
}

UAppQdStatus::~UAppQdStatus() = default;

int UAppQdStatus::_Initialize() {
    const int help = GetViewManager() ? static_cast<int>(kHelpIdBase) + static_cast<int>(GetViewManager()->GetuiDialog()) : -1;
    qd::SetRow(*this, LoadStringA(kCaption), 58, help);
    return 1;
}

namespace {

// One line of the snapshot: the item, the types it is printed for and
// whether it is read from the drive first.
struct StatusItem {
    // Both ids are needed to tell items apart: parameter 8451 occurs under 20645 and under 20658.
    RegistryIdType object, parameter;
    bool base, indexer, read;
};
const StatusItem kItems[] = {
    {20647, 9120, true, true, true},   {20645, 8451, true, true, true},   {20645, 8222, true, true, true},
    {20645, 8452, true, true, true},   {20645, 8270, true, true, false},  {20658, 8451, true, true, true},
    {20646, 9146, true, false, true},  {20647, 9013, true, false, true},  {20647, 9014, false, true, true},
    {20654, 8453, true, true, true},   {20654, 8271, true, true, false},  {20647, 9012, true, true, true},
    {20650, 8454, true, true, true},   {20650, 8470, true, true, true},   {20650, 8204, true, true, true},
    {20487, 9036, false, true, true},  {20487, 9037, false, true, true},  {20487, 9035, false, true, true},
    {20635, 9156, true, true, true},   {20650, 9073, true, true, true},   {20635, 8456, true, true, true},
    {20635, 8457, true, true, true},   {20635, 8658, true, true, true},   {20514, 8458, true, true, false},
    {20514, 8521, true, true, false},  {20514, 8436, true, true, false},  {20635, 8460, true, true, true},
    {20635, 8960, true, true, true},   {20635, 8339, true, true, true},
};
// The order of the reads: the items of both sets, then those of one set.
const std::pair<RegistryIdType, RegistryIdType> kCommonReads[] = {
    {20647, 9120}, {20645, 8451}, {20645, 8222}, {20645, 8452}, {20654, 8453}, {20647, 9012},
    {20650, 8454}, {20650, 8470}, {20650, 8204}, {20635, 9156}, {20650, 9073}, {20635, 8456},
    {20635, 8457}, {20635, 8658}, {20635, 8460}, {20635, 8960}, {20635, 8339}};
// 20658/8451 is printed for both types but is listed in both of these tables instead of
// kCommonReads, so it is read after the common items.
const std::pair<RegistryIdType, RegistryIdType> kBaseReads[] = {{20658, 8451}, {20647, 9013}, {20646, 9146}};
const std::pair<RegistryIdType, RegistryIdType> kIndexerReads[] = {
    {20658, 8451}, {20647, 9014}, {20487, 9036}, {20487, 9037}, {20487, 9035}};

}  // namespace

void UAppQdStatus::Print(PrintJob* job) {
    const int t = qd::RegistryType(*this);
    // Offline the whole section is left out, rather than filled with values held from earlier.
    if (job && (qd::PrintOptions(*this) & 0x01) && qd::Online(*this)) {
        IRegistry* reg = GetUApp()->GetIRegistry();
        // Refresh from the drive; a value the drive did not give is marked
        // in the report instead of the one the project last held.
        std::vector<std::pair<RegistryIdType, RegistryIdType>> failed;
        // A failure is noted and the reading goes on, so one missing value does not cost the
        // others.
        auto read = [&](const std::pair<RegistryIdType, RegistryIdType>& item) {
            const RegistryIdType address[5] = {item.first, item.second, 0, 0, 0};
            if (!qd::ReadFromDevice(reg, address, static_cast<OnlineValueStorageEnum>(0), 0)) failed.push_back(item);
        };
        const bool base = qd::IsBaseType(t), indexer = qd::IsIndexerType(t);
        if (base || indexer) {
            for (const auto& item : kCommonReads) read(item);
            if (base)
                for (const auto& item : kBaseReads) read(item);
            if (indexer)
                for (const auto& item : kIndexerReads) read(item);
        }
        qd::Section(*this, job, GetCaption(), {50, 75, 300});
        std::vector<qd::Item> items;
        for (const StatusItem& s : kItems) {
            // Kept if the drive's type matches at least one of the item's flags: an indexer type
            // drops 20647/9013 and keeps 20647/9014.
            if (!(base && s.base) && !(indexer && s.indexer)) continue;
            // Items with read cleared, such as 20645/8270, were not requested above and so are
            // never marked as failed.
            const bool stale =
                s.read && std::find(failed.begin(), failed.end(), std::make_pair(s.object, s.parameter)) != failed.end();
            items.push_back({1, 2, s.object, s.parameter, 0, ATTR_cvxValue, stale ? qd::kReadFailed : nullptr});
        }
        // The list is empty for a type that is neither base nor indexer; the heading has been
        // written by then.
        if (!items.empty()) qd::PrintItems(*this, job, items);
    }
    UAppNodeBase::Print(job);
}
