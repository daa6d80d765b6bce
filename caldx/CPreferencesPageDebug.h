// Preferences, Debug (shown while the trace window is enabled): whether the
// trace window opens at start-up, what the trace records (one check box per
// filter bit; bits without a box keep their stored values), and a dump of
// the active document's registry into "CaldrProRegistryDump.log".
#pragma once
#include "caldx/CIniPreferencesPage.h"

class IRegistry;

class CPreferencesPageDebug : public CIniPreferencesPage {
public:
    struct FilterBit {
        uint32_t bit;
        int id;
    };
    static const FilterBit kFilterBits[18];
    static constexpr const char* kDumpFile = "CaldrProRegistryDump.log";

    CPreferencesPageDebug();

    // The dump button: writes the registry of the active document (none:
    // an empty file) into the dump file of the shared user folder.
    void OnDumpRegistry();
    // Where the dump goes.
    static std::string DumpPath();

protected:
    void OnInitDialog() override;
    void ExchangeMore(CDataExchange* dx) override;
    void OnSaved() override;
};
