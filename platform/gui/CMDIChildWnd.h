// The child frame of one view inside the main window's MDI area.
#pragma once
#include "platform/archive.h"

#include <QMdiSubWindow>

class CDocument;
class CView;

class CMDIChildWnd : public QMdiSubWindow, public CObject {
    Q_OBJECT
    CALDX_DECLARE_DYNAMIC(CMDIChildWnd)
public:
    CMDIChildWnd();
    CView* GetActiveView() const;
    CDocument* GetActiveDocument() const;

protected:
    // A close asks the document first; a refused close keeps the frame.
    void closeEvent(QCloseEvent* event) override;
};
