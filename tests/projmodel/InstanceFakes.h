// A registry that keeps numbered instances of collections as a device's
// registry does (lowest free number first, a maximum per collection, a
// gap closed one move at a time), with switches that make it refuse; a
// wiring that records what it is told; and an index collection with its
// instance node class.
#pragma once
#include "projmodel/BaseViewManager.h"
#include "projmodel/IUAppWiring.h"
#include "projmodel/UApp3CommonInstances.h"
#include "projmodel/UAppCommonInstance.h"
#include "tests/corelib/FakeRegistry.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace instancetest {

// Backs tests of collection nodes with in-memory state instead of a device. The sets in instances
// decide which numbers exist, and each create, delete or move then brings the name entries and the
// count value in the inherited registry data into line with them. A test calls Hold first, since
// it records the template from which later name addresses are built. Commands given to TestIndexes
// go on to the add and delete routines of its base class, while RecordingWiring logs the calls it
// gets for the test to compare.
constexpr RegistryIdType kIndexes = 20487;
constexpr RegistryIdType kIndexTemplate = 33023;  // 0x80FF

// The template gives the high byte and n the low byte: template 0x80FF with n = 3 gives 0x8003. n
// must stay within 0 to 255, or it would spill into the high byte.
inline Address InstanceAddress(RegistryIdType object, RegistryIdType templ, int n) {
    return Addr({object, static_cast<RegistryIdType>((templ & 0xFF00) | static_cast<RegistryIdType>(n))});
}

class InstanceRegistry : public FakeRegistry {
public:
    HRESULT ConvertInstance(const RegistryIdType* templ, RegistryIdType* out, unsigned short n) override {
        // Counted before the lookup, so failed probes count too; conversions of a parameter below
        // an instance do not.
        if (templ[2] == 0) ++conversions;  // a probe of the instance itself
        const HRESULT r = FakeRegistry::ConvertInstance(templ, out, n);
        if (r != S_OK) return r;
        auto it = instances.find(templ[0]);
        // S_FALSE marks a number that is not held. A collection with no entry in instances keeps
        // the base class's answer, whereas one held with an empty list refuses every number.
        if (it != instances.end() && !it->second.count(n)) return S_FALSE;
        return S_OK;
    }
    HRESULT CreateInstance(RegistryIdType* collection, RegistryIdType placeholder, RegistryIdType& newId) override {
        if (createResult != S_OK) return createResult;
        std::set<int>& held = instances[collection[0]];
        // With 0 and 2 held, the new instance gets 1 and, for placeholder 0x80FF, the id 0x8001.
        // Once 0 to maximum - 1 are all taken the call fails and newId stays as it was.
        for (int n = 0; n < maximum; ++n)
            if (!held.count(n)) {
                held.insert(n);
                newId = (placeholder & 0xFF00) | static_cast<RegistryIdType>(n);
                Name(collection[0], placeholder, n, "Index #" + std::to_string(n));
                UpdateCount(collection[0]);
                return S_OK;
            }
        return E_FAIL;
    }
    HRESULT DeleteInstance(RegistryIdType* address) override {
        // Recorded before any refusal, so a test also sees the attempts that failed.
        deletes.push_back(Addr({address[0], address[1], address[2]}));
        if (deleteResult != S_OK) return deleteResult;
        std::set<int>& held = instances[address[0]];
        const int n = static_cast<int>(address[1] & 0xFF);
        if (!held.erase(n)) return E_INVALIDARG;
        nodes.erase(Addr({address[0], address[1], UAppCommonInstance::kNameParameter}));
        // The count drops only when the highest number goes: from 0, 1, 2, deleting 1 leaves it at
        // 3, deleting 2 makes it 2.
        UpdateCount(address[0]);
        return S_OK;
    }
    // Makes at most one move per call, so the caller repeats it while it returns E_PENDING. With
    // 0, 2, 3 held, the first call moves 2 to 1, the second 3 to 2, and the third returns S_OK
    // with moved at -1.
    HRESULT RenumberInstance(RegistryIdType* collection, short& moved) override {
        moved = -1;
        std::set<int>& held = instances[collection[0]];
        for (int k = 0; k < 0xFF; ++k)
            if (!held.count(k) && held.count(k + 1)) {
                held.erase(k + 1);
                held.insert(k);
                // The name travels with its instance: "Index #2" moved to number 1 is still called
                // "Index #2".
                auto from = nodes.find(InstanceAddressOfName(collection[0], k + 1));
                if (from != nodes.end()) {
                    nodes[InstanceAddressOfName(collection[0], k)] = std::move(from->second);
                    nodes.erase(from);
                }
                // Reports the new number; the old one was one higher.
                moved = static_cast<short>(k);
                UpdateCount(collection[0]);
                return E_PENDING;
            }
        return S_OK;
    }
    HRESULT GetZentarVariables(IKor3Variables** out) override { return FakeRegistry::GetZentarVariables(out); }

