// The floating edit box of the program editor's field walk: a one-line edit
// (dialog 4071 of the family's resource module, edit 44059) placed over a
// field's 20-space placeholder as a child of the editor. What the user types
// there replaces the placeholder when Enter, Tab or a line break commits it;
// the editor then destroys the box, which asks the editor for the next field
// and deletes itself.
//
// Only the key that opened the box is kept out of it: the release of a
// commit key counts only after the box has seen that key pressed, so keys
// typed right after the box opens all land in it.
#pragma once
#include "platform/gui/QdCommonDlg.h"
#include "viewkit/ViewkitTypes.h"

#include <QObject>
#include <QPointer>

#include <set>
#include <string>

class CoSvcObjEditCtrl;
class QLineEdit;

class PrgFloatingEdit : public QObject, public QdCommonDlg {
    Q_OBJECT
public:
    static constexpr UINT kTemplateId = 4071;
    static constexpr int kEditId = 44059;
    static constexpr int kMaxText = 256;
    static constexpr int kUnplaced = -50;  // (-50, -50): where the template puts the box

    explicit PrgFloatingEdit(CoSvcObjEditCtrl* editor);
    ~PrgFloatingEdit() override;

    void SetPosition(int x, int y) { m_x = x, m_y = y; }
    // Shows the box in the editor with the focus in its edit; FALSE without a window.
    BOOL Create();
    // Characters and texts the editor passes on; a line feed, tab or carriage
    // return commits what comes before it.
    void AddText(const std::string& text);
    // Hands the text to the editor and has the editor close the box.
    void Commit();
    // Called by the editor: the window goes, the next field is asked for
    // (unless the editor is being destroyed) and the box deletes itself.
    void DestroyWindow();
    // The editor is going: the box asks nothing of it any more.
    void DetachEditor() { m_editor = nullptr; }
    std::string GetText() const;
    QLineEdit* Edit() const;

    LRESULT FindHelp(WPARAM helpId, LPARAM) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CoSvcObjEditCtrl* m_editor;
    int m_x = kUnplaced, m_y = kUnplaced;
    std::set<int> m_pressed;  // commit keys seen pressed in the box
    bool m_committed = false;
    const QObject* m_editObject = nullptr;
};

// The help file of the editor's dialogs: the program folder and the name in
// string 14438 of the resource module; traced for who.
LRESULT PrgSetDialogHelpFile(HINSTANCE module, const char* who);
