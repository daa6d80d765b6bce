// File > New: the registered device kinds as a tree of families; choosing a
// kind (OK or a double click on it) picks its template.
#pragma once
#include "platform/gui/QdCommonDlgWithKorBaseHelp.h"

#include <memory>
#include <vector>

class CMultiDocTemplate;
class QdMultiDocTemplate;
class QTreeWidget;

class CCvxNewTypeDlg : public QdCommonDlgWithKorBaseHelp {
public:
    using TemplateList = std::vector<std::unique_ptr<CMultiDocTemplate>>;

    CCvxNewTypeDlg(const TemplateList* list, QWidget* parent);

    // The family row of a template's resource id; null for a kind of no family.
    static const char* FamilyOf(UINT resourceId);

    const TemplateList* m_pList;                  // borrowed
    QdMultiDocTemplate* m_pSelected = nullptr;  // the choice, after OK

    QTreeWidget* Tree() const;

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void OnHelp() override;

private:
    void _OnSelectionChanged();
    QdMultiDocTemplate* _SelectedTemplate() const;
};
