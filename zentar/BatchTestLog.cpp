/*
 * Appends text lines to a log file through the raw descriptor m_fd, where -1 means closed. Line
 * and Traced write to the file only after a successful Open; Traced sends the text to the trace
 * window first, so it shows there even if the file write fails.
 */
#include "zentar/BatchTestLog.h"

#include "appframe/BatchTestRunner.h"
#include "platform/gui/msgbox.h"
#include "trace/TraceFilter.h"
#include "trace/tqlTraceDlg.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

BatchTestLog::~BatchTestLog() { Close(); }

bool BatchTestLog::Open() {
    Close();
    const std::string path = BatchTestRunner::LogPath();
    // No O_CREAT: the runner makes the file (private to the user) when the
    // script starts; the document only adds to it.
    if (!path.empty()) m_fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (m_fd < 0) {
        plat::MessageBox(kCannotOpen);
        return false;
    }
    return true;
}

bool BatchTestLog::Line(const std::string& text) {
    if (m_fd < 0) return false;
    const std::string line = text + "\r\n";
    size_t done = 0;
    // write may accept only part of the line, so the loop resumes at done; an interrupted call is
    // repeated.
    while (done < line.size()) {
        const ssize_t n = ::write(m_fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool BatchTestLog::Traced(const std::string& text) {
    tqlTraceDlg::PostMsgWithFilter(TRACE_BATCH_TEST, "    == BatchTest - %s", text.c_str());
    return Line(text);
}

void BatchTestLog::Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}
