// The auto-tune dialogs: the user picks a tune mode and presses Proceed; the
// dialog writes the mode to the drive's auto-tune parameter and polls it
// every 250 ms: 1 to 3 while the run is in progress, 0 once it is over (the
// dialog then closes). Abort writes 0.
//
// Every write is checked. A Proceed the drive did not take starts no
// polling; an Abort it did not take keeps the running state, says that the
// drive enable must be used to stop, and polling goes on. While a run is
// under way the dialog does not close on Cancel, Escape or its close box:
// Abort and then Cancel, the run's end or a lost link end it. Once the
// dialog is cancelled or closed nothing more is written.
#pragma once
#include "corelib/RegistryEnums.h"
#include "platform/gui/QdCommonDlg.h"

#include <memory>
#include <string>

class IRegistry;
class QTimer;

class CDialogAutoTune : public QdCommonDlg {
public:
    static constexpr UINT IDD = 4201;
    ~CDialogAutoTune() override;
    void SetRegistry(IRegistry* registry) { m_pRegistry = registry; }

    void OnInitDialog() override;
    // Cancel, Escape and the close box: held back while a run is under way.
    void OnCancel() override;
    // The buttons and the poll (also called by tests).
    void OnProceed();
    void OnAbort();
    void OnTimer();
    bool IsPolling() const;
    int GetModeIndex() const { return m_nMode; }
    void SetModeIndex(int mode) { m_nMode = mode; }
    const std::string& Text(int i) const { return m_texts[i]; }

protected:
    explicit CDialogAutoTune(QWidget* parent);
    void DoDataExchange(CDataExchange* dx) override;
    virtual bool HandleProceed() = 0;  // false: the drive did not take it
    virtual bool HandleAbort() = 0;
    virtual void HandleEnableControls() = 0;
    virtual void HandleTimer() = 0;
    LRESULT FindHelp(WPARAM, LPARAM) override;

    bool WriteTune(const RegistryIdType* address, long value);
    // Reads from the device; false when it cannot be read.
    bool ReadTune(const RegistryIdType* address, long& value, int takeWhatWeCanGet = 1);
    // Steps 1 and 2 of the poll: false when the dialog ended.
    bool PollRun(const RegistryIdType* address);
    void SetRunning(bool running);
    void Close();  // ends the dialog: nothing more is written
    void Show(int id, bool show);
    void Enable(int id, bool enable);
    void Check(int id, bool check);
    void SetText(int i, UINT messageId);

    int m_nMode = 0;
    IRegistry* m_pRegistry = nullptr;
    std::unique_ptr<QTimer> m_timer;
    std::string m_texts[6];
    int m_nFamily = 0;
    bool m_closed = false;  // cancelled or closed: nothing more is written
    bool m_running = false;  // a run under way: Proceed and Cancel greyed
};

class CDialogAutoTuneKor : public CDialogAutoTune {
public:
    explicit CDialogAutoTuneKor(QWidget* parent);
    void OnInitDialog() override;

protected:
    bool HandleProceed() override;
    bool HandleAbort() override;
    void HandleEnableControls() override;
    void HandleTimer() override;

private:
    const RegistryIdType* TuneItem() const;
    const RegistryIdType* StatusItem() const;
};

class CDialogAutoTuneXol4 : public CDialogAutoTune {
public:
    explicit CDialogAutoTuneXol4(QWidget* parent);
    void OnInitDialog() override;

protected:
    bool HandleProceed() override;
    bool HandleAbort() override;
    void HandleEnableControls() override;
    void HandleTimer() override;
};
