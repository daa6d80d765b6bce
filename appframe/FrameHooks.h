// What the main frame asks of the desktop: the batch-test script the user
// picks, the display of help pages and the printer of a report. The frame takes one at construction;
// tests give their own.
#pragma once
#include "platform/wintypes.h"

#include <string>

class QPrinter;
class QWidget;

constexpr UINT HH_DISPLAY_TOPIC = 0x0000;
constexpr UINT HH_HELP_CONTEXT = 0x000F;

class FrameHooks {
public:
    virtual ~FrameHooks() = default;
    // The open-file dialog for a "*.tst" script; false when cancelled.
    virtual bool AskBatchScript(QWidget* parent, const std::string& title, std::string& path);
    // Shows a help file's start page (HH_DISPLAY_TOPIC) or the page of a
    // context id (HH_HELP_CONTEXT) in the desktop's browser. A "file>window"
    // path names the help window; only the file part is opened.
    // A help file that is not there is reported instead.
    virtual void HtmlHelp(QWidget* owner, const std::string& path, UINT command, DWORD data);
    // The print dialog over the session's printer; false when cancelled.
    virtual bool AskPrinter(QWidget* parent, QPrinter& printer);
};
