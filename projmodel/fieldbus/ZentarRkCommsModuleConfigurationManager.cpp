/*
 * Keeps the word layout a comms module exchanges in each direction and mirrors it in the registry.
 * Initialize resets both directions, reads the stored blob, total and mapping entries into the
 * module and drive blocks, fits the counts to one another and writes the result back. Later
 * changes of word counts or of the PPO choice go through FitWordCounts, which resizes the blocks
 * and writes what depends on them. The haveRegBlock flag, set by ReadFromRegistry, gates the
 * writing of a direction's blob and mapping entries, so a layout not yet loaded cannot replace the
 * stored one.
 */
#include "projmodel/fieldbus/ZentarRkCommsModuleConfigurationManager.h"

#include "corelib/IKor3Variables.h"
#include "corelib/IRegistry.h"
#include "projmodel/fieldbus/FieldbusRegistryTable.h"

#include <algorithm>
#include <cstdio>

namespace {

// Row 20.21 gives "#20.21 - " and its name. A null name becomes blank text, and snprintf cuts a
// long one to the buffer.
std::string DriveCaption(const CLibraDB& db, int row) {
    char text[160];
    const char* name = db.GetName(static_cast<unsigned>(row));
    std::snprintf(text, sizeof text, "#%d.%d - %s", db.GetMenu(static_cast<unsigned>(row)),
                  db.GetParm(static_cast<unsigned>(row)), name ? name : "");
    return text;
}

}  // namespace

ZentarRkCommsModuleConfigurationManager::ZentarRkCommsModuleConfigurationManager(uint16_t totalWords,
                                                                                 uint16_t driveWords)
    : m_TotalWords(totalWords), m_DefaultDriveWords(driveWords) {
    // No registry is bound yet, so this picks the 18.x defaults and Reset skips AfterReset, whose
    // override could not be reached from a base constructor anyway.
    BuildDefaultParameters();
    Reset();
}

ZentarRkCommsModuleConfigurationManager::~ZentarRkCommsModuleConfigurationManager() {
    // Only the variables interface is released here; the registry pointer is left alone.
    if (m_pVariables) m_pVariables->Release();
}

unsigned ZentarRkCommsModuleConfigurationManager::Depth() const { return fieldbus::RegistryDepth(m_pRegistry); }

// The receive direction's RegBlock, for example, is at slot object, 0x5198, 0x9701, 0x2319, 0. The
// subclass constructor must have filled in the slot object first.
void ZentarRkCommsModuleConfigurationManager::BuildAddress(RegistryIdType (&address)[5], int instance,
                                                           RegistryIdType parameter) const {
    address[0] = m_AddressPrefix[0];
    address[1] = m_AddressPrefix[1];
    address[2] = static_cast<RegistryIdType>(kDataBlockInstance + instance);
    address[3] = parameter;
    address[4] = 0;
}

void ZentarRkCommsModuleConfigurationManager::SetRegistryPointer(IRegistry* registry) {
    if (!fieldbus::BindRegistry(registry, m_pRegistry, m_pVariables)) return;
    int ok = 1;
    std::string error;
    TryInitialize(ok, error);
}

void ZentarRkCommsModuleConfigurationManager::TryInitialize(int& ok, std::string& error) {
    if (!fieldbus::HaveVariables(m_pVariables, ok, error)) return;
    Initialize();
}

// Drive word handles are rows of this database, so it has to be selected before mapping entries
// are turned into rows or back. Without a registry the vector database is not chosen.
void ZentarRkCommsModuleConfigurationManager::SelectDatabase() {
    m_Database.SetToClosedLoopVectorDB(m_pRegistry && m_pRegistry->IsVectorMode() == S_OK);
}

BOOL ZentarRkCommsModuleConfigurationManager::Initialize() {
    m_Report.Clear();
    SelectDatabase();
    // The defaults follow the registry's revision and must be current before ReadFromRegistry,
    // which tells empty drive words from real parameters by them.
    BuildDefaultParameters();
    Reset();
    ReadFromRegistry();
    return SendToRegistry();
}

