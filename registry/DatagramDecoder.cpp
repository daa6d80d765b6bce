/*
 * Turns the stream of registry replies from a drive into values, error codes and command
 * completions on registry nodes. GetDataPending runs a state machine whose position, address,
 * command and expected size live in members, so a datagram that arrives in pieces resumes where
 * the previous call ran out of bytes. A datagram is a run of address ids, a command word, then
 * data shaped by that command; finishing one completes the waiting command and the loop moves to
 * the next. Broken input either skips ahead to a likely new start or stops decoding with a stream
 * error. The status queries, Reset and GetDataPending lock m_mutex; the helpers they call must
 * not, because std::mutex is not recursive.
 */
#include "registry/DatagramDecoder.h"

#include "corelib/BlobStream.h"
#include "platform/profile.h"
#include "registry/CoRegistry.h"
#include "registry/db/DbSource.h"
#include "registry/IRegistryIO.h"
#include "registry/RegNode.h"
#include "trace/TraceFilter.h"
#include "trace/Utils.h"
#include "trace/tqlTraceDlg.h"

#include <cstdio>

namespace {

// Indexed by the numeric value of State, so it needs one letter per state in enum order, up to
// GET_BLOB_COUNT. Adding or moving a state needs the same change here, or traces show the wrong
// step.
const char kLetters[] = "lmefgbdkcaijhno";

// The top four bits tell the two kinds of word apart: 0x0003 is a command, while 0x5012 has a top
// digit of 5 and is an address id.
bool IsCommand(WORD word) { return (word >> 12) == 0; }

std::string Hex4(unsigned v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, " %04x", v & 0xFFFF);
    return buf;
}

// A negative size from the stream counts as empty, so the callers' "fewer than n bytes" tests
// simply wait.
int Available(TqlStream& stream) {
    const int n = stream.GetSize();
    return n < 0 ? 0 : n;
}

std::string NameOf(RegNode* node) {
    std::string name;
    if (node) node->GetFullName(name);
    return name;
}

}  // namespace

DatagramDecoder::State DatagramDecoder::GetState() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state;
}

std::string DatagramDecoder::StateLetter() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_state < DG_START || m_state > GET_BLOB_COUNT) return "0";
    return std::string(1, kLetters[m_state]);
}

std::string DatagramDecoder::LastError() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastError;
}

// Command, expected size and error text are left alone here because the DG_START step sets them
// afresh before the next datagram. The last error survives a reset.
void DatagramDecoder::Reset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state = DG_START;
    m_address.clear();
    m_node = nullptr;
    m_traceLine.clear();
}

std::string DatagramDecoder::TraceText() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_traceLine;
}

void DatagramDecoder::Trace(const std::string& text) {
    // A datagram that never ends (words skipped while recovering, a long
    // wait for a value) keeps its first steps and a mark of the rest.
    static constexpr char kMore[] = " ...";
    // sizeof counts the terminating zero, so one is taken off to get the four visible characters
    // of the mark.
    constexpr size_t kKept = kMaxTraceText - (sizeof kMore - 1);
    if (m_traceLine.size() > kKept) return;  // marked already
    if (m_traceLine.size() + text.size() <= kKept) {
        m_traceLine += text;
        return;
    }
    // If kMaxTraceText were 100, kKept would be 96: a line of 94 given 6 more characters takes 2
    // of them plus the mark and ends at exactly 100. That is above kKept, so the size test at the
    // top turns away all later text.
    m_traceLine.append(text, 0, kKept - m_traceLine.size());
    m_traceLine += kMore;
}

// The letter lookup has no range check, so callers must pass a real State. Code that assigns
// m_state directly leaves no letter in the trace.
void DatagramDecoder::Enter(State state) {
    m_state = state;
    Trace(std::string(" >") + kLetters[state]);
}

void DatagramDecoder::Record(WORD word) { Trace(Hex4(word)); }

// Walks from the data root along the stored ids and returns null as soon as one is missing. An
// empty address yields the root itself.
RegNode* DatagramDecoder::FindNode() {
    RegNode* node = m_registry.GetDataRoot();
    for (RegistryIdType id : m_address) {
        if (!node) return nullptr;
        node = static_cast<RegNode*>(node->FindChild(id));
    }
    return node;
}

