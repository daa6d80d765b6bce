// Frame hooks that record the help pages asked for and answer the script
// dialog with a preset path.
#pragma once
#include "appframe/FrameHooks.h"

#include <memory>
#include <string>
#include <vector>

namespace aft {

struct HelpCall {
    std::string path;
    UINT command;
    DWORD data;
};

struct HookLog {
    std::vector<HelpCall> help;
    std::string script;  // empty: the dialog is cancelled
    int scriptAsked = 0;
};

class RecordingHooks : public FrameHooks {
public:
    explicit RecordingHooks(std::shared_ptr<HookLog> log) : m_log(std::move(log)) {}
    bool AskBatchScript(QWidget*, const std::string&, std::string& path) override {
        ++m_log->scriptAsked;
        path = m_log->script;
        return !path.empty();
    }
    void HtmlHelp(QWidget*, const std::string& path, UINT command, DWORD data) override {
        m_log->help.push_back({path, command, data});
    }

private:
    std::shared_ptr<HookLog> m_log;
};

}  // namespace aft
