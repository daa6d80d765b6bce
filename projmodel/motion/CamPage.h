// The page of one cam table. It embeds the cam-table editor, hands it the
// table's blob from the registry with the units, decimal places, scales and
// boundary velocities it needs, and surrounds it with the table's settings,
// the global cam settings, the plot options, CSV import and export, an
// upload of the table from the device's RAM and, online, the cam motion
// commands (initiate, stop, suspend, resume). A time-based index table
// (type 4) is shown as a chart of its profile with the index settings.
//
// What the page guards: a table type change that would discard the
// table's points asks first; an export onto an existing file asks before
// replacing it (the editor's question); an empty table gets the four-point
// default table when the page first shows it; device commands that fail
// are told, never thrown.
#pragma once
#include "projmodel/diag/CalcOnlineIndicators.h"
#include "projmodel/setup/SetupNode.h"

#include <functional>
#include <string>
#include <vector>

class ICam;
class IGraphCamTimedIndex;
class UApp3Camming;
class UApp3Cams;

class vmCamming : public SetupPage {
public:
    static constexpr UINT kTab = 44551, kEditor = 44558, kSplitter = 44810, kChart = 44811, kChartError = 44812,
                          kLed = 44698, kTableList = 44697, kCsvName = 44727, kForwardName = 44691,
                          kBackwardName = 44692, kCamDirection = 40524, kDecelEnable = 40613, kTimeBase = 44596,
                          kName = 44597, kBackward = 44599, kForward = 44600, kInitialVelocity = 44682,
                          kFinalVelocity = 44683, kIndexTime = 44686, kCamType = 44696;
    static constexpr UINT kImport = 44588, kExport = 44590, kCheck = 44726, kInitiate = 44816, kStop = 44817,
                          kSuspend = 44818, kResume = 44819, kUpload = 44837;
    static constexpr UINT kTableDialog = 4221, kGlobalsDialog = 4258, kOnlineDialog = 4253, kChartPane = 4276,
                          kIndexPane = 4252;

    // Asks for a CSV file: the path, or empty when the user cancelled.
    // `initial` is the file name the table keeps. Empty: the standard dialog.
    using FileChooser = std::function<std::string(bool save, const std::string& initial)>;
    static void SetFileChooser(FileChooser chooser);

    vmCamming(UINT dialogId, UApp3Camming* node, CSoftView* view, HINSTANCE resources);
    ~vmCamming() override;

    int _CleanUpNode() override;
    int DialogLoaded(UINT dialogId) override;
    int DisplayDialog(UINT instance) override;
    int SetSize(UINT dialogId, RECT& area) override;
    int ChangeOnlineStatus(UINT online) override;
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int NodeChanged(UINT controlId, DWORD item, UINT column, std::string& text) override;
    int _FirstChangeMapping(UINT controlId) override;
    int _UpdateControls() override;

    // The table's type: byte 1 of its blob, 0 without one.
    int TableType() const;
    // The default table of the decimal places: type word 0 and four points.
    static std::vector<uint8_t> DefaultTable(int masterDecimals, int followerDecimals);
    // The decimal places of a table's master (6 on a time base of seconds)
    // and follower positions, 0 to 6.
    static void DecimalsFor(IRegistry* reg, long timeBase, int& master, int& follower);
    // Gives a table whose blob is empty the default table; true when it did.
    static bool FillEmptyTable(IRegistry* reg, unsigned short instance);
    // The text of a jump target: "Stop", "Repeat", the target's name or "Undefined".
    std::string JumpText(long target);
    ICam* Editor() const { return m_cam; }
    bool IsIndicatorPolling() const { return m_polling; }
    unsigned short CamInstance() const { return m_camInstance; }

private:
    // A parameter of the page's table, or 0 for a control that serves none.
    static RegistryIdType ParameterOf(UINT controlId);
    bool Address(RegistryIdType parameter, RegistryIdType out[5]) const;
    long Number(RegistryIdType parameter, long fallback = 0) const;
    bool ReadBlob(std::vector<uint8_t>& blob) const;
    bool WriteBlob(const std::vector<uint8_t>& blob);
    void LoadTableIntoEditor();
    void GiveUnits();
    void Rebind();
    void Refresh();
    void UpdateControlStates();
    void ArrangeTableTab();
    void TablesChanged();
    void KeepFileName(const std::string& path);
    void ImportCsv();
    void ExportCsv();
    void Upload();
    void DeviceCommand(RegistryIdType object, RegistryIdType second, RegistryIdType third, const char* what);
    int ChangeType(TqlVariant& value);
    void RenameWirePoints(const std::string& name);
    void BindAgain(UINT controlId);
    UApp3Cams* Cams() const;

    UApp3Camming* m_camNode;
    unsigned short m_camInstance = 0;
    ICam* m_cam = nullptr;
    IGraphCamTimedIndex* m_chart = nullptr;
    int m_masterDecimals = 5, m_followerDecimals = 6;
    CalcOnlineCam m_indicator;
    bool m_polling = false;
    long m_lastEntry = -1;
    bool m_chartError = false;
    std::string m_chartErrorText;
    RECT m_tableArea{0, 0, 0, 0}, m_indexArea{0, 0, 0, 0};
};
