// The option module's menu Modbus map node of the Network branch: the five
// drive-menu managers (menus 18, 19, 20 in its 16-bit and its 32-bit part,
// and 70) and their Modbus CSV file. Before interface revision 31 the module
// knows menu 70 only, and the other four managers are left unbound.
//
// Sending to the registry applies the drive's reservations of the fitted
// option modules; an assignment they take away is reported, never dropped
// in silence. The CSV import goes through each manager's allocator, so a
// row can neither share a register nor land in a reserved one.
#pragma once
#include "projmodel/UAppNodeBase.h"
#include "projmodel/fieldbus/Xol4MenuMgr.h"

#include <memory>
#include <string>

class IKor3Variables;
class ZentarVariables;

class UApp3Xol4MenuSetup : public UAppNodeBase {
public:
    static constexpr UINT kPage = 4269;       // interface revision 31 or more
    static constexpr UINT kPageOlder = 4187;  // revision 30 or less
    static constexpr int kImage = 24;
    static constexpr DWORD kHelpId = kHelpIdBase + 4187;
    static constexpr DWORD kPrintBit = 0x02;  // the Modbus maps' section
    static constexpr int kFirstMenusRev = 31;
    enum Menu { kMenu18, kMenu19, kMenu20Short, kMenu20Long, kMenu70, kMenuCount };

    UApp3Xol4MenuSetup(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UApp3Xol4MenuSetup() override;

    void Print(PrintJob* job) override;
    void LoadFromRegistry(int& ok, std::string& messages, int continueOnFailure) override;
    void CreateUappFromRegistry(int& ok, std::string& messages, int continueOnFailure) override;
    void SendToRegistry(int& ok, std::string& messages, int continueOnFailure) override;
    int _Initialize() override;

    // 1 when the file was written whole; 0 when it could not be opened or
    // written (the user is told).
    int SaveModbusCsv(const std::string& path);
    // 1 when the file was read; 0 when it could not be opened or lacks its
    // "[MODBUS]" line before the first row (nothing is imported then).
    int LoadModbusCsv(const std::string& path);

    Xol4MenuMgr& GetMenu(Menu menu);
    // Whether the module has the menu at its interface revision.
    bool HasMenu(Menu menu) const;
    // The manager of a menu parameter (menu x 100 + parameter), or null.
    Xol4MenuMgr* ManagerOfParameter(uint32_t parameter);
    // The container's variable dictionary (the node's own for a container without one).
    ZentarVariables* GetDictionary();

private:
    // Loads every menu from its registry table; what could not be read is told.
    void ReloadMenus();
    bool NewMenus() const;

    Xol4Menu18 m_Menu18;
    Xol4Menu19 m_Menu19;
    Xol4Menu20Short m_Menu20Short;
    Xol4Menu20Long m_Menu20Long;
    Xol4Menu70 m_Menu70;
    IKor3Variables* m_pVariables = nullptr;
    std::unique_ptr<ZentarVariables> m_pOwnDictionary;
};