void DatagramDecoder::DumpDatagram(const std::string& header) {
    tqlTraceDlg::PostMsg("%s", header.c_str());
    std::string names[4];
    DbSource* db = m_registry.GetReader();
    // The message has room for four names; shorter addresses, unknown ids and an absent reader
    // leave empty strings, and ids past the fourth are left out.
    for (size_t i = 0; i < 4 && i < m_address.size(); ++i) {
        const char* name = db ? db->RidToName(m_address[i]) : nullptr;
        names[i] = name ? name : "";
    }
    tqlTraceDlg::PostMsg("    ** DataGram DUMP ** ADDR = %s.%s.%s.%s ~ CMD=%2.2X ~ SIZE=%d", names[0].c_str(),
                         names[1].c_str(), names[2].c_str(), names[3].c_str(), static_cast<unsigned>(m_command),
                         m_expected);
    tqlTraceDlg::PostMsg("  \tGetDataPending() (Registry data stream processing):");
    for (size_t at = 0; at < m_traceLine.size(); at += 100)
        tqlTraceDlg::PostMsg("  \t   %s", m_traceLine.substr(at, 100).c_str());
}

// Maps the error code of an RID_Error reply to changes on the node and to the next state. Most
// codes end just this datagram through DG_COMPLETE, while running out of RAM or flash goes to the
// hard error path and stops the stream.
void DatagramDecoder::OnErrorCode(WORD code, TqlStream& stream) {
    const std::string name = NameOf(m_node);
    // The late error reply to a command given up touches nothing of the node.
    RegNode* const node = m_answers ? m_node : nullptr;
    auto fromDrive = [&](const char* what) {
        const std::string line = std::string("\n[CoRegistry::GetDataPending] - Error Message from Drive - ") + what;
        DumpDatagram(line);
        tqlTraceDlg::PostMsg("%s Addr =%s", line.c_str(), name.c_str());
    };
    switch (code) {
    case E_selObjectNotFound: {
        // Setting the low byte makes the test match ids 0x8400 to 0x84FF: 0x8412 becomes 0x84FF,
        // but 0x8512 becomes 0x85FF. For such a node a missing object is not reported or stored as
        // an error, though its command still fails and polling is still marked bad.
        const bool programInstance = node && (node->GetId() | 0xFF) == 0x84FF;
        if (!programInstance) fromDrive("E_selObjectNotFound");
        if (node) {
            node->CompleteCmd(RID_Error);
            node->MarkNodeBadForPolling(TRUE);
            if (!programInstance) node->SetErrorCode(code);
        }
        if (!programInstance) m_error = "Illegal command";
        // With polls outstanding but no bytes left to read, the pending marks are cleared from the
        // root down and the poll count is run down, so nothing goes on waiting for those replies.
        if (m_registry.GetPollCount() > 0 && Available(stream) == 0) {
            if (RegNode* root = m_registry.GetDataRoot()) root->ClearAllCmdPending(FALSE);
            while (m_registry.DecrementPollCount() > 0) {
            }
        }
        Enter(DG_COMPLETE);
        return;
    }
    case E_selIllegalCommand:
        fromDrive("E_selIllegalCommand");
        if (node) {
            node->MarkNodeBadForPolling(TRUE);
            node->SetErrorCode(code);
        }
        m_error = "Illegal command";
        Enter(DG_COMPLETE);
        return;
    case E_selWriteValueOutOfRange:
        fromDrive("E_selWriteValueOutOfRange");
        if (node) node->SetErrorCode(code);
        m_error = "Value out of range";
        m_deviceError = false;
        Enter(DG_COMPLETE);
        return;
    case E_selOutOfRAM:
    case E_selOutOfFLASH:
        fromDrive(code == E_selOutOfRAM ? "E_selOutOfRAM" : "E_selOutOfFLASH");
        if (node) {
            node->SetErrorCode(code);
            // The hard error path ends in DG_STOP and does not pass through DG_COMPLETE, where
            // commands are otherwise completed, so it has to be done here.
            node->CompleteCmd(RID_Error);  // the waiter fails now, not at the disconnect
        }
        m_error = code == E_selOutOfRAM ? "Out of Ram Memory" : "Out of Flash Memory";
        m_deviceError = false;
        Enter(INPUT_STREAM_HARD_ERROR);
        return;
    default: {
        m_deviceError = false;
        char line[160];
        std::snprintf(line, sizeof line, "\n[CoRegistry::GetDataPending] - Error Message from Module - Unhandled error - %d",
                      code);
        DumpDatagram(line);
        tqlTraceDlg::PostMsg("%s Addr =%s", line, name.c_str());
        tqlTraceDlg::PostMsg("[CoRegistry::GetDataPending] Internal Error: Error Message from Module.  Will try to "
                             "recover.\n\nError code = 0x%04X\nIRev = 0x%04X\nCommand = 0x%04X\nAddr = %s",
                             code, static_cast<unsigned>(m_registry.GetInterfaceRevision()),
                             static_cast<unsigned>(m_command), name.c_str());
        if (node) {
            node->MarkNodeBadForPolling(TRUE);
            node->SetErrorCode(code);
        }
        char text[64];
        std::snprintf(text, sizeof text, "Error Reported by Drive/Module 0x%x", code);
        m_error = text;
        Enter(DG_COMPLETE);
        return;
    }
    }
}

