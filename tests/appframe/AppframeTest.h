// Shared pieces of the application-frame tests: the QApplication, a private
// HOME with the program's shared folder, event-loop waits, and a device
// document and view that record what the frame asks of them.
#pragma once
#include "appframe/QdDoc.h"
#include "appframe/QdMessages.h"
#include "drivelink/DevInfo.h"
#include "platform/gui/CView.h"
#include <QDialog>  // completes the progress window's dialog pointer

#include "platform/gui/StatusWnd.h"
#include "platform/gui/msgloop.h"

#include "platform/qt_app.h"
#include "trace/Utils.h"

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace aft {

// The test program's QApplication, with window messages delivered by its event loop.
inline QApplication& App() {
    static QApplication* app = [] {
        QApplication* a = TestApp();
        plat::InstallQtMessageDelivery();
        return a;
    }();
    return *app;
}

// The program's shared folder under a private HOME. The folder is found once
// per process, so every TempHome of a test program shares one HOME; each
// starts and ends with the shared folder empty.
class TempHome {
public:
    TempHome() { Clean(); }
    ~TempHome() { Clean(); }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;
    static const std::string& Root() {
        static const std::string root = [] {
            char tmpl[] = "/tmp/caldx_appframe_XXXXXX";
            std::string r = mkdtemp(tmpl);
            setenv("HOME", r.c_str(), 1);
            unsetenv("XDG_DOCUMENTS_DIR");
            unsetenv("XDG_DATA_HOME");
            std::filesystem::create_directories(r + "/Documents/Coldmere/Caldris Pro");
            static struct Remover {
                std::string path;
                ~Remover() {
                    std::error_code ec;
                    std::filesystem::remove_all(path, ec);
                }
            } remover{r};
            return r;
        }();
        return root;
    }
    std::string Shared() const { return Root() + "/Documents/Coldmere/Caldris Pro"; }
    std::string Ini() const { return Shared() + "/tql_kor3.ini"; }
    std::string File(const std::string& name) const { return Shared() + "/" + name; }
    void WriteIni(const std::string& text) const { std::ofstream(Ini(), std::ios::binary) << text; }

private:
    void Clean() const {
        std::error_code ec;
        std::filesystem::remove_all(Shared(), ec);
        std::filesystem::create_directories(Shared(), ec);
        std::filesystem::remove_all(Root() + "/.local/share/caldris", ec);  // the user's logs
    }
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// What the test documents were asked; one record for the whole program.
struct DocLog {
    std::vector<std::string> calls;
    bool uploadSucceeds = true;
    std::string revInfoName;
    int supportedGroup = 1;
    int busyTicks = 0;  // how many times the document's test run still says it is busy
    static DocLog& Get() {
        static DocLog log;
        return log;
    }
};

class TestDoc : public QdDoc {
    CALDX_DECLARE_DYNCREATE(TestDoc)
public:
    LRESULT OnResponse(MsgItem*) override { return 0; }
    LRESULT OnSysTimer(WPARAM, LPARAM) override {
        ++m_ticks;
        return 1;
    }
    BOOL IsCompatibleDevice() override { return TRUE; }
    BOOL GetDeviceRevision(WORD*) override { return FALSE; }
    std::string GetAxisName() override { return "Axis 1"; }
    BOOL IsSupportedDev(const DevInfo& d) override { return d.GetProductGroup() == DocLog::Get().supportedGroup; }
    BOOL Upload(StatusWnd&, const CDWordArray& addresses, BOOL flag) override {
        DocLog::Get().calls.push_back("Upload " + std::to_string(addresses.size() == 1 ? addresses[0] : 0) + " " +
                                      std::to_string(flag));
        return DocLog::Get().uploadSucceeds;
    }
    void OnDownload() override {}
    void UpdateControls() override {}
    void GetHelpFileName(std::string& name) override { name = "Kor3.chm"; }
    BOOL GetProductRevInfoFileName(std::string& name) override {
        name = DocLog::Get().revInfoName;
        return name.empty() ? FALSE : TRUE;
    }
    BOOL BatchTest(int execute, BOOL ignore, BOOL stop, int poll) override {
        Log("BatchTest " + std::to_string(execute) + " " + std::to_string(ignore) + " " + std::to_string(stop) + " " +
            std::to_string(poll));
        return TRUE;
    }
    void SetBatchTestRunning(BOOL running) override { Log("SetBatchTestRunning " + std::to_string(running)); }
    void LoadArrayBatchTestSets(CStringArray& sets) override {
        std::string s = "Sets";
        for (const auto& x : sets) s += " [" + x + "]";
        Log(s);
    }
    void BatchTestDownLoad() override { Log("Download"); }
    void BatchTestIsConnected() override { Log("IsConnected"); }
    void GetBatchTestParameter(std::string line) override { Log("Get " + line); }
    void BatchTestRecreate(std::string text) override { Log("Recreate " + text); }
    BOOL IsBatchTestBusy() override {
        if (DocLog::Get().busyTicks <= 0) return FALSE;
        --DocLog::Get().busyTicks;
        Log("Busy");
        return TRUE;
    }
    void OnConvert() override { Log("Convert"); }
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) ar << static_cast<DWORD>(0x4B4F5233);
        else {
            DWORD magic = 0;
            ar >> magic;
            if (magic != 0x4B4F5233) throw CArchiveException(CArchiveException::badClass);
        }
    }

    int m_ticks = 0;

private:
    void Log(const std::string& s) { DocLog::Get().calls.push_back(s); }
};

class TestView : public CView {
    CALDX_DECLARE_DYNCREATE(TestView)
public:
    // Records every message; a help request makes the document's help file the application's.
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        m_messages.push_back({msg, wParam, lParam});
        if (msg == QdMsg::FIND_HELP()) {
            if (auto* doc = dynamic_cast<QdDoc*>(GetDocument())) {
                std::string name;
                doc->GetHelpFileName(name);
                SetHelpFileToString(name);
            }
        }
        return 1;
    }
    struct Msg {
        UINT msg;
        WPARAM w;
        LPARAM l;
    };
    std::vector<Msg> m_messages;
};

}  // namespace aft
