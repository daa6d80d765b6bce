/*
 * Stands between outside callers and a RegNode that may be deleted before they let go. Calls for
 * the node pass through OnNode, which holds the lock and fails once CutFromNode has cleared the
 * pointer. The object deletes itself when it is both cut and without holds, so either CutFromNode
 * or the last Let may end it, and neither caller may touch it afterwards without a hold of its
 * own.
 */
#include "registry/NodePublisher.h"

#include "corelib/CoreInterfaceIds.h"
#include "registry/RegNode.h"

NodePublisher::NodePublisher(RegNode* node, std::shared_ptr<BoxDeferringMutex> lock)
    : m_lock(lock ? std::move(lock) : std::make_shared<BoxDeferringMutex>()), m_node(node) {}

void NodePublisher::CutFromNode() {
    {
        // Waits for a call running inside OnNode on another thread, so the node is not cut away in
        // the middle of it.
        std::lock_guard<BoxDeferringMutex> guard(*m_lock);
        m_node = nullptr;
    }
    bool last = false;
    {
        std::lock_guard<std::mutex> guard(m_holdLock);
        m_cut = true;
        last = m_holds == 0;
    }
    // The deletion comes after the guard's scope, since the guard would otherwise unlock a mutex
    // that is already destroyed.
    if (last) delete this;
}

void NodePublisher::Hold() {
    std::lock_guard<std::mutex> guard(m_holdLock);
    ++m_holds;
}

void NodePublisher::Let() {
    bool last = false;
    {
        std::lock_guard<std::mutex> guard(m_holdLock);
        if (m_holds > 0) --m_holds;
        // Without the cut, dropping to no holds deletes nothing, as the node still refers to this
        // object.
        last = m_cut && m_holds == 0;
    }
    if (last) delete this;
}

template <class F>
HRESULT NodePublisher::OnNode(F&& f) {
    std::lock_guard<BoxDeferringMutex> guard(*m_lock);
    if (!m_node) return E_FAIL;
    return f(*m_node);
}

HRESULT NodePublisher::QueryInterface(const GUID& iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // This interface and IDataPublisher belong to this object and are answered even after the cut.
    // No hold is counted here; the caller takes one through Hold.
    if (IsEqualGUID(iid, IID_IPublisherHold)) {
        *out = static_cast<IPublisherHold*>(this);
        return S_OK;
    }
    if (IsEqualGUID(iid, IID_IDataPublisher)) {
        *out = static_cast<IDataPublisher*>(this);
        return S_OK;
    }
    // The node's subscriber part lives in the node: only while it does.
    return OnNode([&](RegNode& node) {
        *out = static_cast<IDataSubscriber*>(node.GetIDataSubscriber());
        return IsEqualGUID(iid, IID_IDataSubscriber) ? S_OK : (*out = nullptr, E_NOINTERFACE);
    });
}

HRESULT NodePublisher::GetAttribute(HWND, AttributeIdEnum attribute, TqlVariant& value) {
    // E_FAIL means either that the node is gone or that it could not give the attribute.
    return OnNode([&](RegNode& node) { return node.GetAttribute(attribute, value) ? S_OK : E_FAIL; });
}
HRESULT NodePublisher::GetAttribute(IDataSubscriber*, AttributeIdEnum attribute, TqlVariant& value) {
    return OnNode([&](RegNode& node) { return node.GetAttribute(attribute, value) ? S_OK : E_FAIL; });
}
HRESULT NodePublisher::SetAttribute(HWND originator, AttributeIdEnum attribute, TqlVariant& value) {
    return OnNode([&](RegNode& node) { return node.SetAttribute(attribute, value, originator, FALSE); });
}
HRESULT NodePublisher::SetAttribute(IDataSubscriber* originator, AttributeIdEnum attribute, TqlVariant& value) {
    return OnNode([&](RegNode& node) { return node.SetAttribute(attribute, value, originator, FALSE); });
}
HRESULT NodePublisher::Subscribe(HWND window, AttributeIdEnum attribute, int poll, ULONG cookie) {
    return OnNode([&](RegNode& node) { return node.Subscribe(window, attribute, poll, cookie); });
}
HRESULT NodePublisher::Subscribe(IDataSubscriber* subscriber, AttributeIdEnum attribute, int poll, ULONG cookie) {
    return OnNode([&](RegNode& node) { return node.Subscribe(subscriber, attribute, poll, cookie); });
}
HRESULT NodePublisher::Unsubscribe(HWND window, AttributeIdEnum attribute) {
    return OnNode([&](RegNode& node) { return node._UnSubscribe(window, attribute); });
}
HRESULT NodePublisher::Unsubscribe(IDataSubscriber* subscriber, AttributeIdEnum attribute) {
    return OnNode([&](RegNode& node) { return node._UnSubscribe(subscriber, attribute); });
}
HRESULT NodePublisher::Reserved(void*& out) {
    out = nullptr;
    return E_FAIL;
}
