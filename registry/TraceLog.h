// The registry's own trace log: a text file of the datagrams it sends and
// receives, the values it decodes and the programs it loads and downloads.
// A line is built field by field in memory and written when it ends.
//
// Threads. The registry thread and the GUI thread write together: every
// operation holds the log's mutex for its duration, so the fields of one
// operation never interleave; a line built from several operations on two
// threads can mix.
//
// Secrets. A value of a guarded parameter (GuardedValues) is never written:
// AddValueOf shows the mask for it, and whoever writes values of a node
// writes them through it.
#pragma once
#include <mutex>
#include <string>

#include "corelib/TqlVariant.h"
#include "platform/wintypes.h"
#include "registry/RegistryTypes.h"

class TraceLog {
public:
    TraceLog() = default;
    ~TraceLog();
    TraceLog(const TraceLog&) = delete;
    TraceLog& operator=(const TraceLog&) = delete;

    // The folder that logs named without a folder go to: the user's own
    // "caldris/logs" under $XDG_DATA_HOME (else ~/.local/share), made with
    // owner-only rights. Empty when it cannot be made or is not the user's
    // own (another owner, or writable by others and not ours to fix).
    static std::string UserLogFolder();

    // Opens path for writing, created or truncated, with owner-only rights;
    // a symbolic link at path is refused. Closes a log already open. FALSE
    // on failure.
    BOOL Open(const char* path);
    // Closes the file without writing what the line buffer holds.
    void Close();
    BOOL IsOpen() const;
    // Keeps the path text; a null path throws CInvalidArgException.
    void SetFilePath(const char* path);
    std::string GetFilePath() const;

    // Fields; a nonzero dot appends ". " after the field.
    void Add(const char* text, int dot = 0);
    void Add(const std::string& text, int dot = 0) { Add(text.c_str(), dot); }
    void AddBytes(const BYTE* data, int count, int dot = 0);  // "%.2x " each
    void Add(int32_t value, int dot = 0);                      // "%li"
    void Add(uint32_t value, int dot = 0);                     // "%lu"
    void Add(int16_t value, int dot = 0);                      // "%i"
    void Add(uint16_t value, int dot = 0);                     // "%u"
    void AddHex(int32_t value, int dot = 0);                   // four bytes, most significant first
    void AddHex(uint32_t value, int dot = 0);
    void AddHex(int16_t value, int dot = 0);  // two bytes, most significant first
    void AddHex(uint16_t value, int dot = 0);
    void AddHex(BYTE value, int dot = 0);  // three blanks, then the byte
    // Blanks so that the next field starts at the 1-based column; a column
    // of 0 or below counts from the next multiple of 4 beyond the length.
    void Tab(int column);
    // The value, its bytes in hex and its kind; nothing for other kinds.
    void AddValue(const TqlVariant& value, int dot = 0);
    // AddValue for the value of the node at address; the mask when that
    // node is guarded.
    void AddValueOf(const RegistryIdType* address, const TqlVariant& value, int dot = 0);
    // "\n", then writes the line.
    void EndLine();
    // Ends the line being built, if any (before the log closes).
    void EndOpenLine();
    // Writes the buffer and empties it; FALSE when the write failed (what
    // was not written is kept).
    BOOL Flush();
    // Ends the current line, then writes a line of 71 asterisks.
    void Separator();

    // The line being built.
    std::string GetLine() const;

private:
    using Guard = std::lock_guard<std::mutex>;
    void AppendLocked(const char* text, int dot);
    void AppendHexLocked(uint32_t value, int bytes);
    void TabLocked(int column);
    void AddValueLocked(const TqlVariant& value);
    BOOL FlushLocked();
    void CloseLocked();

    mutable std::mutex m_mutex;
    int m_fd = -1;
    std::string m_path;
    std::string m_line;
};
