// The publisher of a data node as pages and controls hold it. The node owns
// it while it lives; when the node is deleted (the registry thread deletes
// instances while a page shows them) the publisher is cut from the node under
// the registry lock and stays for as long as a window holds it
// (IPublisherHold), answering E_FAIL. A page that reads on a change message
// queued before the close of a deleted node thus never reaches freed memory.
//
// Every call takes the registry lock, then forwards to the node if it still
// lives. AddRef and Release answer 1: the node's own lifetime and the holds
// decide when the object goes.
#pragma once
#include "corelib/IDataPublisher.h"
#include "corelib/LockedBoxes.h"
#include "corelib/IPublisherHold.h"

#include <memory>
#include <mutex>

class RegNode;

class NodePublisher final : public IDataPublisher, public IPublisherHold {
public:
    // lock is the registry's lock (a lock of its own when the node has no registry).
    NodePublisher(RegNode* node, std::shared_ptr<BoxDeferringMutex> lock);
    NodePublisher(const NodePublisher&) = delete;
    NodePublisher& operator=(const NodePublisher&) = delete;

    // Called by the node as it is deleted: from then on every call fails,
    // and the object goes with the last Let (at once when nobody holds it).
    void CutFromNode();

    HRESULT QueryInterface(const GUID& iid, void** out) override;
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT GetAttribute(HWND requester, AttributeIdEnum attribute, TqlVariant& value) override;
    HRESULT GetAttribute(IDataSubscriber* requester, AttributeIdEnum attribute, TqlVariant& value) override;
    HRESULT SetAttribute(HWND originator, AttributeIdEnum attribute, TqlVariant& value) override;
    HRESULT SetAttribute(IDataSubscriber* originator, AttributeIdEnum attribute, TqlVariant& value) override;
    HRESULT Subscribe(HWND window, AttributeIdEnum attribute, int poll, ULONG cookie) override;
    HRESULT Subscribe(IDataSubscriber* subscriber, AttributeIdEnum attribute, int poll, ULONG cookie) override;
    HRESULT Unsubscribe(HWND window, AttributeIdEnum attribute) override;
    HRESULT Unsubscribe(IDataSubscriber* subscriber, AttributeIdEnum attribute) override;
    HRESULT Reserved(void*& out) override;

    void Hold() override;
    void Let() override;

private:
    ~NodePublisher() = default;
    // Runs f on the node under the registry lock; E_FAIL once it is gone.
    template <class F>
    HRESULT OnNode(F&& f);

    std::shared_ptr<BoxDeferringMutex> m_lock;
    RegNode* m_node;  // under m_lock; null once cut
    std::mutex m_holdLock;
    int m_holds = 0;   // under m_holdLock
    bool m_cut = false;  // under m_holdLock
};
