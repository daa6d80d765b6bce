// The user bits, timers and user variables: their tree nodes and pages, all
// built on the shared instance-count page.
#pragma once
#include "projmodel/UAppNodeBase.h"
#include "projmodel/programs/userdata/vmInstanceCountPage.h"

#include <vector>

// The bits page adds the value masks of the bit registers on its "Mask" tab.
class vmBit : public userdata::vmInstanceCountPage {
public:
    static constexpr UINT kDialog = 4139;
    // Every register a family allows has its mask control: registers 0 to 4
    // on 44293 to 44297, registers 5 to 7 on 44304 to 44306.
    static constexpr int kMaxRegisters = 8;
    // The ids jump from 44297 to 44304 between k = 4 and k = 5, so the second branch counts from 5
    // again: k = 7 gives 44304 + 2 = 44306. Nothing here checks k, so it must stay below
    // kMaxRegisters.
    static constexpr UINT MaskControl(int k) { return k < 5 ? 44293 + k : 44304 + (k - 5); }
    static constexpr RegistryIdType kBit = 0x503F, kBitInstance = 0xDCFF, kBitValue = 0x220F;
    static constexpr RegistryIdType kBitRegister = 0x5040, kRegisterInstance = 0xD8FF, kValueMask = 0x220E;

    vmBit(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);

    // The base versions answer for the count choice, and SetAttribute there starts the count
    // change. An override that does not pass on the ids it has no use for cuts the page off from
    // its count.
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int _FirstChangeMapping(UINT controlId) override;

protected:
    // Reached from the base's ChangeCount only when the write succeeded. oldCount is the count the
    // page last showed, newCount the one read back from the registry, which need not be the one
    // the user picked.
    void CountChanged(long oldCount, long newCount) override;

private:
    static int MaskIndex(UINT controlId);
    bool MaskAddress(int k, RegistryIdType address[5]) const;
};

class vmTimer : public userdata::vmInstanceCountPage {
public:
    static constexpr UINT kDialog = 4255;
    static constexpr RegistryIdType kTimer = 0x50B7, kTimerInstance = 0xA3FF;
    vmTimer(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    // The base version records which dialogs have arrived and applies the online state once all
    // are there, so it has to run as part of this one.
    int DialogLoaded(UINT dialogId) override;

protected:
    void CountChanged(long oldCount, long newCount) override;
};

class vmUserVariables : public userdata::vmInstanceCountPage {
public:
    static constexpr UINT kDialog = 4100;
    static constexpr RegistryIdType kVariables = 0x5032, kVariableInstance = 0xD0FF;
    vmUserVariables(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);

protected:
    // The base leaves this pure virtual, so it needs a body even though nothing further follows a
    // count change here; the trees are already rebuilt by then.
    void CountChanged(long, long) override {}
};

class UApp3Bit : public UAppNodeBase {
public:
    static constexpr UINT kCaption = 19036;
    UApp3Bit(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UApp3Bit() override;
    void Print(PrintJob* job) override;
    int _Initialize() override;
};

class UApp3Timer : public UAppNodeBase {
public:
    static constexpr UINT kCaption = 19067;
    UApp3Timer(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UApp3Timer() override;
    void Print(PrintJob* job) override;
    int _Initialize() override;
};

class UApp3UserVariables : public UAppNodeBase {
public:
    static constexpr UINT kCaption = 19029;
    static constexpr enumTypeID kNodeType = static_cast<enumTypeID>(34);
    UApp3UserVariables(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UApp3UserVariables() override;
    void Print(PrintJob* job) override;
    int _Initialize() override;
};
