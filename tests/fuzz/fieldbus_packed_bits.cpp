// The packed-bits blob of a control or status word as project files and
// devices hand it over: decoded at depth 4 or 5, the kept bits encoded and
// decoded again to the same bits; then loaded into a bit pack over a small
// registry, where every kept bit lies within 0 to 15 and a word written back
// after a load with drops loads again without any.
#include "platform/gui/msgbox.h"
#include "projmodel/fieldbus/FieldbusBlobCodec.h"
#include "projmodel/fieldbus/KorBitPack.h"
#include "tests/fuzz/FieldbusFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const unsigned depth = (data[0] & 1) ? 4 : 5;
    const CByteArray blob(data + 1, data + size);
    std::vector<fieldbus::PackedBitEntry> entries, again;
    fieldbus::DecodeNotes notes;
    Check(fieldbus::DecodePackedBits(blob, depth, entries, notes));
    Check(entries.size() <= 16);
    CByteArray out;
    fieldbus::EncodePackedBits(out, entries, depth);
    fieldbus::DecodeNotes notesAgain;
    Check(fieldbus::DecodePackedBits(out, depth, again, notesAgain));
    Check(notesAgain.dropped == 0 && again.size() == entries.size());
    for (size_t i = 0; i < again.size(); ++i)
        Check(again[i].bit == entries[i].bit && again[i].bit <= 15 && again[i].address == entries[i].address);

    FieldbusRegistry reg;
    reg.depth = depth;
    CByteArray word1;
    reg.Add(Addr({KorBitPack::kObject, KorBitPack::kControl, KorBitPack::kTableSize})).attrs[ATTR_cvxValue] = 1;
    reg.Add(Addr({KorBitPack::kObject, KorBitPack::kStatus, KorBitPack::kTableSize})).attrs[ATTR_cvxValue] = 0;
    reg.Table(Addr({KorBitPack::kObject, KorBitPack::kControl, KorBitPack::kControlInstance & 0xFF00,
                    KorBitPack::kPackedBitsBlob}),
              &word1);
    for (int h = 1; h <= 8; ++h) reg.Variable(h, "B" + std::to_string(h), fieldbustest::kBool, fieldbustest::kRW);
    word1 = blob;
    KorBitPack pack;
    pack.SetRegistryPointer(&reg);
    const tagModuleBlock& block = pack.GetControlWords().front();
    Check(block.wordCount == 1 && block.words[2].type == kModWordBoundary);
    fieldbusfuzz::CheckReloadsClean(pack);
    return 0;
}