// Decodes as many datagrams as the stream holds. S_OK means it ran short of bytes or the registry
// is offline; E_FAIL means a hard error has stopped decoding. The decoder's mutex is taken before
// the registry lock, and other code needing both must keep that order to avoid a deadlock.
HRESULT DatagramDecoder::GetDataPending(TqlStream& stream) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto registryLock = m_registry.Lock();
    // The node may have gone since the last call: find it again.
    if (m_node) {
        // The pointer is rebuilt from m_address, which is why the address is kept until the
        // datagram is finished. Later states use m_node without a null check and depend on a lost
        // node being diverted to the soft error state here.
        m_node = FindNode();
        if (!m_node && m_state != DG_START) {
            m_error = "Node removed while its reply was arriving";
            m_state = INPUT_STREAM_SOFT_ERROR;
        }
    }
    // The state blocks stand roughly in the order a datagram passes through them, so one turn can
    // carry it from start to finish. A block that lacks bytes returns with m_state unchanged and
    // is entered again on the next call.
    for (;;) {
        // Going offline abandons the partial datagram: the state falls back to DG_START, and the
        // next call clears what had been gathered.
        auto online = [&]() {
            if (m_state == DG_START || m_state == INPUT_STREAM_HARD_ERROR) return true;
            m_registry.RefreshStreamStatistics();
            if (m_registry.IsOnline()) return true;
            m_state = DG_START;
            return false;
        };
        // Once stopped, each call fails while the registry stays online. Going offline, or a
        // Reset, is what lets decoding begin again.
        if (m_state == DG_STOP) {
            if (!online()) return S_OK;
            return E_FAIL;
        }
        if (m_state == DG_START) {
            m_address.clear();
            m_command = RID_NULL;
            m_node = nullptr;
            m_answers = false;
            m_error.clear();
            m_expected = 0;
            // Errors count as internal decoding faults unless OnErrorCode clears this; DG_SHUTDOWN
            // uses it to choose the wording shown.
            m_deviceError = true;
            m_traceLine.clear();
            Enter(DG_WAIT);
        }
        if (m_state == DG_WAIT) {
            if (!online()) return S_OK;
            if (Available(stream) < 2) return S_OK;
            Enter(DG_GET_ADDRESS);
        }
        if (m_state == DG_GET_ADDRESS) {
            if (!online()) return S_OK;
            for (;;) {
                // Tested before another word is looked at, so a stream without command words
                // cannot grow the address without bound.
                if (static_cast<int>(m_address.size()) >= kMaxAddressIds) {
                    m_error = "Ran beyond address depth looking for command.";
                    Enter(INPUT_STREAM_HARD_ERROR);
                    break;
                }
                unsigned short word = 0;
                if (Available(stream) < 2) return S_OK;
                // The word is only looked at first, so a command word stays in the stream for
                // DG_GET_COMMAND. Ids are consumed and stored one by one, which lets an address
                // split between calls continue.
                stream.Peak(word);
                if (!IsCommand(word)) {
                    stream.Get(word);
                    Record(word);
                    m_address.push_back(word);
                    continue;
                }
                if (m_address.empty()) {
                    m_error = "Datagram points to the root node(node address was not defined).";
                    Enter(INPUT_STREAM_HARD_ERROR);
                    break;
                }
                RegNode* node = m_registry.GetDataRoot();
                for (RegistryIdType id : m_address) {
                    RegNode* child = node ? static_cast<RegNode*>(node->FindChild(id)) : nullptr;
                    if (!child) {
                        char text[64];
                        std::snprintf(text, sizeof text, "Cannot find node in registry %4.4X", static_cast<unsigned>(id));
                        m_error = text;
                        node = nullptr;
                        break;
                    }
                    // A reply clears old errors on each node it passes through, not just the last.
                    // OnErrorCode runs later, so an error carried by this same datagram is still
                    // recorded.
                    child->SetErrorCode(0);
                    node = child;
                }
                if (!node) {
                    Enter(INPUT_STREAM_SOFT_ERROR);
                    break;
                }
                m_node = node;
                // Asked once per datagram and remembered, since the data may arrive over several
                // calls. When false, the reply is still read to its end to keep the stream in
                // step, but its value or error is not applied to the node.
                m_answers = m_registry.TakeReply(node);
                Enter(DG_GET_COMMAND);
                break;
            }
        }
        if (m_state == DG_GET_COMMAND) {
            if (!online()) return S_OK;
            unsigned short word = 0;
            if (Available(stream) < 2) return S_OK;
            stream.Peak(word);
            if (!IsCommand(word)) {
                char text[64];
                std::snprintf(text, sizeof text, "Looking for command, but got other [%4.4X]", word);
                m_error = text;
                // The unexpected word is traced but left unread, so recovery can still accept it
                // as the start of the next datagram.
                Record(word);
                Enter(INPUT_STREAM_SOFT_ERROR);
            } else {
                stream.Get(word);
                Record(word);
                m_command = word;
                Enter(DG_DATA);
            }
        }
        if (m_state == DG_DATA) {
            if (!online()) return S_OK;
            // The command decides how the data is framed: create, delete and write replies have
            // none, an error carries one code word, and a read depends on the node's type.
            switch (m_command) {
            case RID_Create:
            case RID_Delete:
            case RID_Write:
                Trace("(reset1[Cmd: Del,Wrt,Create] g->c) ");
                Enter(DG_COMPLETE);
                break;
            case RID_Read:
                if (m_node->IsAtomic()) {
                    m_expected = m_node->ReplyDataSize();
                    // A negative size means the length is not fixed by the type and must come from
                    // the count at the head of the value.
                    Enter(m_expected < 0 ? GET_BLOB_COUNT : GET_READ_DATA);
                } else {
                    m_expected = 2;
                    Trace("(get Len g->h) ");
                    Enter(GET_READ_LEN);
                }
                break;
            case RID_Error:
                m_expected = 2;
                Enter(GET_ERROR_DATA);
                break;
            default:
                m_error = "In data state with unknown command!";
                Enter(INPUT_STREAM_SOFT_ERROR);
                break;
            }
        }
        if (m_state == GET_READ_LEN) {
            if (!online()) return S_OK;
            unsigned short length = 0;
            if (Available(stream) < 2) return S_OK;
            stream.Get(length);
            Record(length);
            m_expected = length;
            Enter(GET_READ_DATA);
        }
        if (m_state == GET_BLOB_COUNT) {
            if (!online()) return S_OK;
            // An atomic byte array: its reply is framed by the count in front.
            const int width = m_node->GetDataType() == DTA_BLOB4 ? 4 : 2;
            if (Available(stream) < width) return S_OK;
            unsigned int count = 0;
            // The count is peeked rather than read because it is part of the value handed to
            // GetValue. A two-byte count of 10 therefore gives an expected size of 12.
            if (width == 4) stream.Peak(count);
            else {
                unsigned short w = 0;
                stream.Peak(w);
                count = w;
            }
            // The limit is 1,048,560 bytes, which only a four-byte count can exceed. It stops a
            // corrupt count from causing an endless wait for data, and keeps the sum below within
            // an int.
            if (count > 0xFFFFu * 16) {
                m_error = "Problem reading atomic data";
                Enter(INPUT_STREAM_SOFT_ERROR);
            } else {
                m_expected = width + static_cast<int>(count);
                Enter(GET_READ_DATA);
            }
        }
        if (m_state == GET_ERROR_DATA) {
            if (!online()) return S_OK;
            unsigned short code = 0;
            if (Available(stream) < 2) return S_OK;
            stream.Get(code);
            Record(code);
            OnErrorCode(code, stream);
        }
        if (m_state == GET_READ_DATA) {
            if (!online()) return S_OK;
            char size[32];
            std::snprintf(size, sizeof size, " (stream size:%d)", Available(stream));
            Trace(size);
            // Nothing is consumed until the whole value is there, so waiting leaves the stream as
            // it was.
            if (Available(stream) < m_expected) return S_OK;
            // The reply's bytes are taken whole, so that a value the node
            // cannot decode never shifts the next datagram.
            CByteArray bytes;
            if (m_expected > 0) stream.Get(bytes, m_expected);
            if (!m_answers) {
                // The value of a read given up is not taken.
                Enter(DG_COMPLETE);
                continue;
            }
            BlobStream reply(&bytes);
            int remaining = m_expected;
            const HRESULT hr = m_node->GetValue(reply, m_command, remaining);
            // Success alone is not enough: leftover bytes mean the node's idea of the value
            // differs from the size received.
            if (FAILED(hr) || remaining != 0) {
                m_error = m_node->IsAtomic() ? "Problem reading atomic data" : "Problem reading data";
                m_node->MarkNodeBadForPolling(TRUE);
                // The waiter must be failed now, because DG_RECOVER drops the node and DG_COMPLETE
                // then has nothing to complete.
                m_node->CompleteCmd(RID_Error);
                Enter(INPUT_STREAM_SOFT_ERROR);
            } else {
                if (m_registry.IsTracing()) {
                    // The decoded value's node and the command it answered.
                    TraceLog& log = m_registry.GetTraceLog();
                    std::string name;
                    m_node->GetFullName(name);
                    DbSource* db = m_registry.GetReader();
                    const char* commandName = db ? db->RidToName(static_cast<RegistryIdType>(m_command)) : nullptr;
                    log.Add("Decoded ");
                    log.Add(name, 1);
                    log.Add(commandName ? commandName : "");
                    log.EndLine();
                }
                Enter(DG_COMPLETE);
            }
        }
        if (m_state == INPUT_STREAM_SOFT_ERROR) {
            if (!online()) return S_OK;
            // m_error is wiped when the next datagram starts, so this copy is what LastError can
            // still report afterwards.
            m_lastError = m_error;
            DumpDatagram("\n[CoRegistry::GetDataPending] - INPUT_STREAM_SOFT_ERROR - " + m_error + "\n");
            Enter(DG_RECOVER);
        }
        if (m_state == INPUT_STREAM_HARD_ERROR) {
            m_lastError = m_error;
            DumpDatagram("\n[CoRegistry::GetDataPending] - INPUT_STREAM_HARD_ERROR - " + m_error + "\n");
            Enter(DG_SHUTDOWN);
        }
        if (m_state == DG_RECOVER) {
            if (!online()) return S_OK;
            for (;;) {
                unsigned short word = 0;
                if (Available(stream) < 2) return S_OK;
                stream.Peak(word);
                // A word with top digit 5 is taken as the first id of a new datagram and left
                // unread: 0x5012 ends the search, while 0x8401 or 0x0003 is skipped.
                if ((word >> 12) == 0x5) {
                    Enter(DG_COMPLETE);
                    break;
                }
                stream.Get(word);
                Record(word);
            }
            // Nothing of the broken datagram completes a command.
            m_node = nullptr;
        }
        if (m_state == DG_SHUTDOWN) {
            if (!online()) return S_OK;
            std::string ini;
            GetINIFileName(ini);
            // The real cause is shown when the TRACE_DLG setting is on or the device itself
            // reported the fault, as in "ERROR: Out of Ram Memory."; other cases get the general
            // text.
            const bool detailed = GetPrivateProfileInt("General", "TRACE_DLG", 0, ini.c_str()) != 0;
            const std::string message = detailed || !m_deviceError
                                            ? "ERROR: " + m_error + "."
                                            : std::string("Internal ERROR: Unable to decode received communications data.");
            m_registry.SetStreamError(message, 1);
            tqlTraceDlg::PostMsg("[CoRegistry::GetDataPending] %s", message.c_str());
            Enter(DG_STOP);
            continue;
        }
        if (m_state == DG_COMPLETE) {
            if (!online()) return S_OK;
            // A datagram that was recovered from has no node by now, and a reply to a command
            // given up has m_answers false; both end without waking a waiter.
            if (m_node && m_answers) {
                m_node->CompleteCmd(m_command);
                const std::string name = NameOf(m_node);
                tqlTraceDlg::PostMsgWithFilter(
                    TRACE_MODBUS, "[CoRegistry::GetDataPending] - m_peventCommandComplete->SetEvent(wait for response) Node = %s",
                    name.c_str());
                tqlTraceDlg::PostMsgWithFilter(TRACE_COMMS_LEVEL1,
                                               "[CoRegistry::GetDataPending] - Handled Response for Node = %s",
                                               name.c_str());
            }
            m_address.clear();
            m_command = RID_NULL;
            m_node = nullptr;
            // Set directly, since the DG_START step clears the trace anyway. The loop then goes
            // straight on to any datagram already in the stream.
            m_state = DG_START;
        }
    }
}
