// The live words of a module map while the device is online: a row tree of
// the map's blocks (one row per word, sixteen bit rows under a bit-encoded
// word) whose Hex and Dec columns show the words the device exchanges,
// taken from raw-data parameters. The Profibus online data view is one;
// the EtherNet/IP and comms-module views follow the same rows.
//
// Threads: the raw-data parameters change on the registry's thread. The
// rows, their texts and the lookup records belong to the GUI thread: a
// change from another thread is posted to a window of the GUI thread and
// the refresh runs there. Going offline and destruction first unsubscribe,
// then wait for a notification being delivered, so none outlives the view.
#pragma once
#include "corelib/KorBaseCalculationObject.h"
#include "corelib/TqlNode.h"
#include "platform/winmsg.h"
#include "viewkit/editors/ModuleBlock.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class IKor3Variables;
class ITreeList;

class ModuleWordsView : public KorBaseCalculationObject {
public:
    struct Lookup {
        int bits = 16;         // 16 or 32
        int64_t last = -1;     // the value shown last; -1: none yet
        bool binary = false;   // a bit-encoded word: Dec shows the bits
        TqlNode<>* row = nullptr;
    };

    ~ModuleWordsView() override;

    int Invoke() override;
    HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) override;
    void SetOnline(BOOL online);
    void SetListControl(ITreeList* list);
    // Online: reads the words and shows them in the list; offline: leaves
    // the list first, then stops reading.
    void SwitchOnline(BOOL online, ITreeList* list);
    BOOL IsOnline() const { return m_nAquired ? TRUE : FALSE; }

    TqlNode<>* Root() const { return m_pRoot; }
    const std::vector<Lookup>& Records(int direction) const { return m_lookup[direction]; }

    // The rows of one block under parent, numbered from first; the lookup
    // records appended in row order. userAddress names a handle.
    static void AddBlockRows(TqlNode<>* parent, const tagModuleBlock& block, int first, std::vector<Lookup>& records,
                             const std::function<std::string(int)>& userAddress);
    // Shows the words of bytes in the records, high byte first or low byte
    // first; a 32-bit word is its first 16-bit word as the high half and the
    // second as the low half, the halves exchanged when swapHalves is set.
    // Stops at the first record whose bytes are not all there. Returns the
    // rows whose value changed.
    static std::vector<TqlNode<>*> ApplyBytes(const CByteArray& bytes, std::vector<Lookup>& records, bool highFirst,
                                              bool swapHalves = false);

protected:
    ModuleWordsView(const CalcPublisherItem* table, int sendRow, int receiveRow);
    // Builds the row tree (the roots and their blocks) from the map.
    virtual void BuildRows() = 0;
    // How the raw data holds a word; read before each refresh.
    virtual bool HighByteFirst() { return true; }
    virtual bool SwapHalves() { return false; }
    std::string UserAddress(int handle) const;
    // Two roots, a row per block ("Module #%d" style, its position) and the
    // blocks' word rows, numbered from 0 in each block.
    void BuildRoots(const char* first, const ModuleList& firstList, const char* second, const ModuleList& secondList,
                    const char* blockFormat);
    void DeleteRows();
    TqlNode<>* NewRow(const std::string& text, const std::string& hex, const std::string& dec) const;

    TqlNode<>* m_pRoot = nullptr;
    std::vector<Lookup> m_lookup[2];  // send, receive
    IKor3Variables* m_pVariables = nullptr;

private:
    void Refresh();
    void ReleaseAndWait();

    const CalcPublisherItem* m_pTable;
    const int m_sendRow, m_receiveRow;  // the raw-data rows of the first and the second root
    ITreeList* m_pList = nullptr;
    UINT m_nChangeMsg = 0;
    std::mutex m_postLock;
    std::unique_ptr<plat::FunctionWindow> m_pWnd;
};

class ZentarProfibus;

// The Profibus page's "Online Data": "Master Send Data" and "Master Receive
// Data" with a row "Module #%d" per module, the send words from
// "Profibus.Modules.RawDataRecv" and the receive words from
// "Profibus.Modules.RawDataXmit", high byte first.
class PbConnectionCalcObject : public ModuleWordsView {
public:
    PbConnectionCalcObject();
    void SetMap(ZentarProfibus* map) { m_pMap = map; }

protected:
    void BuildRows() override;

private:
    ZentarProfibus* m_pMap = nullptr;
};

class ZentarEthernet;

// The Ethernet page's "Online Data": "Produced" and "Consumed" with a row
// "Block #%d" per block, the produced words from
// "Ethernet.EthernetModules.RawDataXmit" and the consumed words from
// "Ethernet.EthernetModules.RawDataRecv", low byte first; the halves of a
// 32-bit word exchanged by the module's word swap and again by the page's
// display option.
class EthernetConnectionCalcObject : public ModuleWordsView {
public:
    EthernetConnectionCalcObject();
    void SetMap(ZentarEthernet* map) { m_pMap = map; }
    // The page's display word swap (its check box).
    void SetDisplayWordSwap(int swap) { m_nDisplaySwap = swap; }

protected:
    void BuildRows() override;
    bool HighByteFirst() override { return false; }
    bool SwapHalves() override;

private:
    ZentarEthernet* m_pMap = nullptr;
    int m_nDisplaySwap = 0;
};
