// The packed control and status words: the two nodes under "Devices / Vars"
// that own the project's bit packer, and their pages. A page switches
// packing on, sets the number of words (refused online; a reduction asked
// about, then not again for five seconds), and places Boolean variables on
// the bits of the words by button; the "Online Status" tab shows only
// online. The control-word and status-word pairs differ only in the
// constants of their PackedWordsKind.
#pragma once
#include "projmodel/BaseViewManager.h"
#include "projmodel/UAppNodeBase.h"
#include "projmodel/fieldbus/FieldbusDragTree.h"
#include "projmodel/fieldbus/KorBitPack.h"
#include "projmodel/fieldbus/ModuleWordsView.h"

#include <ctime>
#include <functional>
#include <memory>

class IPbModule;
class ITreeList;

struct PackedWordsKind {
    int packKind;  // KorBitPack::kControlWords or kStatusWords
    UAppNodeBase::enumTypeID node;
    const char* caption;
    UINT dialog, setupTab, onlineTab, treePane, blockPane;
    const char* setupCaption;
    UINT splitter;
    const char* splitterName;
    UINT variablesTree, blockControl, onlineTree, spinner, spinnerTitle, countControl;
    RegistryIdType wordObject;  // ControlWord or StatusWord
    const char* spinnerHelp;
    const char* reloadHelp;
    const char* addHelp;
    const char* deleteHelp;
    const char* reduceQuestion;
    const char* printHeading;
    bool printEnable;  // the print group starts with EnablePackedBits
};

extern const PackedWordsKind kControlWordsKind;
extern const PackedWordsKind kStatusWordsKind;

class UApp3PackedWords : public UAppNodeBase {
public:
    static constexpr int kImage = 48;
    static constexpr DWORD kPrintBit = 0x01;
    static constexpr RegistryIdType kEnablePackedBits = 0x242E;

    UApp3PackedWords(CUApp* uapp, CSoftView* view, HINSTANCE resources, const PackedWordsKind& kind);
    int _Initialize() override;
    void LoadFromRegistry(int& ok, std::string& messages, int continueOnFailure) override;
    void SendToRegistry(int& ok, std::string& messages, int continueOnFailure) override;
    void CreateUappFromRegistry(int& ok, std::string& messages, int continueOnFailure) override;
    void Print(PrintJob* job) override;

    KorBitPack& GetBitPack() { return m_Pack; }
    ModuleList& Words() { return m_Pack.Words(m_Kind.packKind); }
    int Encode() { return m_Pack.EncodeWords(m_Kind.packKind); }
    const PackedWordsKind& Kind() const { return m_Kind; }

private:
    const PackedWordsKind& m_Kind;
    KorBitPack m_Pack;
};

class UApp3ControlWords : public UApp3PackedWords {
public:
    UApp3ControlWords(CUApp* uapp, CSoftView* view, HINSTANCE resources)
        : UApp3PackedWords(uapp, view, resources, kControlWordsKind) {}
};

class UApp3StatusWords : public UApp3PackedWords {
public:
    UApp3StatusWords(CUApp* uapp, CSoftView* view, HINSTANCE resources)
        : UApp3PackedWords(uapp, view, resources, kStatusWordsKind) {}
};

class vmPackedWords : public BaseViewManager {
public:
    using Clock = std::function<std::time_t()>;
    static constexpr UINT kTab = 44001, kEnable = 41830, kReload = 44845, kAdd = 44865, kDelete = 44866;
    static constexpr int kComplete = 15;
    static constexpr int kQuietSeconds = 5;

    vmPackedWords(UAppNodeBase* node, CSoftView* view, HINSTANCE resources, const PackedWordsKind& kind);
    ~vmPackedWords() override;

    int _CleanUpNode() override;
    int DialogLoaded(UINT dialogId) override;
    int SetSize(UINT dialogId, RECT& rect) override;
    int ChangeOnlineStatus(UINT online) override;
    void RefreshView() override;
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int TreeChanged(UINT controlId, DWORD item) override;
    int LeftClick(UINT controlId, DWORD item) override;
    int _FirstChangeMapping(UINT controlId) override;
    int _UpdateControls() override;

    // Sets the number of words as the spinner does; 0 when refused or the write failed.
    int ChangeCount(int words);
    int StoredCount() const;
    void SetClock(Clock clock) { m_clock = std::move(clock); }
    int LoadedMask() const { return m_nLoaded; }
    BOOL IsButtonEnabled(UINT id) const;
    IPbModule* BlockControl() const { return m_pBlock; }
    TqlNode<>* DragTreeTop() const;
    void PickVariable(int handle);
    // The "Online Status" tab's words.
    PackedWordsConnectionCalcObject& OnlineView() { return *m_pOnlineView; }

private:
    UApp3PackedWords* Node() const;
    void UpdateAddFlag();
    // Binds the online view to the registry and the node's bit packer.
    void BindOnlineView();
    std::time_t Now() const { return m_clock ? m_clock() : std::time(nullptr); }

    const PackedWordsKind& m_Kind;
    int m_nLoaded = 0;
    IPbModule* m_pBlock = nullptr;
    ITreeList* m_pOnline = nullptr;
    int m_nPickedHandle = 0;
    DWORD m_nPickedNode = 0;
    bool m_bAdd = false, m_bDelete = false;
    int m_nWords = 0;
    // A reduction is asked about unless one was confirmed less than five
    // seconds ago; a page just built asks at once.
    std::time_t m_quietUntil = 0;
    Clock m_clock;
    fieldbus::PageVariablesTree m_DragTree;
    std::unique_ptr<PackedWordsConnectionCalcObject> m_pOnlineView;
};

class vmControlWords : public vmPackedWords {
public:
    vmControlWords(UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
        : vmPackedWords(node, view, resources, kControlWordsKind) {}
};

class vmStatusWords : public vmPackedWords {
public:
    vmStatusWords(UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
        : vmPackedWords(node, view, resources, kStatusWordsKind) {}
};
