// The invisible child window of the main window through which one document
// gets the frame's heartbeat ("Qd_SYSTIMER") and its comms channel's answers
// and disconnect notices. It only forwards; it never outlives its document.
#pragma once
#include "platform/winmsg.h"

class QdDoc;

class QdDocProxy : public plat::Window {
public:
    // Takes a child id from the common allocator; gives it back when it goes.
    QdDocProxy();
    ~QdDocProxy() override;

    virtual void SetDocument(QdDoc* doc) { m_pDoc = doc; }
    virtual LRESULT OnServerDisconnect();
    QdDoc* GetDocument() const { return m_pDoc; }
    UINT GetChildId() const { return m_nChildId; }

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    QdDoc* m_pDoc = nullptr;
    UINT m_nChildId = 0;
};
