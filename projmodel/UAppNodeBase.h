// A node of the user-application tree: one setup area, object or instance of
// a project. Its payload is the row of display columns the choice tree shows
// (column 0 the caption); it owns its page (view manager) and its subtree.
// A node holds no parameter values, only registry addresses: values live in
// the registry. The composite operations below walk the children from the
// head of the child chain; node classes override them for their own part.
#pragma once
#include "corelib/RegistryEnums.h"
#include "corelib/TqlNode.h"
#include "viewkit/ViewkitTypes.h"

#include <initializer_list>
#include <string>
#include <vector>

class BaseViewManager;
class CCmdUI;
class CSoftView;
class CUApp;
class IRegistry;
class PrintJob;

// One entry of a print table. An index of -1 ends the table; another
// negative index skips the entry. A null text prints the display text of
// the attribute at the address (the first four ids are used).
struct tagPrintColumn {
    short index;
    const char* text;
    RegistryIdType address[5];
    AttributeIdEnum attribute;
    int stayOnLine;  // 1: the line is kept; otherwise it ends after the text
};

class UAppNodeBase : public TqlNode<> {
public:
    // Display-column attributes the node classes set.
    static constexpr DWORD kAttrImage = 2;
    static constexpr DWORD kAttrSelectedImage = 3;
    static constexpr DWORD kAttrExpanded = 9;
    static constexpr DWORD kAttrRedraw = 12;
    static constexpr DWORD kAttrHelpId = 16;
    static constexpr DWORD kHelpIdBase = 0x20000;  // + the page's dialog id
    static constexpr UINT kBlankPage = 4012;

    // Node type ids; several node classes share one.
    enum enumTypeID {
        idNone = 0,
        idAcceleration = 1,
        idAnalog = 2,
        idAnalogIn = 3,
        idAssignments = 4,
        idFaults = 5,
        idHome = 6,
        idHomes = 7,
        idIndex = 8,
        idIndexes = 9,
        idInput = 10,
        idIoSetup = 11,
        idJog = 12,
        idJogs = 13,
        idMasterUnits = 14,
        idAllPrograms = 15,
        idOutput = 16,
        idPls = 17,
        idPosition = 18,
        idProgram = 19,
        idPrograms = 20,
        idQueue = 21,
        idRoot = 22,  // also the network node
        idSelector = 23,
        idSetup = 24,
        idKorMotor = 25,
        idCurrent = 26,
        idTuning = 27,
        idUserUnits = 28,
        idVariables = 29,
        idVelocity = 30,
        idAdvance = 31,
        idDn = 32,
        idCapture = 33,
        idMbSlaves = 34,
        idNvm = 35,
        idProfiles = 36,
        idPb = 38,
        idBit = 39,
        idHardware = 40,
        idSlot1 = 41,
        idSlot2 = 42,
        idSlot3 = 43,
        idDriveEncoder = 44,
        idDriveIoSetup = 45,
        idModuleIoSetup = 46,
        idRkInitialize = 47,
        idRkDriveMode = 48,
        idErrors = 49,
        idRkMenuParameters = 50,
        idEthernet = 51,
        idGear = 52,
        idGraph = 53,
        idCamming = 54,
        idStatus = 56,
        idShunt = 57,
        idXol4AbsolutePosition = 58,
        idRecovery = 59,
        idTimer = 60,
        idProgramServo = 61,
        idProgramServoCollection = 62,
        idCams = 63,
        idProgramCyclic = 64,
        idProgramCyclicCollection = 65,
        idTorqueMode = 66,
        idVirtualMaster = 67,
        idControlWords = 68,
        idStatusWords = 69,
        idDualLoop = 70,
        idXol4PID = 71,
    };

