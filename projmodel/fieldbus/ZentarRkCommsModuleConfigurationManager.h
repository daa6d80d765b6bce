// The words that a DeviceNet or Profibus comms module in an option slot of
// the host drive exchanges with its network master: per direction (master
// send data, instance 0; master receive data, instance 1) an optional block
// of four PPO words, the module words (variables of the option module,
// stored in the direction's "RegBlock" blob and announced as a range of
// 32-bit parameters of menu 70 or 71) and the drive words (host-drive menu
// parameters, listed in "MappingParm1" to "MappingParm10"), with the word
// counts kept consistent with the direction's size.
//
// The option-slot pages own one manager per comms module and hand its two
// block arrays to their module trees; the comms-module online view labels
// its rows from the same blocks.
//
// The default drive parameters (the ten that an empty drive word stands
// for) depend on the registry's interface revision; every manager keeps its
// own, so two projects of different revisions never share them.
#pragma once
#include "corelib/CLibraDB.h"
#include "corelib/RegistryEnums.h"
#include "corelib/TqlVariant.h"
#include "projmodel/fieldbus/WordBlockMap.h"
#include "viewkit/editors/ModuleBlock.h"

#include <array>
#include <cstdint>
#include <string>

class IKor3Variables;
class IRegistry;

class ZentarRkCommsModuleConfigurationManager {
public:
    static constexpr RegistryIdType kDataBlock = 0x5198, kCommModuleConfiguration = 0x5199;
    static constexpr RegistryIdType kDataBlockInstance = 0x9700;
    static constexpr RegistryIdType kRegBlock = 0x2319, kTotalBlockSize = 0x231B, kPpoFourWordEnable = 0x230D,
                                    kMappingParm1 = 0x231E, kEndianFormat = 0x232F;
    static constexpr uint16_t kPpoMapping = 6151;
    static constexpr const char* kPpoCaption = "PPO 4 WORD";
    static constexpr const char* kModuleCaption = "Vireo Parameters";
    static constexpr const char* kDriveCaption = "Rk Parameters";

    struct WordCount {
        uint16_t min = 0, max = 0, limit = 0, value = 0, extra = 0;
    };
    struct Direction {
        int id = 0;  // 0 send, 1 receive: also the data block instance
        ModuleList blocks;
        bool haveRegBlock = false;
        CByteArray regBlock;  // as last read from or written to the registry
        WordCount total, drive, module;
        uint8_t firstParam = 1;
        uint8_t firstMenu = 70;
        uint16_t moduleBlockIndex = 0;
        uint16_t driveBlockIndex = 1;
        bool HasPpo() const { return blocks.size() == 3; }
        tagModuleBlock& ModuleBlock() { return blocks[moduleBlockIndex]; }
        tagModuleBlock& DriveBlock() { return blocks[driveBlockIndex]; }
    };

    ZentarRkCommsModuleConfigurationManager(uint16_t totalWords, uint16_t driveWords);
    virtual ~ZentarRkCommsModuleConfigurationManager();
    ZentarRkCommsModuleConfigurationManager(const ZentarRkCommsModuleConfigurationManager&) = delete;
    ZentarRkCommsModuleConfigurationManager& operator=(const ZentarRkCommsModuleConfigurationManager&) = delete;

    void SetRegistryPointer(IRegistry* registry);
    // Initialize, or (without a variables interface) the error text; ok is
    // 0 then.
    void TryInitialize(int& ok, std::string& error);
    // Starts from reset directions, applies the stored PPO choice, reads the
    // stored mapping and writes it back in normal form. Only values that
    // differ are written; what could not be kept is in GetLoadReport.
    BOOL Initialize();

    void SetSendModuleWords(int words) { FitWordCounts(m_Send, words, -1); }
    void SetReceiveModuleWords(int words) { FitWordCounts(m_Receive, words, -1); }
    void SetSendDriveWords(int words) { FitWordCounts(m_Send, -1, words); }
    void SetReceiveDriveWords(int words) { FitWordCounts(m_Receive, -1, words); }
    BOOL SetSendPpo4Word(int flag);
    BOOL SetReceivePpo4Word(int flag);
    BOOL SendToRegistry();

