// The modal "Please Wait..." dialog of a device reboot: it writes the warm
// start, then, driven by its timers, waits for the device to drop off and
// come back (the stream reconnected) and proves the reboot with a test
// read. Ends with IDOK on success, IDCANCEL on a refusal, a time-out or the
// Cancel button. Everything runs on the GUI thread in the dialog's loop.
#pragma once
#include "corelib/RegistryEnums.h"
#include "platform/wintypes.h"

#include <QObject>
#include <QPointer>
#include <chrono>
#include <memory>
#include <string>

class QDialog;
class QLabel;
class QTimer;
class QWidget;
class ZentarBaseDoc;

class Kor3RebootDlg {
public:
    enum State { kStarting = 0, kReconnecting = 1, kTestReading = 2, kTimedOut = 3, kSucceeded = 4 };
    enum : int { kCountdownTimer = 1000, kPingTimer = 1010, kDelayTimer = 1020 };
    static constexpr int kPingMs = 333;

    // seconds: time allowed to reconnect (three times that for the test
    // read); delayMs: the first wait before the stream is reconnected.
    Kor3RebootDlg(ZentarBaseDoc* doc, QWidget* parent, DWORD deviceId, int seconds, int delayMs);
    ~Kor3RebootDlg();
    Kor3RebootDlg(const Kor3RebootDlg&) = delete;
    Kor3RebootDlg& operator=(const Kor3RebootDlg&) = delete;

    int DoModal();
    State GetState() const { return m_state; }
    std::string GetDisplayText() const { return m_text; }
    QDialog* Window() const { return m_dlg; }

private:
    // FALSE when the dialog ended at once (drive enabled and aborted, warm
    // start refused).
    bool OnInitDialog();
    void OnCountdown();
    void OnDelay();
    void OnPing();
    void End(int result);
    void Start(QTimer* timer, int ms);
    void Fail(const char* what, int limit);
    int Elapsed() const;

    ZentarBaseDoc* m_doc;
    DWORD m_deviceId;
    int m_reconnectLimit;
    int m_rebootLimit;
    int m_connectedAt = 0;
    int m_delayMs;
    State m_state = kStarting;
    std::string m_format;
    std::string m_text;
    RegTypeEnum m_regType = REG_INVALID;
    std::chrono::steady_clock::time_point m_start;
    QPointer<QDialog> m_dlg;
    QLabel* m_label = nullptr;
    QTimer* m_countdown = nullptr;
    QTimer* m_delay = nullptr;
    QTimer* m_ping = nullptr;
    int m_result = IDCANCEL;
};
