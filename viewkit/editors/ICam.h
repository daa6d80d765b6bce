// The cam table editor's own interface, in slot order. Every operation
// answers E_FAIL while the control is not attached.
#pragma once
#include "viewkit/ViewkitIds.h"
#include "viewkit/ViewkitTypes.h"

#include <string>
#include <vector>

class IRegistry;

inline constexpr GUID IID_ICam = {0x3C0EB1BE, 0x70C9, 0x4C84, {0x8B, 0x32, 0xAE, 0xB3, 0xC5, 0x41, 0x8A, 0x9D}};

class ICam : public IUnknown {
public:
    // Loads the table from the bytes of the cam's CamTableArray value. The
    // bytes are copied: the control keeps no pointer to them, and writes the
    // table back into the registry's own value, asked for afresh each time.
    virtual HRESULT SetCamTableArray(const std::vector<BYTE>* blob) = 0;                       // 3
    virtual HRESULT SetInitialFinalVelocity(double initial, double final) = 0;                 // 4
    virtual HRESULT LoadCsv(const std::string& path) = 0;                                      // 5
    virtual HRESULT SaveCsv(const std::string& path) = 0;                                      // 6
    virtual HRESULT SetDecimals(WORD master, WORD follower) = 0;                               // 7
    virtual HRESULT SetUnits(const std::string& master, const std::string& follower, const std::string& velocity,
                             const std::string& acceleration) = 0;                             // 8
    virtual HRESULT SetScales(double velocity, double acceleration) = 0;                       // 9
    virtual HRESULT SetGridHidden(BOOL hidden) = 0;                                            // 10
    virtual HRESULT ClearLoadFlag() = 0;                                                       // 11
    virtual HRESULT GetPointCount(int* count) = 0;                                             // 12
    virtual HRESULT SaveSettings() = 0;                                                        // 13
    virtual HRESULT UpdateAll() = 0;                                                           // 14
    virtual HRESULT SetRegistry(IRegistry* registry) = 0;                                      // 15
    virtual HRESULT SetCamNumber(WORD number) = 0;                                             // 16
    virtual HRESULT CheckForErrors() = 0;                                                      // 17
    virtual HRESULT IsInitialVelocitySetable() = 0;                                            // 18
    virtual HRESULT IsFinalVelocitySetable() = 0;                                              // 19

protected:
    ~ICam() = default;
};
