/*
 * Makes a control show a firmware revision as its characters where the item holds them as a
 * number. Bind puts a RevisionPublisher between the control and the item's own publisher; it
 * passes reads and subscriptions on and changes some of the answers on their way back. The
 * wrappers are kept in m_made by item, so controls bound to the same item share one. A wrapper
 * holds its item by bare pointer, so the item has to outlive its use.
 */
#include "projmodel/diag/RevisionSource.h"

#include "corelib/CoreInterfaceIds.h"
#include "corelib/IDataPublisher.h"
#include "drivelink/DevInfo.h"
#include "projmodel/diag/LogCodes.h"
#include "projmodel/diag/VariantNumber.h"
#include "viewkit/IViewkit.h"

namespace diag {

namespace {

// A revision item as a control shows it: the item's own publisher, whose
// value reads as the revision's text ("A1" where the item holds 16689).
// Nothing is typed into it: the drive's identity is its own.
class RevisionPublisher final : public IDataPublisher {
public:
    explicit RevisionPublisher(IDataPublisher* item) : m_item(item) {}
    HRESULT QueryInterface(const GUID& iid, void** out) override {
        if (iid == IID_IDataPublisher) {
            *out = static_cast<IDataPublisher*>(this);
            return S_OK;
        }
        return m_item->QueryInterface(iid, out);  // the item's hold and notifications
    }
    // The counts are constant, so a Release by a control cannot destroy the wrapper; the
    // unique_ptr in m_made does that.
    ULONG AddRef() override { return 1; }  // owned by the page
    ULONG Release() override { return 1; }
    HRESULT GetAttribute(HWND requester, AttributeIdEnum attribute, TqlVariant& value) override {
        return Shown(m_item->GetAttribute(requester, attribute, value), attribute, value);
    }
    HRESULT GetAttribute(IDataSubscriber* requester, AttributeIdEnum attribute, TqlVariant& value) override {
        return Shown(m_item->GetAttribute(requester, attribute, value), attribute, value);
    }
    HRESULT SetAttribute(HWND, AttributeIdEnum, TqlVariant&) override { return E_FAIL; }
    HRESULT SetAttribute(IDataSubscriber*, AttributeIdEnum, TqlVariant&) override { return E_FAIL; }
    HRESULT Subscribe(HWND window, AttributeIdEnum attribute, int poll, ULONG cookie) override {
        return m_item->Subscribe(window, attribute, poll, cookie);
    }
    HRESULT Subscribe(IDataSubscriber* subscriber, AttributeIdEnum attribute, int poll, ULONG cookie) override {
        return m_item->Subscribe(subscriber, attribute, poll, cookie);
    }
    HRESULT Unsubscribe(HWND window, AttributeIdEnum attribute) override { return m_item->Unsubscribe(window, attribute); }
    HRESULT Unsubscribe(IDataSubscriber* subscriber, AttributeIdEnum attribute) override {
        return m_item->Unsubscribe(subscriber, attribute);
    }
    HRESULT Reserved(void*& out) override { return m_item->Reserved(out); }

private:
    // A failed read is passed on with its value untouched. Otherwise the number becomes text:
    // 16689 is 65 * 256 + 49, the characters "A" and "1". The data type and the maximum are
    // changed to match, and other attributes stay as the item gave them.
    static HRESULT Shown(HRESULT result, AttributeIdEnum attribute, TqlVariant& value) {
        if (FAILED(result)) return result;
        if (attribute == ATTR_cvxValue)
            value = TqlVariant(DevInfo::ConvertRevWordToString(static_cast<unsigned>(ToLong(value, 0))));
        else if (attribute == ATTR_AtomicDataType)
            value = TqlVariant(8L);  // a text
        else if (attribute == ATTR_Max)
            value = TqlVariant(4L);  // a revision's four characters at most
        return result;
    }

    IDataPublisher* m_item;
};

// Deletes through the concrete type, so the right destructor runs whether or not the interface
// declares a virtual one.
void DeleteRevisionPublisher(IDataPublisher* p) { delete static_cast<RevisionPublisher*>(p); }

}  // namespace

RevisionSources::RevisionSources() = default;
RevisionSources::~RevisionSources() = default;

bool RevisionSources::Bind(IViewkit* control, int registryType, const RegistryIdType* address, IDataPublisher* item) {
    // On false the control's data source is left as it was.
    if (!control || !item || !HoldsRevisionCharacters(registryType, address)) return false;
    auto found = m_made.find(item);
    if (found == m_made.end())
        found = m_made.emplace(item, std::unique_ptr<IDataPublisher, void (*)(IDataPublisher*)>(
                                         new RevisionPublisher(item), &DeleteRevisionPublisher))
                    .first;
    control->SetDataSource(found->second.get(), ATTR_cvxValue);
    return true;
}

}  // namespace diag
