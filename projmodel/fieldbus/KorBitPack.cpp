/*
 * Loads the bit assignments of control and status words from registry blobs into one block per
 * kind, and writes them back from there. In memory a bit holds a variable handle; in the registry
 * it holds an address, so decoding and encoding resolve one into the other and drop what no longer
 * resolves. A load sets the word count first, then decodes each word and rewrites those that lost
 * entries. Whoever changes the bit records in place must encode afterwards.
 */
#include "projmodel/fieldbus/KorBitPack.h"

#include "corelib/IKor3Variables.h"
#include "corelib/IRegistry.h"
#include "projmodel/fieldbus/FieldbusRegistryTable.h"
#include "registry/VariantInt.h"

KorBitPack::KorBitPack() { Reset(); }

KorBitPack::~KorBitPack() {
    if (m_pVariables) m_pVariables->Release();
}

void KorBitPack::SetRegistryPointer(IRegistry* registry) {
    // Nothing is loaded when BindRegistry returns false. The ok and error of the load end here;
    // what was dropped stays readable in the load report.
    if (!fieldbus::BindRegistry(registry, m_pRegistry, m_pVariables)) return;
    int ok = 1;
    std::string error;
    Initialize(ok, error, 0);
}

void KorBitPack::Initialize(int& ok, std::string& error, int) {
    m_Report.Clear();
    // The report is cleared before this check and the words are reset after it, so a load without
    // variables keeps the words but shows no old report.
    if (!fieldbus::HaveVariables(m_pVariables, ok, error)) return;
    Reset();
    ReadFromRegistry();
}

void KorBitPack::Reset() {
    for (ModuleList* list : {&m_Control, &m_Status}) {
        // Each list holds exactly one block, which the other methods reach through front() without
        // a test.
        list->assign(1, tagModuleBlock{});
        tagModuleBlock& block = list->front();
        block.expanded = 1;
        block.noModuleNode = 1;
        block.SetWordCount(0);
    }
}

unsigned KorBitPack::Depth() const { return fieldbus::RegistryDepth(m_pRegistry); }

void KorBitPack::SetWordCount(int kind, int n, BOOL encode) {
    tagModuleBlock& block = Words(kind).front();
    if (n < 0) n = 0;
    if (n > tagModuleBlock::kMaxWords) n = tagModuleBlock::kMaxWords;
    const int before = block.Words();
    // Words cut off become boundaries but keep their bit records. Going from 5 to 3 marks words 4
    // and 5, which EncodeWord then writes without entries.
    for (int k = n + 1; k <= before; ++k) block.words[k].type = kModWordBoundary;
    for (int k = before + 1; k <= n; ++k) {
        ModuleWord& word = block.words[k];
        // A word that comes back is cleared first, so bits it held before an earlier cut do not
        // return.
        word.Clear();
        word.expanded = 1;
        word.number = k;
        word.type = kModWordBits;
        word.caption = kWordCaption;
    }
    // Words count from 1 and a boundary closes the list, so the array needs an element past the
    // maximum: 32 words put it at index 33.
    block.words[n + 1].type = kModWordBoundary;
    block.wordCount = static_cast<uint16_t>(n);
    if (encode) EncodeWords(kind);
}

bool KorBitPack::BlobAddress(int kind, int word, RegistryIdType (&address)[5]) const {
    const RegistryIdType templ[5] = {kObject, KindObject(kind),
                                     kind == kStatusWords ? kStatusInstance : kControlInstance, kPackedBitsBlob, 0};
    for (RegistryIdType& id : address) id = 0;
    // Words count from 1 and instances from 0, so word 5 becomes offset 4. On a word out of range
    // the address stays all zero.
    return m_pRegistry && word >= 1 && word <= 0xFF &&
           SUCCEEDED(m_pRegistry->ConvertInstance(templ, address, static_cast<unsigned short>(word - 1)));
}

int KorBitPack::EncodeWord(int kind, int word) {
    RegistryIdType address[5];
    if (!m_pVariables || !BlobAddress(kind, word, address)) return 0;
    CByteArray blob;
    // This read only tests that the instance has a readable blob; its bytes are discarded and the
    // blob is rebuilt from the bit records.
    if (!fieldbus::ReadTableBytes(m_pRegistry, address, blob)) return 0;
    blob.clear();
    const unsigned depth = Depth();
    std::vector<fieldbus::PackedBitEntry> entries;
    if (word <= tagModuleBlock::kMaxWords) {
        ModuleWord& w = Words(kind).front().words[word];
        // A word that is not of the bits type leaves entries empty, and the blob is still written.
        // That clears the stored bits of words beyond the count.
        if (w.type == kModWordBits) {
            const auto addressOf = fieldbus::AddressResolver(m_pVariables, depth);
            for (int b = 0; b < 16; ++b) {
                ModuleBit& bit = w.bits[b];
                if (!bit.handle) continue;
                fieldbus::PackedBitEntry e;
                if (!addressOf(bit.handle, e.address)) {
                    bit.handle = 0;  // the variable is gone: the bit becomes free
                    bit.value = 0;
                    continue;
                }
                e.bit = b;
                entries.push_back(e);
            }
        }
    }
    fieldbus::EncodePackedBits(blob, entries, depth);
    return fieldbus::WriteTableBytes(m_pRegistry, address, blob) ? 1 : 0;
}