void ZentarRkCommsModuleConfigurationManager::BuildDefaultParameters() {
    RevEnum rev{};
    unsigned short base = 0;
    // From revision 36 on the pairs run from 0.34 down to 0.25, before that from 18.30 down to
    // 18.21. A missing registry or a failed query counts as the earlier case.
    const bool late = m_pRegistry && SUCCEEDED(m_pRegistry->GetInterfaceRev(rev, base)) && static_cast<int>(rev) >= 36;
    for (int i = 0; i < 10; ++i)
        m_Defaults[static_cast<size_t>(i)] =
            late ? std::make_pair<uint16_t, uint16_t>(0, static_cast<uint16_t>(34 - i))
                 : std::make_pair<uint16_t, uint16_t>(18, static_cast<uint16_t>(30 - i));
}

void ZentarRkCommsModuleConfigurationManager::Reset() {
    m_Send.id = 0;
    m_Receive.id = 1;
    ResetDirection(m_Send);
    ResetDirection(m_Receive);
    // Both directions must be reset before this call. The subclass applies the stored PPO choice
    // here, which runs FitWordCounts and SendToRegistry; with haveRegBlock false in both, these
    // leave the stored blob and mapping untouched.
    if (m_pRegistry) AfterReset();
}

// With 28 total and 8 drive words this gives 20 module words. The module block comes first and the
// drive block second, matching the two block indexes; AddPpoBlock shifts both by one.
void ZentarRkCommsModuleConfigurationManager::ResetDirection(Direction& d) {
    const uint16_t t = m_TotalWords, dw = m_DefaultDriveWords;
    d.blocks.clear();
    d.haveRegBlock = false;
    d.regBlock.clear();
    d.total = {1, t, t, t, 0};
    d.drive = {0, dw, dw, dw, 0};
    d.module = {0, t, t, static_cast<uint16_t>(t - dw), 0};
    d.firstParam = 1;
    d.firstMenu = static_cast<uint8_t>(70 + d.id);
    d.moduleBlockIndex = 0;
    d.driveBlockIndex = 1;
    for (int which = 0; which < 2; ++which) {
        tagModuleBlock b;
        b.SetWordCount(which == 0 ? t - dw : dw);
        b.id = 2 * d.id + 1;
        b.caption = which == 0 ? kModuleCaption : kDriveCaption;
        b.continueNumbering = 1;
        b.refuseMoveIn = 1;
        b.contentType = which == 0 ? 0 : 1;
        d.blocks.push_back(std::move(b));
    }
    MarkEnds(d);
}

// Puts a boundary on word 0 and on the word after the last, and turns boundaries left inside by an
// earlier, smaller size into empty words. It has to run after each direct change of wordCount;
// words further out keep their content.
void ZentarRkCommsModuleConfigurationManager::MarkEnds(Direction& d) {
    for (tagModuleBlock* b : {&d.ModuleBlock(), &d.DriveBlock()}) {
        const int n = b->Words();
        b->words[0].type = kModWordBoundary;
        b->words[n + 1].type = kModWordBoundary;
        for (int k = n; k >= 1; --k)
            if (b->words[k].type == kModWordBoundary) b->words[k].type = kModWordEmpty;
    }
}

