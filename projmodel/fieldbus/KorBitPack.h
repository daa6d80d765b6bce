// The bit-packing map of a project's control and status words: one block of
// up to 32 words each, whose bits are assigned to Boolean or event
// variables. Each word is stored in the registry as one packed-bits blob
// ("PackedBits.ControlWord.ControlWordInstance.PackedBitsBlob", instance
// word - 1, and the same for status words), beside the word counts
// "PackedBits.ControlWord.TableSize" and "PackedBits.StatusWord.TableSize".
//
// The control-word and status-word nodes embed one pack; their pages and
// the module tree change the words' bit records in place and then have the
// pack encode the kind again.
#pragma once
#include "corelib/RegistryEnums.h"
#include "corelib/TqlVariant.h"
#include "projmodel/fieldbus/WordBlockMap.h"
#include "viewkit/editors/ModuleBlock.h"

#include <string>

class IKor3Variables;
class IRegistry;

class KorBitPack {
public:
    enum : int { kControlWords = 1, kStatusWords = 2 };
    static constexpr RegistryIdType kObject = 0x5201;                     // PackedBits
    static constexpr RegistryIdType kControl = 0x5202, kStatus = 0x5203;  // ControlWord, StatusWord
    static constexpr RegistryIdType kTableSize = 0x2015, kCvxTableSize = 0x20AE;
    static constexpr RegistryIdType kControlInstance = 0xABFF, kStatusInstance = 0xAAFF;
    static constexpr RegistryIdType kPackedBitsBlob = 0x2427;
    static constexpr const char* kWordCaption = "value";

    KorBitPack();
    ~KorBitPack();
    KorBitPack(const KorBitPack&) = delete;
    KorBitPack& operator=(const KorBitPack&) = delete;

    // Binds the registry and loads the pack; without a variables interface the
    // pack forgets the registry and writes nothing.
    void SetRegistryPointer(IRegistry* registry);
    // Reloads both kinds. A word whose stored bits cannot all be kept (gone
    // variables, bits beyond 15 or taken twice) is written back without
    // them and listed in GetLoadReport; otherwise nothing is written.
    void Initialize(int& ok, std::string& error, int continueOnFailure);
    void Reset();
    void SetWordCount(int kind, int n, BOOL encode);
    int EncodeWord(int kind, int word);
    int EncodeWords(int kind);
    int EncodeControlWords();
    int EncodeStatusWords();
    // Fills word (1-based) of the kind from a blob; entries it cannot keep are
    // counted in notes.
    void DecodeWord(int kind, int word, const CByteArray& blob, fieldbus::DecodeNotes& notes);
    void ReadFromRegistry();

    ModuleList& GetControlWords() { return m_Control; }
    ModuleList& GetStatusWords() { return m_Status; }
    ModuleList& Words(int kind) { return kind == kStatusWords ? m_Status : m_Control; }
    const fieldbus::LoadReport& GetLoadReport() const { return m_Report; }
    IRegistry* GetRegistry() const { return m_pRegistry; }

private:
    RegistryIdType KindObject(int kind) const { return kind == kStatusWords ? kStatus : kControl; }
    bool BlobAddress(int kind, int word, RegistryIdType (&address)[5]) const;
    unsigned Depth() const;

    ModuleList m_Control;
    ModuleList m_Status;
    IRegistry* m_pRegistry = nullptr;
    IKor3Variables* m_pVariables = nullptr;
    fieldbus::LoadReport m_Report;
};
