// The system-program encoder's list of instances still to encode: a
// top-level object is encoded without its instances, which are queued here
// and later each encoded into a system program of its own. Filled and
// emptied within one encoding run.
#pragma once
#include <deque>

class RegNode;
class TqlStream;

class EncodeCam {
public:
    virtual ~EncodeCam() = default;
    // As RegNode::EncodeObject, except that the instance children are queued
    // instead of encoded. Always 0.
    int EncodeTopLevel(RegNode* node, TqlStream& stream);
    // The oldest queued instance, removed from the list; null when none.
    RegNode* PopNextInstance();

private:
    std::deque<RegNode*> m_instances;
};
