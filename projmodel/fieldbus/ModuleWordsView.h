// The live words of a module map while the device is online: a row tree of
// the map's blocks (one row per word, sixteen bit rows under a bit-encoded
// word) whose Hex and Dec columns show the words the device exchanges,
// taken from raw-data parameters. The Profibus, EtherNet/IP and option
// comms-module views are three; the packed control and status words' views
// show the same kind of rows from one value per word.
//
// Threads: the raw-data parameters change on the registry's thread. The
// rows, their texts and the lookup records belong to the GUI thread: a
// change from another thread is posted to a window of the GUI thread and
// the refresh runs there. Going offline and destruction first unsubscribe,
// then wait for a notification being delivered, so none outlives the view.
#pragma once
#include "corelib/CLibraDB.h"
#include "corelib/KorBaseCalculationObject.h"
#include "corelib/TqlNode.h"
#include "platform/winmsg.h"
#include "projmodel/fieldbus/GuiPost.h"
#include "viewkit/editors/ModuleBlock.h"

#include <functional>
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
    // The text of a 16-bit or 32-bit word's row from the word, its number
    // and its position in its block (from 0); wide: a 32-bit variable.
    using WordText = std::function<std::string(const ModuleWord& word, int number, int position, bool wide)>;
    // As AddBlockRows, the word rows labelled by text; bits by userAddress.
    static void AddWordRows(TqlNode<>* parent, const tagModuleBlock& block, int first, std::vector<Lookup>& records,
                            const WordText& text, const std::function<std::string(int)>& userAddress);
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
    // False while the view has nothing to read (no publishers are taken).
    virtual bool Ready() const { return true; }
    // Fills the rows from the publishers held; the GUI thread's.
    virtual void Refresh();
    virtual void SetColumns(ITreeList& list);
    void Redraw(TqlNode<>* row);
    void SetTable(const CalcPublisherItem* table) { m_pTable = table; }
    std::string UserAddress(int handle) const;
    // Two roots, a row per block ("Module #%d" style, its position) and the
    // blocks' word rows, numbered from 0 in each block.
    void BuildRoots(const char* first, const ModuleList& firstList, const char* second, const ModuleList& secondList,
                    const char* blockFormat);
    void DeleteRows();
    static TqlNode<>* NewRow(const std::string& text, const std::string& hex, const std::string& dec);
    // A row of the four columns of the word views: Parameter, Binary, Hex, Dec.
    static TqlNode<>* NewWordRow(const std::string& text, const std::string& binary, const std::string& hex,
                                 const std::string& dec);

    TqlNode<>* m_pRoot = nullptr;
    std::vector<Lookup> m_lookup[2];  // send, receive
    IKor3Variables* m_pVariables = nullptr;

private:
    void ReleaseAndWait();

    const CalcPublisherItem* m_pTable;
    const int m_sendRow, m_receiveRow;  // the raw-data rows of the first and the second root
    ITreeList* m_pList = nullptr;
    GuiPost m_post;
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

class ZentarRkCommsModuleConfigurationManager;

// The "Online Data" of an option slot's DeviceNet or Profibus module:
// "Master Send Data" and "Master Receive Data" with a row per block of the
// module's configuration (its caption), the words numbered on across the
// blocks that continue the numbering; the send words from the raw data of
// data block instance 0, the receive words from instance 1, high byte
// first. A block of drive words names each word's drive menu parameter.
class CommModuleConnectionCalcObject : public ModuleWordsView {
public:
    static constexpr RegistryIdType kFirstSlot = 20580, kLastSlot = 20582;
    static constexpr RegistryIdType kBaudRate = 8236, kStatus = 20887, kOperatingStatus = 8989,
                                    kMappingErrorStatus = 8988, kDataBlock = 20888, kRawData = 0x2330;

    CommModuleConnectionCalcObject();
    // The configuration whose blocks label the rows, and the slot's registry
    // object (Slot1 to Slot3); another object leaves the view without rows.
    void SetConfigurationManager(ZentarRkCommsModuleConfigurationManager* manager, RegistryIdType slotObject);
    RegistryIdType SlotObject() const { return m_slot; }

protected:
    void BuildRows() override;
    bool Ready() const override { return m_slot >= kFirstSlot && m_slot <= kLastSlot; }

private:
    std::string DriveWordText(const ModuleWord& word, int number, bool wide) const;

    ZentarRkCommsModuleConfigurationManager* m_pManager = nullptr;
    RegistryIdType m_slot = 0;
    CalcPublisherItem m_table[6]{};
    CLibraDB m_database;
};

class KorBitPack;

// The "Online Status" of the packed control or status words: one root, a
// row "Word %d" per bit-encoded word of the bit packer's list with the
// word's value (Hex, Dec) and sixteen bit rows whose Binary column shows
// each bit; word n's value is "Value" of the kind's word instance n.
class PackedWordsConnectionCalcObject : public ModuleWordsView {
public:
    void SetBitPack(KorBitPack* pack) { m_pPack = pack; }

protected:
    PackedWordsConnectionCalcObject(const CalcPublisherItem* table, int kind, const char* root);
    void BuildRows() override;
    void Refresh() override;
    void SetColumns(ITreeList& list) override;

private:
    KorBitPack* m_pPack = nullptr;
    const int m_kind;
    const char* const m_root;
};

class ControlWordConnectionCalcObject : public PackedWordsConnectionCalcObject {
public:
    ControlWordConnectionCalcObject();
};

class StatusWordConnectionCalcObject : public PackedWordsConnectionCalcObject {
public:
    StatusWordConnectionCalcObject();
};
