// The DeviceNet page's view of the two assembly blocks of a DeviceNet model
// (registry types 12 and 15): a tree of the block words, bits and fields
// chosen by the drive's master-receive and master-send types, the drive
// functions mapped onto DeviceNet bits below those bits, and while online
// live bit images, field values and meanings, and four status lamps.
//
// The registry notifies polled changes on its own thread; they are handed
// to the GUI thread, where the object reads the values and paints the tree
// and the lamps.
#pragma once
#include "corelib/KorBaseCalculationObject.h"
#include "corelib/TqlNode.h"
#include "projmodel/diag/GuiPost.h"

#include <array>
#include <string>

class ILed;
class ITreeList;
class IViewkit;

class DnQdConnectionCalcObject : public KorBaseCalculationObject {
public:
    // Keys of column 0 of the tree's items.
    static constexpr DWORD kKeyKind = 900, kKeyTable = 901, kKeyRecord = 902, kKeyClass = 903;
    // Images: header, bit set, bit clear, word or group, code field.
    enum Image { kHeader = 0, kSet = 1, kClear = 2, kGroup = 3, kCode = 4 };

    DnQdConnectionCalcObject();
    ~DnQdConnectionCalcObject() override;

    int Invoke() override;
    HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG row) override;

    void SetOnline(int active);
    int IsActive() const { return m_bActive; }
    void SetTreeControl(ITreeList* tree);
    void SetNetworkStatusLed(ILed* led);
    void SetModuleStatusLed(ILed* led);
    void SetAllocationLeds(IViewkit* polled, IViewkit* explicitLamp);
    void OnTreeExpand();

    static std::string GetCommandCodeText(uint16_t code);
    static std::string GetResponseCodeText(uint16_t code);
    static std::string GetOutputSelectText(uint16_t code);
    static std::string GetInputSelectText(uint16_t code);

    // The built tree (first top-level node), null when none.
    TqlNode<>* GetFirstNode() const { return m_pFirst; }
    const std::array<uint16_t, 4>& MasterSentWords() const { return m_sent; }
    const std::array<uint16_t, 4>& MasterReceivedWords() const { return m_received; }

    // Applies a row's change: the work of a notification, on the GUI thread.
    HRESULT ApplyChange(ULONG row);

private:
    void _BuildTree();
    void _DeleteTree();
    void _BuildBranch(int direction, int type);
    void _AddFunctions(TqlNode<>* parent, int kind, uint16_t dnBit);
    void _Refresh(int itemClass);
    void _ReadBlock(unsigned row, std::array<uint16_t, 4>& words);
    void _PaintLamps();
    void _PaintStatusLamp(ILed* led, unsigned row, bool module);
    void _PaintAllocationLamps();

    int m_bActive = 0;
    ILed* m_pNetworkLed = nullptr;
    ILed* m_pModuleLed = nullptr;
    ILed* m_pPolledLed = nullptr;
    ILed* m_pExplicitLed = nullptr;
    ITreeList* m_pTree = nullptr;
    TqlNode<>* m_pFirst = nullptr;
    std::array<uint16_t, 4> m_sent{};
    std::array<uint16_t, 4> m_received{};
    uint32_t m_inputBits = 0;
    uint32_t m_outputBits = 0;
    diag::GuiPoster m_poster;
};