    Direction& Send() { return m_Send; }
    Direction& Receive() { return m_Receive; }
    // "%d/%d" of total.value and total.max.
    static std::string TotalText(const Direction& d);
    const fieldbus::LoadReport& GetLoadReport() const { return m_Report; }
    // The ten (menu, parameter) pairs an empty drive word stands for.
    const std::array<std::pair<uint16_t, uint16_t>, 10>& DefaultParameters() const { return m_Defaults; }
    const CLibraDB& Database() const { return m_Database; }
    IRegistry* GetRegistry() const { return m_pRegistry; }

    // Internal steps, public for the option-slot pages and the tests.
    void Reset();
    void ResetDirection(Direction& d);
    void MarkEnds(Direction& d);
    void FitWordCounts(Direction& d, int moduleWords, int driveWords);
    void EncodeRegBlock(Direction& d);
    void DecodeRegBlock(Direction& d);
    void WriteMappingParameters(Direction& d);
    void ReadMappingParameters(Direction& d);
    void ReadFromRegistry();
    // A module just fitted in a slot has no data block instances yet: the
    // two directions' instances (0 send, 1 receive) are made, or the
    // module's words could not be kept.
    void EnsureDataBlockInstances();
    void BuildDefaultParameters();
    static RegistryIdType GetMappingParameterId(int index) {
        return index >= 0 && index <= 9 ? static_cast<RegistryIdType>(kMappingParm1 + index) : 0;
    }
    void BuildAddress(RegistryIdType (&address)[5], int instance, RegistryIdType parameter) const;

protected:
    virtual void AfterReset() {}
    virtual int WritePpoMapping(Direction&, int&) { return 0; }
    virtual int SkipPpoMapping(Direction&, int&) { return 0; }
    virtual void WriteTotalBlockSize(Direction& d);
    virtual void ReadTotalBlockSize(Direction& d);
    // With the PPO block: the PPO entry 6151 at the index (written), or the
    // index stepped over it (read); both subclasses use these.
    int PpoWrite(Direction& d, int& index);
    int PpoSkip(Direction& d, int& index);
    void AddPpoBlock(Direction& d);
    void RemovePpoBlock(Direction& d);
    // Reads PpoFourWordEnable of both instances and applies them.
    void ApplyStoredPpo();
    void SelectDatabase();

    RegistryIdType m_AddressPrefix[2] = {0, kDataBlock};  // slot object, DataBlock
    IRegistry* m_pRegistry = nullptr;

private:
    unsigned Depth() const;
    void WriteMappingEntry(Direction& d, int index, int64_t value);

    Direction m_Send, m_Receive;
    IKor3Variables* m_pVariables = nullptr;
    CLibraDB m_Database;
    const uint16_t m_TotalWords;
    const uint16_t m_DefaultDriveWords;
    std::array<std::pair<uint16_t, uint16_t>, 10> m_Defaults{};
    fieldbus::LoadReport m_Report;
};

// A DeviceNet comms module: 28 words per direction; the total is stored
// encoded (2 x words + 105 send, + 104 receive) and the module is told to
// use its endian format 1.
class XolDeviceNet : public ZentarRkCommsModuleConfigurationManager {
public:
    explicit XolDeviceNet(RegistryIdType slotObject);

protected:
    void AfterReset() override;
    int WritePpoMapping(Direction& d, int& index) override;
    int SkipPpoMapping(Direction& d, int& index) override;
    void WriteTotalBlockSize(Direction& d) override;
    void ReadTotalBlockSize(Direction& d) override;
};

// A Profibus comms module: 32 words per direction.
class XolProfibus : public ZentarRkCommsModuleConfigurationManager {
public:
    explicit XolProfibus(RegistryIdType slotObject);

protected:
    void AfterReset() override;
    int WritePpoMapping(Direction& d, int& index) override;
    int SkipPpoMapping(Direction& d, int& index) override;
};