    UAppNodeBase();
    UAppNodeBase(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    // Deletes the page, then (tree node) detaches and deletes the subtree.
    ~UAppNodeBase() override;

    // A plain node with a blank page (4012), the caption and image given.
    static UAppNodeBase* CreateBlankNode(CUApp* uapp, CSoftView* view, HINSTANCE resources, const char* caption,
                                         int image);

    // Composite operations; the base passes each to the children in order.
    virtual int RenderNode();
    virtual int OnCommand(UINT id, LONG data);
    virtual int OnUpdateCommand(CCmdUI* ui, int flag);
    virtual void Print(PrintJob* job);
    // Print-table rows: the column of the attribute of the item at the
    // address the ids start; a parameter's line, its title at titleStop and
    // its value at valueStop.
    static tagPrintColumn PrintColumn(short index, std::initializer_list<RegistryIdType> ids, AttributeIdEnum attribute,
                                      int stayOnLine, const char* text = nullptr);
    static void AddParameter(std::vector<tagPrintColumn>& rows, std::initializer_list<RegistryIdType> ids,
                             short titleStop, short valueStop);
    // The validity walk. Flags: kValidSave (saving, leaving a page, adding
    // a program), kValidDownload (before a download) and kValidLeavingPage
    // (with kValidSave: the current page is being left; only what that page
    // shows is checked, so what lies below it never holds the user there).
    enum : int { kValidSave = 1, kValidDownload = 2, kValidLeavingPage = 4 };
    virtual void AmIValid(int& ok, int flags, std::string& messages, int continueOnFailure);
    virtual void LoadFromRegistry(int& ok, std::string& messages, int continueOnFailure);
    virtual void SendToRegistry(int& ok, std::string& messages, int continueOnFailure);
    virtual void CreateUappFromRegistry(int& ok, std::string& messages, int continueOnFailure);
    virtual void PrgGetRIDInfo(short* registryId, int type, std::vector<std::string>& texts, int& found);
    virtual int PostEditInstance(RegistryIdType* address);
    virtual UAppNodeBase* GetUAppNodeBaseFromInstance(RegistryIdType* address);
    virtual int F1Help();
    virtual void ChangeOnlineStatus(UINT online);
    virtual int _CleanUpNode();
    virtual int _Initialize();

    void SetUappPointer(CUApp* uapp);
    BaseViewManager* GetViewManager() const { return m_pView; }
    enumTypeID GetNodeID() const { return m_eTypeID; }
    int SetNodeInstance(unsigned short instance);
    unsigned short GetNodeInstance() const { return m_nInstance; }
    int CleanUp() { return _CleanUpNode(); }
    void SetModified() { m_bModified = 1; }
    // This node, its following siblings and everything below them.
    void ClearModified();
    int IsModified() const;
    // Depth first: this node, its subtree, then each following sibling.
    UAppNodeBase* FindNode(enumTypeID id);
    CUApp* GetUApp() const { return m_pUApp; }
    CSoftView* GetSoftView() const { return m_pSoftView; }
    HINSTANCE GetResourceInstance() const { return m_hResources; }

    IRegistry* _GetRegistryInterface() const;
    // The module interface revision; 0x7FFF without a registry.
    int GetRegistryRev() const;
    int DoesAddressExist(const RegistryIdType* address) const;
    // Whether the registry has a node at the address the ids start.
    bool AddressExists(std::initializer_list<RegistryIdType> ids) const;
    // A string of the resource module, at most 255 characters;
    // "Resource string (%d) not found!" when there is none.
    std::string LoadStringA(UINT id) const;
    // The display text of a registry attribute (empty when it cannot be read).
    std::string GetRegistryString(unsigned short id0, unsigned short id1, unsigned short id2, unsigned short id3,
                                  AttributeIdEnum attribute, unsigned short instance) const;
    void PrintGroup(PrintJob* job, const tagPrintColumn* entries, unsigned short instance);
    void PrintColumn(PrintJob* job, const tagPrintColumn& entry, unsigned short instance);
    // The x position of each print column, in hundredths of an inch.
    std::vector<int>& ColumnPositions() { return m_columnPositions; }

    // The caption (display column 0), empty without columns.
    std::string GetCaption() const;
    void SetCaption(const std::string& caption);
    // Sets an attribute of display column 0, adding the column when missing.
    void SetColumnAttribute(DWORD key, DWORD value);

protected:
    // The children, from the head of the child chain.
    template <typename F>
    void ForEachChild(F f) {
        for (TqlNode<>* n = GetChild() ? GetChild()->FindHead() : nullptr; n; n = n->GetNext())
            if (auto* child = dynamic_cast<UAppNodeBase*>(n)) {
                if (!f(*child)) break;
            }
    }
    void SetViewManager(BaseViewManager* page) { m_pView = page; }  // the node owns it
    void SetNodeID(enumTypeID id) { m_eTypeID = id; }

    int m_bInitialized = 0;
    unsigned short m_nInstance = 0;
    BaseViewManager* m_pView = nullptr;
    enumTypeID m_eTypeID = idNone;
    int m_bModified = 0;
    CUApp* m_pUApp = nullptr;
    CSoftView* m_pSoftView = nullptr;
    HINSTANCE m_hResources = nullptr;
    std::vector<int> m_columnPositions;
};