// Takes wanted module and drive words, where a negative value keeps the current count, and makes
// them fit the direction. Module words come out even: 19 becomes 20 when module.max allows it,
// otherwise 18.
void ZentarRkCommsModuleConfigurationManager::FitWordCounts(Direction& d, int m, int r) {
    int M = m < 0 ? d.module.value : m;
    int R = r < 0 ? d.drive.value : r;
    if (M % 2) M = M < d.module.max ? M + 1 : M - 1;
    int S = M + d.total.extra + R;
    // With a PPO block the module words pay for the excess. For 28 words with 20 module, 4 PPO and
    // 8 drive words the sum is 32, so the module drops to 16, the drive to its limit of 6, and the
    // total becomes 26.
    if (S > d.total.limit && d.total.extra != 0) {
        const int excess = S - d.total.limit;
        if (M <= excess) return;  // no module words would be left: refused as a whole
        M -= excess;
        R = std::min<int>(R, d.drive.limit);
        S = M + d.total.extra + R;
    }
    if (S > d.total.limit) {
        // Still past the direction's words (module words rounded up to even,
        // or a stored total of another size): the drive words give way.
        M = std::min(M, std::max(0, d.total.limit - d.total.extra));
        // Without PPO, 24 module and 8 drive words in 28 end as 24 and 4.
        R = std::max(0, std::min(d.total.limit - d.total.extra - M, R));
        S = M + d.total.extra + R;
    }
    M = std::clamp(M, 0, tagModuleBlock::kMaxWords);
    R = std::clamp(R, 0, tagModuleBlock::kMaxWords);
    // Each maximum is what the other block leaves free, so both must be worked out again whenever
    // either count changes.
    d.module.max = static_cast<uint16_t>(std::max(0, d.total.limit - d.total.extra - R));
    d.drive.max = static_cast<uint16_t>(std::max(0, std::min<int>(d.total.limit - d.total.extra - M, d.drive.limit)));
    // The total is stored before the blob and the mapping entries below, and only for a direction
    // whose blob was read.
    if (d.haveRegBlock && S != d.total.value) {
        d.total.value = static_cast<uint16_t>(S);
        WriteTotalBlockSize(d);
    }
    d.total.value = static_cast<uint16_t>(S);
    const bool moduleChanged = M != d.module.value;
    if (moduleChanged) d.ModuleBlock().wordCount = static_cast<uint16_t>(M);
    if (R != d.drive.value) d.DriveBlock().wordCount = static_cast<uint16_t>(R);
    MarkEnds(d);
    d.module.value = static_cast<uint16_t>(M);
    d.drive.value = static_cast<uint16_t>(R);
    // The blob holds module words only, so a change of drive words alone does not touch it. The
    // mapping entries depend on both blocks and are brought up to date in either case.
    if (moduleChanged) EncodeRegBlock(d);
    WriteMappingParameters(d);
}

void ZentarRkCommsModuleConfigurationManager::EncodeRegBlock(Direction& d) {
    if (!d.haveRegBlock) return;
    const unsigned depth = Depth();
    fieldbus::RegBlockRecord record;
    tagModuleBlock& block = d.ModuleBlock();
    record.words = block.wordCount;
    int cleared = 0;
    record.entries = fieldbus::ModuleBlockEntries(block, block.Words(), fieldbus::AddressResolver(m_pVariables, depth),
                                                  cleared);
    CByteArray blob;
    fieldbus::EncodeRegBlock(blob, record, depth);
    if (blob == d.regBlock) return;  // unchanged: nothing to write
    RegistryIdType at[5];
    BuildAddress(at, d.id, kRegBlock);
    // The copy is replaced only after a successful write, so a failed one still differs and is
    // tried again on the next call.
    if (fieldbus::WriteTableBytes(m_pRegistry, at, blob)) d.regBlock = blob;
}

// Fills the module block from the stored blob. An entry that has no variable, is refused or cannot
// be placed is noted in the load report and skipped, while the others are still placed. A blob
// that cannot be decoded leaves the reset block as it is.
void ZentarRkCommsModuleConfigurationManager::DecodeRegBlock(Direction& d) {
    if (!d.haveRegBlock) return;
    fieldbus::RegBlockRecord record;
    fieldbus::DecodeNotes notes;
    if (!fieldbus::DecodeRegBlock(d.regBlock, Depth(), record, notes)) return;
    const std::string where = d.id == 0 ? "Master send data" : "Master receive data";
    m_Report.Add(notes, where);
    tagModuleBlock& block = d.ModuleBlock();
    // The module words fit in what the direction exchanges, beside its PPO words.
    const int most = std::clamp<int>(d.total.limit - d.total.extra, 0, tagModuleBlock::kMaxWords);
    int words = record.words;
    if (words > most) {
        m_Report.dropped.push_back(where + ": " + std::to_string(words) + " module words stored, " +
                                   std::to_string(most) + " kept");
        words = most;
    }
    block.wordCount = static_cast<uint16_t>(words);
    // The new count needs its boundaries in place before entries are put into the block.
    MarkEnds(d);
    const auto handleOf = fieldbus::HandleResolver(m_pVariables);
    for (const fieldbus::ModuleEntry& e : record.entries) {
        const int handle = handleOf(e.address);
        std::string why;
        if (!handle)
            m_Report.dropped.push_back(where + ": no variable at " + fieldbus::AddressText(e.address));
        else if (why = fieldbus::ModuleEntryRefusal(m_pVariables, d.id == 0 ? 1 : 0, handle, e.size); !why.empty())
            m_Report.dropped.push_back(where + ": " + fieldbus::AddressText(e.address) + ": " + why);
        else if (!fieldbus::PlaceModuleEntry(block, words, handle, e.bitAddress, e.size, why))
            m_Report.dropped.push_back(where + ": " + why);
    }
    d.module.value = static_cast<uint16_t>(words);
}

