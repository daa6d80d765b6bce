/*
 * Builds the host's block header and classifies a device's answer, testing its block number first
 * and its echo second.
 */
#include "drivelink/StreamBlock.h"

void StreamBlock::AppendHeader(std::vector<BYTE>& frame, BYTE sequence, BYTE acknowledged, size_t length) {
    frame.insert(frame.end(), {0, sequence, acknowledged, static_cast<BYTE>(length > kMaxData ? kMaxData : length)});
}

StreamBlock::Step StreamBlock::CheckAnswer(BYTE requestSequence, BYTE requestAcknowledged, BYTE answerSequence,
                                           BYTE answerEcho) {
    if (answerSequence != NextSequence(requestAcknowledged)) return kBadSequence;
    if (answerEcho == requestSequence) return kInStep;
    // Request 1 answered with echo 255 lands here, because NextSequence wraps 255 to 1.
    if (requestSequence == NextSequence(answerEcho)) return kMissedByOne;
    return kMissedByMore;
}