int KorBitPack::EncodeWords(int kind) {
    RegistryIdType address[5] = {kObject, KindObject(kind), kCvxTableSize, 0, 0};
    TqlVariant v;
    int64_t instances = 0;
    // The loop runs over the registry's number of instances, not the current word count, so that
    // words removed by a smaller count are written too. The count serves only when that number
    // cannot be read.
    if (!m_pRegistry || FAILED(m_pRegistry->GetAttribute(address, ATTR_Max, v)) || !VariantToInt64(v, instances))
        instances = Words(kind).front().Words();
    if (instances > tagModuleBlock::kMaxWords) instances = tagModuleBlock::kMaxWords;
    int ok = 1;
    // One failed word makes the result 0, but the words after it are still written.
    for (int w = 1; w <= instances; ++w) ok &= EncodeWord(kind, w);
    return ok;
}

int KorBitPack::EncodeControlWords() { return m_pVariables ? (EncodeWords(kControlWords), 1) : 0; }
int KorBitPack::EncodeStatusWords() { return m_pVariables ? (EncodeWords(kStatusWords), 1) : 0; }

void KorBitPack::DecodeWord(int kind, int word, const CByteArray& blob, fieldbus::DecodeNotes& notes) {
    if (word < 1 || word > tagModuleBlock::kMaxWords) return;
    ModuleWord& w = Words(kind).front().words[word];
    // Cleared before decoding, so a blob that cannot be decoded leaves the word empty instead of
    // with its former bits.
    for (ModuleBit& b : w.bits) b.handle = b.value = 0;
    std::vector<fieldbus::PackedBitEntry> entries;
    if (!fieldbus::DecodePackedBits(blob, Depth(), entries, notes)) return;
    const auto handleOf = fieldbus::HandleResolver(m_pVariables);
    for (const fieldbus::PackedBitEntry& e : entries) {
        const int handle = handleOf(e.address);
        if (!handle) {
            notes.Drop("bit " + std::to_string(e.bit) + ": no variable at " + fieldbus::AddressText(e.address));
            continue;
        }
        // A bit takes what the word's tree would take there by drag and drop.
        if (const std::string why = fieldbus::ModuleEntryRefusal(m_pVariables, kind == kControlWords ? 1 : 0, handle, 1);
            !why.empty()) {
            notes.Drop("bit " + std::to_string(e.bit) + ": " + fieldbus::AddressText(e.address) + ": " + why);
            continue;
        }
        w.bits[e.bit].handle = handle;
        w.bits[e.bit].number = e.bit;
    }
}

void KorBitPack::ReadFromRegistry() {
    m_Report.Clear();
    for (int kind : {kControlWords, kStatusWords}) {
        RegistryIdType sizeAddress[5] = {kObject, KindObject(kind), kTableSize, 0, 0};
        int64_t n = 0;
        if (!fieldbus::ReadRegistryInt(m_pRegistry, sizeAddress, n)) n = 0;
        if (n < 0) n = 0;
        // With 40 words stored, 32 are kept and the report says so; the stored count itself is not
        // changed here.
        if (n > tagModuleBlock::kMaxWords) {
            m_Report.dropped.push_back(std::string(kind == kStatusWords ? "Status" : "Control") + " words: " +
                                       std::to_string(n) + " words stored, " +
                                       std::to_string(tagModuleBlock::kMaxWords) + " kept");
            n = tagModuleBlock::kMaxWords;
        }
        // Must come before decoding: it gives new words the bits type, without which the rewrite
        // below would store no entries. Encoding is off because it would overwrite the stored
        // blobs before they are read.
        SetWordCount(kind, static_cast<int>(n), FALSE);
        for (int w = 1; w <= n; ++w) {
            RegistryIdType address[5];
            CByteArray blob;
            if (!BlobAddress(kind, w, address) || !fieldbus::ReadTableBytes(m_pRegistry, address, blob)) continue;
            fieldbus::DecodeNotes notes;
            DecodeWord(kind, w, blob, notes);
            if (notes.dropped) {
                m_Report.Add(notes, std::string(kind == kStatusWords ? "Status" : "Control") + " word " +
                                        std::to_string(w));
                // Only words that lost entries are written, and rewritten is set only when the
                // write succeeded.
                if (EncodeWord(kind, w)) m_Report.rewritten = true;
            }
        }
    }
}
