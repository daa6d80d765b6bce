// Commands of request items and the status codes shared by the server and
// its clients.
#pragma once
#include <cstdint>

enum COMMAND : int32_t {
    MSG_READ = 0,
    MSG_WRITE = 1,
    FSH_READ = 2,
    FSH_WRITE = 3,
    FSH_CLEAR_DIAG_COUNT = 4,
    FSH_QUERY_DIAG_COUNT = 5,
    STREAM = 6,
    STREAM_INIT = 7,
};

enum CommStatus : int32_t {
    ER_OK = 0,
    ER_NOT_CONNECTED = 1,
    ER_TIMEOUT = 2,
    ER_WRITE = 4,
    ER_READ = 5,
    ER_NON_TQL_DEVICE = 9,
    ER_BCAST_FAIL = 10,
    ER_BAD_PACKET = 11,
    ER_EXCEPTION = 12,
    ER_CRC = 13,
    ER_QUEUE_TIMEOUT = 14,
    ER_BAD_ADDRESS = 15,
    ER_BROADCAST = 16,
    ER_FSH_CHECKSUM = 17,
    ER_FSH_WRITE = 18,
    ER_FSH_READ = 19,
    ER_FSH_START = 20,
    ER_FSH_DEVICE = 21,
    ER_FSH_UNKNOWN = 22,
    ER_CLEAR_DIAG = 23,
    ER_QUERY_DIAG = 24,
    ER_CANCELLED = 25,
    ER_ADDR_CONFLICT = 26,
    ER_FSH_CONFLICT = 27,
    ER_FSH_FILE = 28,
    ER_FSH_BUSY = 29,
    ER_FSH_STATUS_ZERO = 30,
    ER_STREAM_SEVERE = 33,
};

// The engine's per-status statistics: 27 counters in the order of the codes
// above; codes without a counter of their own count under the last, "Unknown".
constexpr int kStatusCounters = 27;
int StatusCounterIndex(int32_t status);
const char* StatusCounterLabel(int index);
