// The page of the drive-initialise and drive-mode programs: the program
// editor bound to the node's program publisher, and on the drive-initialise
// page the button that replaces the program by the user's own
// "RkInitialize.ini" (the file's path is named in the question that comes
// first; a file other users can change is refused). The drive-mode page
// keeps the button hidden: the file holds the initialise program only.
#pragma once
#include "projmodel/BaseViewManager.h"

#include <string>

class IProgSubscriber;
class UApp3RkSpecialProgram;

class vmRkInitialize : public BaseViewManager {
public:
    static constexpr UINT kLoadButton = 44340;
    static constexpr UINT kEditor = 44341;
    static constexpr int kEditorTop = 60;
    static constexpr const char* kFileName = "RkInitialize.ini";

    vmRkInitialize(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    ~vmRkInitialize() override;

    int _CleanUpNode() override;
    int SetSize(UINT dialogId, RECT& rect) override;
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int _FirstChangeMapping(UINT controlId) override;

    bool IsEditorBound() const { return m_pEditor != nullptr; }
    // The node's text into the editor, checked again.
    bool PushText();
    // The editor's text into the node; false without an editor or when it does not answer.
    bool PullText();
    // Moves the editor's caret to the start of a line.
    bool ShowLine(int line);
    // Replaces the initialise program by the file's text and compiles it,
    // after the user agreed; false when nothing was replaced.
    bool LoadFileIntoProgram();
    // Where the file is read from: the user's own folder.
    static std::string FilePath();

private:
    UApp3RkSpecialProgram* Program() const;

    IProgSubscriber* m_pEditor = nullptr;
};
