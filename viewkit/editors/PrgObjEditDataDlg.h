// The value-entry dialog of the program editor's assistants (dialog 4003 of
// the family's resource module): a prompt (44064), an edit line (44059) and
// a list of choices (44058) that narrows while the user types. It returns
// the chosen or typed text with the suffix of the next drill-down step:
// "." after an object or instance, " = " before a selection value.
//
// A choice entry is "text" or "text\nlabel[\n...]": the first part is what
// the dialog returns, the second what the list shows and the filter compares.
#pragma once
#include "platform/gui/QdCommonDlg.h"
#include "viewkit/ViewkitTypes.h"

#include <QObject>

#include <memory>
#include <string>
#include <vector>

class QLineEdit;
class QListWidget;

class PrgObjEditDataDlg : public QObject, public QdCommonDlg {
    Q_OBJECT
public:
    static constexpr UINT kTemplateId = 4003;
    static constexpr int kEditId = 44059, kListId = 44058, kPromptId = 44064;
    static constexpr int kKindObject = 32, kKindSelection = 64, kKindInstance = 256;
    static constexpr int kUnplaced = -50;

    PrgObjEditDataDlg(HINSTANCE module, BOOL suffix);
    ~PrgObjEditDataDlg() override;

    void SetKind(int kind) { m_kind = kind; }
    int GetKind() const { return m_kind; }
    void SetPrompt(const std::string& prompt) { m_prompt = prompt; }
    void SetChoices(std::unique_ptr<std::vector<std::string>> choices) { m_choices = std::move(choices); }
    void SetPosition(int x, int y) { m_x = x, m_y = y; }
    const std::string& GetText() const { return m_text; }
    // The entries the filter lets through.
    const std::vector<std::string>& Shown() const { return m_shown; }

    // Part n (1 or 2) of an entry; std::out_of_range for an index outside the list.
    static std::string GetChoicePart(const std::vector<std::string>& list, size_t index, int n);
    // A text that counts as a number: empty, or the digits 0 to 9 only.
    static bool IsNumber(const std::string& text);

    void OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    LRESULT FindHelp(WPARAM helpId, LPARAM) override;
    void FilterChoices();
    void FitChoiceList(int count);
    // Chooses the selected list item, as a double click does.
    void ChooseSelected();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* Edit() const;
    QListWidget* List() const;
    void OnEditChanged();
    void Layout();
    std::string ApplySuffix(std::string text) const;
    void Finish(const std::string& text);

    HINSTANCE m_module;
    BOOL m_suffix;
    int m_kind = kKindObject;
    std::string m_prompt;
    std::string m_promptCopy;
    std::string m_text;
    std::unique_ptr<std::vector<std::string>> m_choices = std::make_unique<std::vector<std::string>>();
    std::vector<std::string> m_shown;
    int m_x = kUnplaced, m_y = kUnplaced;
    int m_listTemplateHeight = 0;
    int m_width = 0;
    bool m_filling = false;
};
