// The invisible child window of the main window through which one document
// gets the frame's heartbeat ("Qd_SYSTIMER") and its comms channel's answers
// and disconnect notices. It only forwards; it never outlives its document.
// Create it with new; DestroyWindow deletes it.
#pragma once
#include "commhub/CommChannel.h"

class QdDoc;

class QdDocProxy : public CommChannelClient {
public:
    // Takes a child id from the common allocator; gives it back when it goes.
    QdDocProxy();

    void SetOwner(void* owner) override { SetDocument(static_cast<QdDoc*>(owner)); }
    virtual void SetDocument(QdDoc* doc) { m_pDoc = doc; }
    virtual LRESULT OnServerDisconnect();
    QdDoc* GetDocument() const { return m_pDoc; }
    UINT GetChildId() const { return m_nChildId; }

    // An answered item always ends with its receiver: the document, or,
    // when there is none, the proxy deletes it.
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

protected:
    ~QdDocProxy() override;

private:
    QdDoc* m_pDoc = nullptr;
    UINT m_nChildId = 0;
};