    void Name(RegistryIdType object, RegistryIdType templ, int n, const std::string& name) {
        Address a = InstanceAddress(object, templ, n);
        a[2] = UAppCommonInstance::kNameParameter;
        Add(a).attrs[ATTR_cvxValue] = TqlVariant(name.c_str());
    }
    Address InstanceAddressOfName(RegistryIdType object, int n) {
        // Uses the template that Hold stored for the collection, so Hold must have run before a
        // renumbering.
        Address a = InstanceAddress(object, templates[object], n);
        a[2] = UAppCommonInstance::kNameParameter;
        return a;
    }
    // The table size: one more than the highest number held.
    void UpdateCount(RegistryIdType object) {
        const std::set<int>& held = instances[object];
        Add(Addr({object, UApp3CommonInstances::kCountParameter})).attrs[ATTR_cvxValue] =
            held.empty() ? 0 : *held.rbegin() + 1;
    }
    // Instances the registry holds, named "Index #n", each with a variable
    // handle of 100 + n.
    void Hold(RegistryIdType object, RegistryIdType templ, std::initializer_list<int> numbers) {
        // Numbers are added to those already held, and maximum is not checked here.
        templates[object] = templ;
        for (int n : numbers) {
            instances[object].insert(n);
            Name(object, templ, n, "Index #" + std::to_string(n));
            variables.vars[100 + n].address = InstanceAddress(object, templ, n);
        }
        UpdateCount(object);
    }

    std::map<RegistryIdType, std::set<int>> instances;
    std::map<RegistryIdType, RegistryIdType> templates;
    std::vector<Address> deletes;
    int maximum = 8;
    HRESULT createResult = S_OK;
    HRESULT deleteResult = S_OK;
    int conversions = 0;
};

class RecordingWiring : public IUAppWiring {
public:
    void SetRegistryPointer(IRegistry* registry) override { calls.push_back(registry ? "bind" : "unbind"); }
    // Leaves ok and error untouched unless loadError is set, so the caller must give ok its
    // success value beforehand.
    void LoadFromRegistry(int& ok, std::string& error, int) override {
        calls.push_back("load");
        if (!loadError.empty()) {
            ok = 0;
            error = loadError;
        }
    }
    int IsModified() const override { return modified; }
    void ClearModified() override { modified = 0; }
    int BuildProgram() override {
        calls.push_back("build");
        return 1;
    }
    // Matches all three ids exactly against the set the test fills; Rewire does not change that
    // set.
    int IsAddressWired(const RegistryIdType* address) override {
        return wired.count(Addr({address[0], address[1], address[2]})) ? 1 : 0;
    }
    int AddInstance(RegistryIdType collection) override {
        calls.push_back("add " + std::to_string(collection));
        return 1;
    }
    int RemoveInstance(int handle, int) override {
        calls.push_back("remove " + std::to_string(handle));
        return 1;
    }
    int Rewire(const RegistryIdType* from, const RegistryIdType* to) override {
        rewires.push_back({Addr({from[0], from[1], from[2]}), Addr({to[0], to[1], to[2]})});
        return 1;
    }
    std::vector<std::string> calls;
    std::vector<std::pair<Address, Address>> rewires;
    std::set<Address> wired;
    std::string loadError;
    int modified = 0;
};

// An index with the index's key data (its distance parameter, 0x2101).
class TestIndex : public UAppCommonInstance {
public:
    TestIndex(CUApp* uapp, CSoftView* view, HINSTANCE res) : UAppCommonInstance(uapp, view, res) {
        SetNodeID(idIndex);
        SetViewManager(new BaseViewManager(kBlankPage, this, view, res));
    }
    // Gives the same text as the registry's own names, so number 3 is "Index #3" on both sides.
    int SetDefaultName(int n) override { return SetName("Index #" + std::to_string(n)); }
    std::string GetKeyDataText() override { return keyData; }
    std::string keyData = "100";
};

class TestIndexes : public UApp3CommonInstances {
public:
    // Another object id lets a test build a second collection beside the default one.
    TestIndexes(CUApp* uapp, CSoftView* view, HINSTANCE res, RegistryIdType object = kIndexes)
        : UApp3CommonInstances(uapp, view, res), m_object(object) {
        SetNodeID(idIndexes);
        SetCaption("Indexes");
        m_CommandItems.SetItem(0, 19268, "&New Index", 0, 1);
        m_CommandItems.SetItem(1, 19275, "&Delete Index", 1, 1);
    }
    UAppCommonInstance* CreateInstanceNode(int n) override {
        auto* node = new TestIndex(m_pUApp, m_pSoftView, m_hResources);
        // The number is set before the node is inserted, so the node never enters the collection
        // unnumbered.
        node->SetInstance(n);
        InsertInstance(node);
        return node;
    }
    RegistryIdType GetRegistryObjectId() const override { return m_object; }
    RegistryIdType GetInstanceParameterId() const override { return kIndexTemplate; }
    int OnCommand(UINT id, LONG) override {
        // Logs every id, including those that are not handled and return 0.
        commands.push_back(id);
        // The new node is passed on without a number, unlike in CreateInstanceNode, where the
        // number is already known.
        if (id == 19268) return AddNewInstance(new TestIndex(m_pUApp, m_pSoftView, m_hResources));
        if (id == 19275) return DeleteCurrentAndRenumber();
        return 0;
    }
    void SetPage(BaseViewManager* page) { SetViewManager(page); }
    std::vector<UINT> commands;

private:
    RegistryIdType m_object;
};

}  // namespace instancetest
