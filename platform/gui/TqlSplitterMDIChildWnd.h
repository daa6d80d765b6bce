// The child frame of the device documents: a frame around one splitter
// view that tells the view when the frame becomes (or stops being) the
// active child frame of the main window.
#pragma once
#include "platform/gui/CDocument.h"
#include "platform/gui/CMDIChildWnd.h"

class TqlSplitterMDIChildWnd : public CMDIChildWnd {
    CALDX_DECLARE_DYNCREATE(TqlSplitterMDIChildWnd)
public:
    TqlSplitterMDIChildWnd();
    ~TqlSplitterMDIChildWnd() override;  // an active frame that goes deactivates its view first

private:
    void OnStateChanged(Qt::WindowStates before, Qt::WindowStates now);
    // Cut in the destructor: the base still reports state changes while it goes.
    QMetaObject::Connection m_stateConnection;
};
