// The batch-test log as the document's batch operations write it: the file
// "BatchTest.log" that the runner created at the start of the script, opened
// for appending only (never created or emptied here: a missing file means no
// script runs), each entry a line ended by CR LF. Closed when the object
// goes.
#pragma once
#include <string>

class BatchTestLog {
public:
    BatchTestLog() = default;
    ~BatchTestLog();
    BatchTestLog(const BatchTestLog&) = delete;
    BatchTestLog& operator=(const BatchTestLog&) = delete;

    // Opens the runner's log; false (and the user told "Unable to open
    // BatchTest.log") when there is none.
    bool Open();
    bool IsOpen() const { return m_fd >= 0; }
    // Appends text and CR LF; false when the line was not written whole.
    bool Line(const std::string& text);
    // Line(), and the same text in the trace window as a batch-test entry.
    bool Traced(const std::string& text);
    void Close();

    static constexpr const char* kCannotOpen = "Unable to open BatchTest.log";

private:
    int m_fd = -1;
};
