// The digital input and output pages' view of the drive's I/O: a function
// tree (the 32 functions) and a line tree (the lines with the functions
// wired to them and, on the DeviceNet models, the DeviceNet bits with the
// functions mapped to them), with live state images while online.
//
// Line n (n from 1) is bit n-1 of the 16-bit line status; line 0, where a
// drive has it, has no status bit. So every physical line can light and no
// mask is made by a negative shift.
//
// The registry notifies polled changes on its own thread; they are handed
// to the GUI thread, where the object reads the status and repaints rows.
#pragma once
#include "corelib/KorBaseCalculationObject.h"
#include "corelib/TqlNode.h"
#include "projmodel/diag/GuiPost.h"

#include <string>

class ITreeList;

class QdIoConnectionCalcObject : public KorBaseCalculationObject {
public:
    // Keys of column 0 of the rows.
    static constexpr DWORD kKeyClass = 900, kKeyMask = 901, kKeyNumber = 1;
    enum RowClass { kLine = 1, kFunction = 2, kDeviceNetBit = 3 };

    ~QdIoConnectionCalcObject() override;
    int Invoke() override;
    HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG row) override;
    // A row's change, read and painted: the work of a notification, on the GUI thread.
    HRESULT ApplyChange(ULONG row);

    void SetOnline(int active);
    int IsActive() const { return m_bActive; }
    void SetFunctionTree(ITreeList* tree);
    void SetLineTree(ITreeList* tree);
    int ReleaseTrees();
    void RefreshAll();
    int GetActivatedItem(int& rowClass, short& number);
    int GetActivatedLineItem(int& rowClass, short& number);
    int RefreshLineKeyData();

    TqlNode<>* GetFunctionRows() const { return m_pFunctions; }
    TqlNode<>* GetLineRows() const { return m_pLines; }
    // The lines of the kind and the status mask of line n: input line n is
    // bit n (bit 0 is the drive-enable input), lines 0-16; output line n is
    // bit n - 1, lines 0-15, so output line 0 has bit 31.
    int Lines() const { return m_kind.outputLines ? 16 : 17; }
    DWORD LineMask(int line) const {
        if (line < 0 || line >= Lines()) return 0;
        if (!m_kind.outputLines) return 1u << line;
        return line == 0 ? 1u << 31 : 1u << (line - 1);
    }

    // What tells the input object from the output object.
    struct Kind {
        const char* className;
        RegistryIdType functionObject, functionInstance;
        RegistryIdType lineObject, lineInstance;
        const CalcPublisherItem* rows01;
        const CalcPublisherItem* row2;
        int deviceNetBits;
        const char* deviceNetName;  // "DN Bit%d MS" or "DN Bit%d MR"
        bool keyData;               // the function tree has a key-data column
        bool blockedNames;          // "(Dn Blocked)" after some wired functions in DeviceNet host mode
        bool outputLines;           // the output lines: 0-15, line n at bit n - 1
    };

protected:
    explicit QdIoConnectionCalcObject(const Kind& kind);
    ITreeList* FunctionTree() const { return m_pFunctionTree; }
    int _RefreshKeyData(ITreeList* tree, int rowClass, size_t column, RegistryIdType object, RegistryIdType instance);

private:
    void _Acquire();
    void _BuildFunctions();
    void _BuildLines();
    void _LoadFunctions();
    void _LoadLines();
    void _Refresh(ITreeList* tree, int rowClass, bool inFunctionTree, DWORD status);
    int _Activated(ITreeList* tree, int& rowClass, short& number, TqlNode<>** node = nullptr);
    bool _Text(RegistryIdType object, RegistryIdType instance, unsigned short n, RegistryIdType member,
               AttributeIdEnum attribute, std::string& text);
    bool _Number(RegistryIdType object, RegistryIdType instance, unsigned short n, RegistryIdType member, int& value);
    bool _IsDeviceNetModel();

    const Kind& m_kind;
    int m_bActive = 0;
    bool m_bAcquired = false;
    ITreeList* m_pFunctionTree = nullptr;  // one reference each, taken over from the page
    ITreeList* m_pLineTree = nullptr;
    TqlNode<>* m_pFunctions = nullptr;
    TqlNode<>* m_pLines = nullptr;
    DWORD m_functionBits = 0;
    DWORD m_lineBits = 0;
    DWORD m_deviceNetBits = 0;
    diag::GuiPoster m_poster;
};

class InputQdConnectionCalcObject : public QdIoConnectionCalcObject {
public:
    InputQdConnectionCalcObject();
    int RefreshFunctionKeyData();
};

class OutputQdConnectionCalcObject : public QdIoConnectionCalcObject {
public:
    OutputQdConnectionCalcObject();
};
