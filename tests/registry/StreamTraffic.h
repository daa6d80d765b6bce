// The registry-stream traffic the simulated device logged: each stream block
// is one round trip, with the request bytes it carried and the answer bytes
// it brought back, but for a block the client sent before the answer to the
// request before it came (ahead: it travels in that request's round trip);
// and the least round trips the same bytes need when every block is filled.
#pragma once
#include "tests/sim/SimDevice.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace traffic {

// Payload bytes of one block of the plain registry stream.
inline constexpr long kBlock = 240;

struct Block {
    long request = 0;     // datagram bytes sent in the block
    long answer = 0;      // datagram bytes the device answered with
    std::string payload;  // the request bytes, hex
    bool reset = false;   // the stream's restart, which carries no datagram
    bool ahead = false;   // sent before the answer to the request before it came
};

struct Traffic {
    long roundTrips = 0;    // round trips of the registry blocks exchanged
    long packets = 0;       // registry messages the device took
    long requestBytes = 0;  // datagram bytes sent
    long answerBytes = 0;   // datagram bytes answered
    long messages = 0;        // stream messages, each sent after the reply to the one before
    long leastByMessages = 0;  // LeastByMessages of the blocks
    // The same bytes as one message with every block filled: the last request
    // block brings the first answer block back.
    long Least() const {
        const long requests = (requestBytes + kBlock - 1) / kBlock;
        const long answers = (answerBytes + kBlock - 1) / kBlock;
        return (requests > 0 ? requests : 1) + (answers > 1 ? answers - 1 : 0);
    }
};

// The blocks of the device's log, in the order they came.
inline std::vector<Block> Blocks(SimDevice& sim) {
    const std::string log = sim.Command(R"({"cmd":"log"})");
    const std::string block = "\"block\": [", payload = "\"payload\": \"", answer = "\"answer\": ",
                      frame = "\"frame\": ", reset = "\"reset\": true", ahead = "\"ahead\": true";
    std::vector<Block> out;
    for (size_t p = log.find(block); p != std::string::npos; p = log.find(block, p + 1)) {
        Block b;
        // [id1, id2, size]
        size_t q = log.find(',', p);
        q = log.find(',', q + 1);
        b.request = std::atol(log.c_str() + q + 1);
        const size_t next = log.find(frame, p);
        const size_t hex = log.find(payload, p);
        if (hex != std::string::npos && hex < next) {
            const size_t from = hex + payload.size();
            b.payload = log.substr(from, log.find('"', from) - from);
        }
        const size_t r = log.find(reset, p);
        b.reset = r != std::string::npos && r < next;
        // The block's own frame starts its log entry.
        const size_t own = log.rfind(frame, p);
        const size_t a0 = own == std::string::npos ? std::string::npos : log.find(ahead, own);
        b.ahead = a0 != std::string::npos && a0 < p;
        const size_t a = log.find(answer, p);
        if (a != std::string::npos && a < next) b.answer = std::atol(log.c_str() + a + answer.size());
        out.push_back(std::move(b));
    }
    return out;
}

inline Traffic Sum(const std::vector<Block>& blocks) {
    Traffic t;
    for (const Block& b : blocks) {
        if (!b.ahead) ++t.roundTrips;
        t.requestBytes += b.request;
        t.answerBytes += b.answer;
    }
    return t;
}

// The least round trips of the same traffic when each of its messages still
// goes on its own (a message is sent once the reply to the one before it is
// in) but fills its blocks: a message ends with a block shorter than a full
// one, a block the device answered with data, or a restart; the header-only
// blocks that fetch the rest of a reply belong to the message before them. A
// restart sent ahead of a block costs its message no round trip.
inline long LeastByMessages(const std::vector<Block>& all, long* messages = nullptr) {
    std::vector<Block> blocks;
    for (size_t i = 0; i < all.size(); ++i)
        if (!(all[i].reset && i + 1 < all.size() && all[i + 1].ahead)) blocks.push_back(all[i]);
    long least = 0, count = 0, request = 0, answer = 0;
    bool open = false;
    auto close = [&] {
        if (!open) return;
        const long requests = (request + kBlock - 1) / kBlock;
        const long answers = (answer + kBlock - 1) / kBlock;
        least += (requests > 0 ? requests : 1) + (answers > 1 ? answers - 1 : 0);
        ++count;
        open = false;
        request = answer = 0;
    };
    bool requestEnded = true;  // the last request block ended its message
    for (const Block& b : blocks) {
        const bool continuation = !b.reset && b.request == 0;
        if (!continuation && requestEnded) close();
        open = true;
        request += b.request;
        answer += b.answer;
        if (!continuation) requestEnded = b.reset || b.request < kBlock || b.answer > 0;
    }
    close();
    if (messages) *messages = count;
    return least;
}

// Everything the device's log holds.
inline Traffic Read(SimDevice& sim) {
    const std::vector<Block> blocks = Blocks(sim);
    Traffic t = Sum(blocks);
    t.leastByMessages = LeastByMessages(blocks, &t.messages);
    t.packets = static_cast<long>(sim.Messages().size());
    return t;
}

}  // namespace traffic