void ZentarRkCommsModuleConfigurationManager::WriteMappingEntry(Direction& d, int index, int64_t value) {
    RegistryIdType at[5];
    BuildAddress(at, d.id, GetMappingParameterId(index));
    fieldbus::WriteIntIfChanged(m_pRegistry, at, value);
}

// Builds the ten entries in order: PPO, first and last module parameter, then drive words. Entries
// left over are written as 0, which ReadMappingParameters skips; drive words that find no entry
// left are not listed.
void ZentarRkCommsModuleConfigurationManager::WriteMappingParameters(Direction& d) {
    if (!d.haveRegBlock) return;
    std::array<int64_t, 10> entry{};
    int i = 0;
    // The subclass puts the PPO entry first; it writes it itself.
    WritePpoMapping(d, i);
    const int W = d.ModuleBlock().wordCount;
    // Two module words share one 32-bit parameter. With 20 words from 70.1 the entries are 7001
    // and 7010; with at most 2 words a single parameter covers them, so no end entry is written.
    if (W != 0 && i < 10) entry[static_cast<size_t>(i++)] = d.firstMenu * 100 + d.firstParam;
    if (W > 2 && i < 10) entry[static_cast<size_t>(i++)] = d.firstMenu * 100 + d.firstParam + (W + 1) / 2 - 1;
    const tagModuleBlock& drive = d.DriveBlock();
    // Empty words matter only in front of a mapped one. Those after the last mapped word get no
    // entry.
    int last = 0;
    for (int k = 1; k <= drive.Words(); ++k)
        if (drive.words[k].type == kModWord16 || drive.words[k].type == kModWord32First) last = k;
    size_t nextDefault = 0;
    for (int k = 1; k <= last && i < 10; ++k) {
        const ModuleWord& w = drive.words[k];
        if (w.type == kModWord16 || w.type == kModWord32First) {
            const unsigned row = static_cast<unsigned>(w.handle);
            entry[static_cast<size_t>(i++)] = m_Database.GetMenu(row) * 100 + m_Database.GetParm(row);
        } else if (w.type == kModWordEmpty && nextDefault < m_Defaults.size()) {
            // Each gap takes the next default pair so that later parameters keep their word
            // position. An empty word followed by 20.21 gives 1830 and 2021 with the earlier
            // defaults. The second half of a 32-bit parameter adds no entry.
            const auto& p = m_Defaults[nextDefault++];
            entry[static_cast<size_t>(i++)] = p.first * 100 + p.second;
        }
    }
    // With PPO this starts at 1; starting at 0 would overwrite the PPO entry with the unused 0 in
    // the array.
    int first = 0;
    SkipPpoMapping(d, first);  // the PPO entry, when there is one, is the subclass's
    for (int k = first; k < 10; ++k) WriteMappingEntry(d, k, entry[static_cast<size_t>(k)]);
}

