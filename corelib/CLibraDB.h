// The compiled-in, read-only catalogue of the host drive's menu parameters
// (menu.parameter, name, width in bits) for its two modes, servo and
// closed-loop vector, sorted by menu then parameter, with a binary-search
// lookup. The catalogues live as data in corelib/data.
#pragma once
#include "platform/wintypes.h"

#include <cstdint>

struct RkMenuItemStruct {
    uint16_t menu;
    uint16_t parameter;
    const char* name;
    uint16_t bitSize;  // 1 (bit), 8, 16 or 32
    // Further descriptive fields (not read by the lookups below).
    int32_t defaultValue;
    const char* units;
    uint16_t voltage;
    uint16_t optionId;
    uint16_t reserved1;
    uint16_t reserved2;
    uint16_t decimals;
    const char* maxSymbol;
    int32_t maximum;
    uint16_t writable;
    const char* registryName;
    const char* group;
    const char* view;
    const char* firmwareAccess;
    uint16_t colourKind;
    uint32_t region;
    uint16_t voltageTextKind;
};

// A menu-0 shortcut: the menu-0 parameter and the parameter it shows
// (menu 65525: set up by the drive's menu 11).
struct RkZeroMenuItem {
    uint16_t zeroParameter;
    uint16_t menu;
    uint16_t parameter;
};

class CLibraDB {
public:
    CLibraDB();  // servo
    explicit CLibraDB(BOOL servo);
    // A catalogue over other tables (they must outlive the object).
    CLibraDB(const RkMenuItemStruct* rows, unsigned rowCount, const RkZeroMenuItem* zeroRows, unsigned zeroCount,
             BOOL servo);
    CLibraDB(const CLibraDB&) = default;
    CLibraDB& operator=(const CLibraDB&) = default;

    void SetToServoDB(BOOL servo);
    void SetToClosedLoopVectorDB(BOOL vector) { SetToServoDB(!vector); }
    BOOL IsServo() const { return m_bServo; }

    unsigned GetTotalCount() const { return m_nCount; }
    unsigned GetZeroMenuCount() const { return m_nZeroCount; }
    const RkZeroMenuItem* GetZeroMenu() const { return m_pZero; }
    int GetMaxMenus() const;
    // Row of (menu, parameter), or -1.
    int GetHandle(unsigned short menu, unsigned short parameter) const;
    const char* GetName(unsigned row) const;  // null beyond the count
    int GetMenu(unsigned row) const;          // -1 beyond the count
    int GetParm(unsigned row) const;          // -1 beyond the count
    int GetBitSize(unsigned row) const;       // 0 beyond the count
    const RkMenuItemStruct& operator[](int row) const { return m_pRows[row]; }

private:
    unsigned m_nCount = 0;
    const RkMenuItemStruct* m_pRows = nullptr;
    unsigned m_nZeroCount = 0;
    const RkZeroMenuItem* m_pZero = nullptr;
    BOOL m_bServo = TRUE;
};
