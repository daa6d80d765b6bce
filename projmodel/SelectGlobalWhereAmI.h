// Which program task the global where-am-I display follows: one row per
// task of the device, named by the task's name parameter; the row's item
// data is the task number. The opener sets the registry and the current
// task, and reads the chosen task back after OK.
#pragma once
#include "platform/gui/QdCommonDlg.h"

class IRegistry;
class QListWidget;

class SelectGlobalWhereAmI : public QdCommonDlg {
public:
    static constexpr UINT kTemplate = 4104;
    static constexpr int kTaskList = 44224;

    explicit SelectGlobalWhereAmI(QWidget* parent);

    void SetIRegistry(IRegistry* registry) { m_pRegistry = registry; }
    void SetSelectedTask(int task) { m_nSelectedTask = task; }
    int GetSelectedTask() const { return m_nSelectedTask; }

    void OnInitDialog() override;
    LRESULT FindHelp(WPARAM helpId, LPARAM) override;

private:
    QListWidget* List() const;
    void FillList();

    IRegistry* m_pRegistry = nullptr;
    int m_nSelectedTask = 0;
};
