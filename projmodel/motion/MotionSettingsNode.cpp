/*
 * Prints a motion object's settings as a titled table and gives settings pages with held buttons
 * their common layout, Online tab and flag reading. The node keeps its rows and stops from
 * construction and builds a fresh table for each print. A derived page sets m_polling and
 * m_onlineTab, and ShowOnlineTab then brings the tab in line with them.
 */
#include "projmodel/motion/MotionSettingsNode.h"

#include "appframe/PrintJob.h"
#include "corelib/IRegistry.h"
#include "projmodel/CUApp.h"
#include "projmodel/motion/MotionLayout.h"
#include "projmodel/programs/ProgramPageBase.h"
#include "projmodel/setup/SetupPageKit.h"
#include "viewkit/ITab.h"
#include "viewkit/IViewkit.h"
#include "viewkit/ViewkitIds.h"

MotionSettingsNode::MotionSettingsNode(CUApp* uapp, CSoftView* view, HINSTANCE resources, enumTypeID id,
                                       UINT caption, int image, UINT helpDialog, DWORD printBit, bool newPage,
                                       std::vector<int> stops, std::vector<Row> rows)
    : SetupNode(uapp, view, resources, id, caption, image, helpDialog), m_printBit(printBit), m_newPage(newPage),
      m_stops(std::move(stops)), m_rows(std::move(rows)) {}

void MotionSettingsNode::Print(PrintJob* job) {
    if (job && m_pUApp && (m_pUApp->GetPrintOptions() & m_printBit)) {
        if (m_newPage) job->CreateNewPage();
        job->AddLineAtCP(nullptr, 0, nullptr);
        job->AddSectionHeader(GetCaption(), nullptr, 0);
        job->PrintFooter();
        // Copied, not moved, so that the node can print again. Each row's titleStop and valueStop
        // pick from these positions: with stops {50, 300}, a row with 0 and 1 has its title at 50
        // and its value at 300.
        m_columnPositions = m_stops;
        std::vector<tagPrintColumn> table;
        for (const Row& r : m_rows) AddParameter(table, {r.object, r.parameter}, r.titleStop, r.valueStop);
        PrintTable(job, std::move(table));
    }
    // Runs even when this group's option bit is clear or the job is null.
    UAppNodeBase::Print(job);
}

// ---- page ----

MotionSettingsPage::MotionSettingsPage(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources,
                                       UINT tab)
    : SetupPage(dialogId, node, view, resources), m_tab(tab) {}

int MotionSettingsPage::SetSize(UINT dialogId, RECT& area) {
    if (dialogId != m_uiDialog || area.right == area.left || area.bottom == area.top || !m_bDialogLoaded)
        return SetupPage::SetSize(dialogId, area);
    // Kept so that a derived page can lay itself out again when its rows change without a resize.
    m_rectView = area;
    motion::ArrangeMainDialog(*this, m_tab, area, 2);
    return 1;
}

void MotionSettingsPage::ShowOnlineTab() {
    if (auto* tab = m_onlineTab ? QueryControl<ITab>(GetControl(m_tab), IID_ITab) : nullptr) {
        tab->EnableLogicalPage(0, m_polling ? TRUE : FALSE);
        tab->ShowLogicalPage(0, m_polling ? TRUE : FALSE);
        tab->Release();
    }
}

int MotionSettingsPage::ReadFlag(RegistryIdType object, RegistryIdType parameter, AttributeIdEnum attribute,
                                 TqlVariant& value) {
    if (attribute == ATTR_AtomicDataType) {
        value = TqlVariant(7L);
        return 1;
    }
    const RegistryIdType a[5] = {object, parameter, 0, 0, 0};
    IRegistry* reg = _GetRegistryInterface();
    // A null registry or a failed read gives 0, and the answer is still 1.
    if (!reg || FAILED(reg->GetAttribute(a, attribute, value))) value = TqlVariant(0L);
    return 1;
}