// Reverses WriteMappingParameters. DecodeRegBlock must run first, because the module word count
// tells how many entries belong to the module range.
void ZentarRkCommsModuleConfigurationManager::ReadMappingParameters(Direction& d) {
    if (!d.haveRegBlock) return;
    auto read = [&](int index) {
        RegistryIdType at[5];
        BuildAddress(at, d.id, GetMappingParameterId(index));
        int64_t v = 0;
        return fieldbus::ReadRegistryInt(m_pRegistry, at, v) ? v : int64_t{0};
    };
    int i = 0;
    SkipPpoMapping(d, i);
    const int W = d.ModuleBlock().wordCount;
    if (W != 0 && i < 10) {
        const int64_t v = read(i++);
        // An entry of 7005 means menu 70, parameter 5. Anything outside menus 70 to 255 is ignored
        // and the reset start stays, which also keeps the menu within its 8-bit field.
        if (v / 100 >= 70 && v / 100 <= 0xFF) {
            d.firstMenu = static_cast<uint8_t>(v / 100);
            d.firstParam = static_cast<uint8_t>(v % 100);
        }
        // The end entry is stepped over unread, since it is worked out from the start and the word
        // count when written.
        if (W > 2) ++i;
    }
    tagModuleBlock& drive = d.DriveBlock();
    // This also wipes the boundary marks, which MarkEnds restores later in the load.
    for (int k = 1; k <= tagModuleBlock::kMaxWords; ++k) drive.words[k].Clear();
    const std::string where = d.id == 0 ? "Master send data" : "Master receive data";
    int c = 1, k = 1;
    for (; i < 10; ++i) {
        const int64_t v = read(i);
        // An unused entry takes no word, so the parameters after it move up.
        if (v <= 0) continue;
        const auto menu = static_cast<uint16_t>(v / 100), parameter = static_cast<uint16_t>(v % 100);
        const bool isDefault = std::find(m_Defaults.begin(), m_Defaults.end(), std::make_pair(menu, parameter)) !=
                               m_Defaults.end();
        const int row = isDefault ? -1 : m_Database.GetHandle(menu, parameter);
        if (!isDefault && row < 0) {
            m_Report.dropped.push_back(where + ": " + std::to_string(menu) + "." + std::to_string(parameter) +
                                       " is not a drive parameter");
            continue;
        }
        const bool wide = !isDefault && m_Database.GetBitSize(static_cast<unsigned>(row)) == 32;
        // A 32-bit parameter needs two words, so it is dropped when only one is left.
        if (k + (wide ? 1 : 0) > tagModuleBlock::kMaxWords) {
            m_Report.dropped.push_back(where + ": " + std::to_string(menu) + "." + std::to_string(parameter) +
                                       " has no drive word left");
            continue;
        }
        // A default pair stands for an empty word: the position advances and the word stays clear.
        if (isDefault) {
            ++k;
            ++c;
        } else if (wide) {
            for (int j = 0; j < 2; ++j) {
                ModuleWord& w = drive.words[k + j];
                w.type = j == 0 ? kModWord32First : kModWord32Second;
                w.handle = row;
                w.number = c;
                w.caption = DriveCaption(m_Database, row);
            }
            k += 2;
            c += 2;
        } else {
            // Parameters of menu 70 and above use up their word but are not shown in it.
            if (menu < 70) {
                ModuleWord& w = drive.words[k];
                w.type = kModWord16;
                w.handle = row;
                w.number = c;
                w.caption = DriveCaption(m_Database, row);
            }
            ++k;
            ++c;
        }
    }
    // A provisional size that keeps the words just read inside the block during fitting;
    // ReadFromRegistry then sets the real count.
    drive.wordCount = 8;
}

void ZentarRkCommsModuleConfigurationManager::WriteTotalBlockSize(Direction& d) {
    RegistryIdType at[5];
    BuildAddress(at, d.id, kTotalBlockSize);
    fieldbus::WriteIntIfChanged(m_pRegistry, at, d.total.value);
}

void ZentarRkCommsModuleConfigurationManager::ReadTotalBlockSize(Direction& d) {
    RegistryIdType at[5];
    BuildAddress(at, d.id, kTotalBlockSize);
    int64_t v = 0;
    if (!fieldbus::ReadRegistryInt(m_pRegistry, at, v)) return;
    // A failed read keeps the total from ResetDirection; a stored value beyond the direction's
    // size is cut to the limit.
    d.total.value = static_cast<uint16_t>(std::clamp<int64_t>(v, 0, d.total.limit));
}

// The RegBlock value serves as the test for an existing instance, so instances already there are
// left alone. It must run before the blobs are read. Without a slot object there is no address to
// create under.
void ZentarRkCommsModuleConfigurationManager::EnsureDataBlockInstances() {
    if (!m_pRegistry || !m_AddressPrefix[0]) return;
    for (int instance = 0; instance < 2; ++instance) {
        RegistryIdType at[5];
        BuildAddress(at, instance, kRegBlock);
        TqlVariant held;
        if (SUCCEEDED(m_pRegistry->GetAttribute(at, ATTR_cvxValue, held))) continue;
        RegistryIdType collection[5] = {m_AddressPrefix[0], m_AddressPrefix[1], 0, 0, 0};
        m_pRegistry->CreateSpecificInstance(collection, static_cast<RegistryIdType>(kDataBlockInstance | 0xFF),
                                            static_cast<short>(instance));
    }
}

