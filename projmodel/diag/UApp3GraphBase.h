// The graph node of the project tree: the entry under which a data-capture
// graph page shows. It owns the page's graph window while one is open; the
// window opens on the first plot and again after the user closed it.
#pragma once
#include "projmodel/UAppNodeBase.h"

#include <QPointer>

class GraphWindow;
class QWidget;

class UApp3GraphBase : public UAppNodeBase {
public:
    UApp3GraphBase(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    // Closes an open graph window first (it stores its settings and unhooks itself).
    ~UApp3GraphBase() override;

    GraphWindow* OnCreateGraphWindow();
    void UnhookGraphWindow();
    GraphWindow* GetGraphWindow() const;

    // The variables tree whose entries drag into the page's custom-variable
    // boxes; one per node, shown again when asked twice. 1 when it shows.
    int OnPopUpVariables();
    void DisplayPopups();
    void ClosePopups();
    QWidget* GetVariablesPopup() const;

private:
    QPointer<GraphWindow> m_pGraphWindow;
    QPointer<QWidget> m_pPopup;
};
