// The base document of every device document: an optional channel to the
// serial communications server, an invisible proxy window through which the
// document gets the frame's 100 ms heartbeat and the channel's answers, and
// the virtual operations that the frame, the proxy, the document template
// and the batch-test runner call on every device document (in this order).
#pragma once
#include "platform/gui/CDocument.h"
#include "platform/wintypes.h"

#include <memory>
#include <string>
#include <vector>

class CommChannel;
class CView;
class DevInfo;
class MsgItem;
class QdDocProxy;
class StatusWnd;

using CDWordArray = std::vector<DWORD>;
using CStringArray = std::vector<std::string>;

class QdDoc : public CDocument {
    CALDX_DECLARE_DYNAMIC(QdDoc)
public:
    QdDoc();
    ~QdDoc() override;  // deletes the owned objects and destroys the proxy and the channel

    // Framework operations.
    BOOL OnNewDocument() override;                  // creates the proxy
    BOOL OnOpenDocument(const char* path) override; // creates the proxy
    BOOL OnSaveDocument(const char* path) override; // 0 or 1
    void OnCloseDocument() override;
    void Serialize(CArchive& ar) override;          // the base part holds nothing

    // 1-2: queue a request on the channel; when there is no connected channel
    // that takes it, the item comes straight back to OnResponse with status 1.
    virtual BOOL OnRequest(MsgItem* item, UINT address);
    virtual BOOL OnRequest(MsgItem* item);
    // 3: every answered item; the document owns it from here on.
    virtual LRESULT OnResponse(MsgItem* item) = 0;
    // 4: the channel lost its devices.
    virtual void OnServerDisconnect();
    virtual BOOL IsConnected();                                        // 5
    virtual BOOL IsLinked() const;                                     // 6
    virtual LRESULT OnSysTimer(WPARAM wParam, LPARAM lParam) = 0;      // 7: the 100 ms heartbeat
    virtual BOOL ConnectToDevice(const CDWordArray& addresses);        // 8
    virtual void DisconnectFromDevice(BOOL warn);                      // 9
    virtual BOOL IsCompatibleDevice() = 0;                             // 10
    virtual BOOL GetDeviceRevision(WORD* revision) = 0;                // 11
    virtual std::string GetAxisName() = 0;                             // 12
    virtual BOOL IsSupportedDev(const DevInfo& device) = 0;            // 13
    virtual BOOL Upload(StatusWnd& progress, const CDWordArray& addresses, BOOL flag) = 0;  // 14
    // The device path of the next Upload, handed over in memory by the
    // command that found the device (Upload All), so that no setting of the
    // user's carries it: ip empty for a serial device on comPort, else its
    // IPv4 address; deviceType the word the device reported.
    struct UploadPath {
        std::string ip;
        int deviceType = 0;
        int comPort = -1;
    };
    virtual void SetUploadPath(const UploadPath&) {}
    virtual void OnDownload() = 0;                                     // 15
    virtual void UpdateControls() = 0;                                 // 16
    virtual void GetHelpFileName(std::string& name) = 0;               // 17
    // The project file name the device keeps, made safe to show and to save
    // under (SafeFileName); FALSE when it keeps none.
    virtual BOOL GetProductRevInfoFileName(std::string& name);         // 18
    // The text the device keeps, as it keeps it: never a place to save to.
    virtual BOOL GetProductRevInfoFilePath(std::string& path);         // 19
    // A file name that a device or a file gave, fit to title a project and to
    // be saved under in the user's own folder: the text up to a NUL, its last
    // path component, without control characters and surrounding blanks,
    // invalid UTF-8 replaced; empty when nothing is left or it names a
    // folder ("." or "..").
    static std::string SafeFileName(const std::string& stored);
    virtual BOOL BatchTest(int execute, BOOL ignoreFaults, BOOL stopOnError, int pollWaitMs);  // 20
    virtual void SetBatchTestRunning(BOOL running);                    // 21
    virtual void LoadArrayBatchTestSets(CStringArray& sets);           // 22
    virtual void BatchTestDownLoad();                                  // 23
    virtual void BatchTestIsConnected();                               // 24
    virtual void GetBatchTestParameter(std::string line);              // 25
    virtual void BatchTestRecreate(std::string text);                  // 26
    virtual void OnConvert();                                          // 27
    // TRUE while a test run started by BatchTest goes on by itself; the
    // runner reads no further line until it has ended.
    virtual BOOL IsBatchTestBusy();

    BOOL IsNewDocument() const { return m_bNewDocument; }
    CommChannel* GetLink() const { return m_pLink.get(); }
    DWORD GetMaxAddress() const;                 // requires a channel
    std::string GetProtocolType() const;         // empty when not linked
    void QueryForAttachedDevs(CDWordArray& out) const;  // untouched when not linked
    BOOL GetDeviceInfo(UINT address, DevInfo& out) const;     // requires a channel
    BOOL GetDeviceOption1ID(UINT address, WORD& out) const;   // requires a channel
    BOOL IsUploading() const { return m_bUploading; }
    void SetUploading(BOOL uploading) { m_bUploading = uploading; }
    void SetQuiet(BOOL quiet) { m_bQuiet = quiet; }
    void SetLostFocus(BOOL lost) { m_bLostFocus = lost; }
    BOOL HasLostFocus() const { return m_bLostFocus; }
    CView* GetFirstView() const;
    BOOL IsBroadcasting(const CDWordArray& addresses) const;  // the list holds 0
    BOOL IsSingleAddress(const CDWordArray& addresses) const; // exactly one, not 0
    BOOL ConfigureDevice();
    BOOL ValidateDevice(const CDWordArray& addresses);
    BOOL GetOnlineDriveType(const CDWordArray& addresses, UINT& type, WORD& option2, WORD& option3);
    void DisconnectFromDevice2();  // silent: no view update, no warning
    void ProxyConnect(void* unused = nullptr);
    void ProxyDisconnect();
    QdDocProxy* GetProxy() const { return m_pProxy.get(); }

protected:
    // Both are windows that end by DestroyWindow, which deletes them.
    struct ProxyEnd {
        void operator()(QdDocProxy* proxy) const;
    };
    struct LinkEnd {
        void operator()(CommChannel* channel) const;
    };

    void CreateProxy();
    void DestroyProxy();
    BOOL _NotSent(MsgItem* item);

    std::unique_ptr<QdDocProxy, ProxyEnd> m_pProxy;
    // The channel to the comms server; null when not linked. Documents end
    // before the server does.
    std::unique_ptr<CommChannel, LinkEnd> m_pLink;
    std::vector<std::unique_ptr<CObject>> m_objects;  // owned; the base never adds to it
    BOOL m_bNewDocument = FALSE;
    BOOL m_bUploading = FALSE;
    BOOL m_bQuiet = FALSE;
    BOOL m_bLostFocus = FALSE;
};