void ZentarRkCommsModuleConfigurationManager::ReadFromRegistry() {
    // Clearing both flags makes the following SendToRegistry return FALSE without writing.
    if (!m_pRegistry) {
        m_Send.haveRegBlock = m_Receive.haveRegBlock = false;
        return;
    }
    EnsureDataBlockInstances();
    for (Direction* d : {&m_Send, &m_Receive}) {
        RegistryIdType at[5];
        BuildAddress(at, d->id, kRegBlock);
        d->haveRegBlock = fieldbus::ReadTableBytes(m_pRegistry, at, d->regBlock);
        ReadTotalBlockSize(*d);
    }
    // The blob has to be decoded before the mapping entries, and the PPO choice applied before
    // both, since it decides the room for module words and which entry comes first.
    for (Direction* d : {&m_Send, &m_Receive}) {
        DecodeRegBlock(*d);
        ReadMappingParameters(*d);
    }
    for (Direction* d : {&m_Send, &m_Receive}) {
        // The drive count is not stored; it is what the total leaves. A total of 28 with 20 module
        // words and no PPO gives 8. A negative rest becomes 0.
        const int drive = d->total.value - d->ModuleBlock().wordCount - d->total.extra;
        d->drive.value = static_cast<uint16_t>(std::max(0, drive));
    }
    FitWordCounts(m_Send, -1, -1);
    FitWordCounts(m_Receive, -1, -1);
    // FitWordCounts sets the drive block's size only when the count changes, so the provisional 8
    // must be replaced here and the boundaries moved to match.
    for (Direction* d : {&m_Send, &m_Receive}) {
        d->DriveBlock().wordCount = d->drive.value;
        MarkEnds(*d);
    }
    // FitWordCounts does not notice a total that was cut while reading: a stored 40 on a 32-word
    // direction is read as 32 and may fit unchanged. Writing again brings the registry into line.
    WriteTotalBlockSize(m_Send);
    WriteTotalBlockSize(m_Receive);
}

// Writes both directions or neither: without the variables interface or with either blob unread it
// returns FALSE.
BOOL ZentarRkCommsModuleConfigurationManager::SendToRegistry() {
    if (!m_pVariables || !m_Send.haveRegBlock || !m_Receive.haveRegBlock) return FALSE;
    SelectDatabase();
    EncodeRegBlock(m_Send);
    EncodeRegBlock(m_Receive);
    WriteMappingParameters(m_Send);
    WriteMappingParameters(m_Receive);
    WriteTotalBlockSize(m_Send);
    WriteTotalBlockSize(m_Receive);
    return TRUE;
}

std::string ZentarRkCommsModuleConfigurationManager::TotalText(const Direction& d) {
    return std::to_string(d.total.value) + "/" + std::to_string(d.total.max);
}

BOOL ZentarRkCommsModuleConfigurationManager::SetSendPpo4Word(int flag) {
    flag ? AddPpoBlock(m_Send) : RemovePpoBlock(m_Send);
    return TRUE;
}

BOOL ZentarRkCommsModuleConfigurationManager::SetReceivePpo4Word(int flag) {
    flag ? AddPpoBlock(m_Receive) : RemovePpoBlock(m_Receive);
    return TRUE;
}

// The sizes and indexes are set even when the block exists. FitWordCounts must wait until the
// block is inserted, because the new indexes are right only from then on.
void ZentarRkCommsModuleConfigurationManager::AddPpoBlock(Direction& d) {
    d.total.extra = 4;
    d.moduleBlockIndex = 1;
    d.driveBlockIndex = 2;
    d.drive.limit = 6;
    if (d.HasPpo()) return;
    tagModuleBlock ppo;
    ppo.SetWordCount(4);
    for (int k = 1; k <= 4; ++k) ppo.words[k].type = kModWordEmpty;
    ppo.caption = kPpoCaption;
    ppo.continueNumbering = 1;
    ppo.locked = 1;
    d.blocks.insert(d.blocks.begin(), std::move(ppo));
    FitWordCounts(d, -1, -1);
    SendToRegistry();
}

