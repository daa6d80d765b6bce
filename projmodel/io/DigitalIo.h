// The digital inputs and outputs of a module-family or Vyx-P project: one
// node and one page each. The page lists every input (output) wire point of
// the project's wiring as a row copied from it, with the line's user name
// and, for inputs, its debounce time bound for in-place editing, and the
// function the line is wired to with the wire's polarity; while online the
// rows show the live state of each point.
#pragma once
#include "projmodel/BaseViewManager.h"
#include "projmodel/io/IoCommon.h"

#include <string>
#include <vector>

class ITreeList;
class WireNode;

// The input and output pages share everything but their columns.
class vmDigitalIo : public BaseViewManager {
public:
    static constexpr UINT kList = 44009;
    static constexpr DWORD kKeyBinding = 18;
    static constexpr RegistryIdType kName = 8193, kDebounceTime = 8389;

    struct Layout {
        bool inputs;
        int group;  // wiring group id of the rows
        std::vector<std::string> headings;
        std::vector<float> widths;
        std::string persistence;
    };

    vmDigitalIo(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources, Layout layout);
    ~vmDigitalIo() override;

    int _CleanUpNode() override;
    int DialogLoaded(UINT dialogId) override;
    int SetSize(UINT dialogId, RECT& viewRect) override;
    int ChangeOnlineStatus(UINT online) override;
    int NodeChanged(UINT controlId, DWORD item, UINT column, std::string& message) override;
    int _FirstChangeMapping(UINT controlId) override;

    // Builds the page's rows from the wiring and binds their cells; the
    // first row, or null when the wiring has no point of the page's group.
    WireNode* BuildRows();
    WireNode* Rows() const { return m_pRows; }
    // The in-place edit of a row's cell (the tree list's NodeChanged, with
    // the row itself): the new text is already in the cell.
    int EditCell(WireNode* row, UINT column, std::string& message);
    const Layout& GetLayout() const { return m_layout; }

private:
    void DeleteRows();
    void FillRow(WireNode& row, IKor3Variables* vars);
    void BindCell(WireNode& row, int column, IKor3Variables* vars, const RegistryIdType* pointAddress,
                  RegistryIdType item, bool keepText);
    // The row's point in the wiring takes the line's new user name.
    void RenamePoint(WireNode& row);
    // Puts the stored value of a refused edit back into the cell.
    void RestoreCell(WireNode& row, UINT column, IKor3Variables* vars, int handle);

    Layout m_layout;
    ITreeList* m_pList = nullptr;
    WireNode* m_pRows = nullptr;
};

class vmInput : public vmDigitalIo {
public:
    static constexpr UINT kDialog = 4076;
    vmInput(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
};

class vmOutput : public vmDigitalIo {
public:
    static constexpr UINT kDialog = 4077;
    vmOutput(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
};

// The node of either page.
class UApp3DigitalIo : public io::IoNode {
public:
    struct Program {  // an object the program editor lists the lines of
        RegistryIdType object;
        int lines;
    };
    UApp3DigitalIo(CUApp* uapp, CSoftView* view, HINSTANCE resources, enumTypeID id, UINT caption, int image,
                   UINT dialog, bool inputs);
    ~UApp3DigitalIo() override;
    void Print(PrintJob* job) override;
    void PrgGetRIDInfo(short* registryId, int type, std::vector<std::string>& texts, int& found) override;

private:
    bool m_inputs;
};

class UApp3Input : public UApp3DigitalIo {
public:
    static constexpr UINT kCaption = 19013;
    UApp3Input(CUApp* uapp, CSoftView* view, HINSTANCE resources);
};

class UApp3Output : public UApp3DigitalIo {
public:
    static constexpr UINT kCaption = 19014;
    UApp3Output(CUApp* uapp, CSoftView* view, HINSTANCE resources);
};