// The freed words are not handed back to the module: 16 module, 4 PPO and 6 drive words become 16
// and 6, a total of 22, and only the maxima grow.
void ZentarRkCommsModuleConfigurationManager::RemovePpoBlock(Direction& d) {
    d.drive.limit = 8;
    d.total.extra = 0;
    d.drive.min = 0;
    d.moduleBlockIndex = 0;
    d.driveBlockIndex = 1;
    if (!d.HasPpo()) return;
    d.blocks.erase(d.blocks.begin());
    FitWordCounts(d, -1, -1);
    SendToRegistry();
}

void ZentarRkCommsModuleConfigurationManager::ApplyStoredPpo() {
    int64_t flags[2] = {0, 0};
    for (int instance = 0; instance < 2; ++instance) {
        RegistryIdType at[5];
        BuildAddress(at, instance, kPpoFourWordEnable);
        fieldbus::ReadRegistryInt(m_pRegistry, at, flags[instance]);
    }
    SetSendPpo4Word(flags[0] != 0);
    SetReceivePpo4Word(flags[1] != 0);
}

// Must advance the index just as PpoSkip does, because writing and reading rely on both for the
// position of the first module entry.
int ZentarRkCommsModuleConfigurationManager::PpoWrite(Direction& d, int& index) {
    if (!d.HasPpo() || !d.haveRegBlock || index > 9) return 0;
    RegistryIdType at[5];
    BuildAddress(at, d.id, GetMappingParameterId(index));
    fieldbus::WriteIntIfChanged(m_pRegistry, at, kPpoMapping);
    ++index;
    return 1;
}

int ZentarRkCommsModuleConfigurationManager::PpoSkip(Direction& d, int& index) {
    if (!d.HasPpo()) return 0;
    ++index;
    return 1;
}

// ---- DeviceNet ----

XolDeviceNet::XolDeviceNet(RegistryIdType slotObject) : ZentarRkCommsModuleConfigurationManager(28, 8) {
    m_AddressPrefix[0] = slotObject;
}

void XolDeviceNet::AfterReset() {
    // This value lies beside the data blocks and not in a direction's instance, so BuildAddress
    // cannot be used.
    const RegistryIdType at[5] = {m_AddressPrefix[0], kCommModuleConfiguration, kEndianFormat, 0, 0};
    fieldbus::WriteIntIfChanged(m_pRegistry, at, 1);
    ApplyStoredPpo();
}

int XolDeviceNet::WritePpoMapping(Direction& d, int& index) { return PpoWrite(d, index); }
int XolDeviceNet::SkipPpoMapping(Direction& d, int& index) { return PpoSkip(d, index); }

void XolDeviceNet::WriteTotalBlockSize(Direction& d) {
    RegistryIdType at[5];
    BuildAddress(at, d.id, kTotalBlockSize);
    // 26 words are stored as 157 for send and 156 for receive.
    fieldbus::WriteIntIfChanged(m_pRegistry, at, 2 * d.total.value + (d.id == 0 ? 105 : 104));
}

void XolDeviceNet::ReadTotalBlockSize(Direction& d) {
    RegistryIdType at[5];
    BuildAddress(at, d.id, kTotalBlockSize);
    int64_t v = 0;
    if (!fieldbus::ReadRegistryInt(m_pRegistry, at, v)) return;
    // Values above 100 are taken as encoded: 157 gives 26 for send. Smaller ones are taken as
    // plain word counts. 101 for send would give -2 and becomes 0 below.
    if (v > 100) v = (v - (d.id == 0 ? 105 : 104)) / 2;
    if (v < 0) v = 0;
    if (v > d.total.limit) {
        d.total.value = d.total.limit;
        // An oversized total is corrected in the registry at once; for 28 words send stores 161.
        WriteTotalBlockSize(d);
        return;
    }
    d.total.value = static_cast<uint16_t>(v);
}

// ---- Profibus ----

XolProfibus::XolProfibus(RegistryIdType slotObject) : ZentarRkCommsModuleConfigurationManager(32, 8) {
    m_AddressPrefix[0] = slotObject;
}

void XolProfibus::AfterReset() { ApplyStoredPpo(); }

int XolProfibus::WritePpoMapping(Direction& d, int& index) { return PpoWrite(d, index); }
int XolProfibus::SkipPpoMapping(Direction& d, int& index) { return PpoSkip(d, index); }
