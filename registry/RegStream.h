// The registry's datagram stream: a TqlStream whose primitives go to the
// document's device stream most recently handed over. It neither owns nor
// releases that stream and takes no lock; the device stream serialises its
// own buffers. Without a stream every read fails, the size is -1 and every
// write is dropped (and reported as not appended).
#pragma once
#include "corelib/TqlStream.h"
#include "registry/IStreamIO.h"

class RegStream : public TqlStream {
    CALDX_DECLARE_DYNAMIC(RegStream)
public:
    RegStream() = default;
    RegStream(const RegStream&) = delete;
    RegStream& operator=(const RegStream&) = delete;

    void SetStreamIO(IStreamIO* stream) { m_pStreamIO = stream; }
    IStreamIO* GetStreamIO() const { return m_pStreamIO; }

    int GetSize() override;
    BOOL PutUChar(const unsigned char* data, int n) override;
    BOOL PutBArray(const CByteArray& bytes) override;
    BOOL GetUChar(unsigned char* out, int n) override;
    BOOL GetBArray(CByteArray& out, int n) override;
    BOOL PeakUChar(unsigned char* out, int n) override;

    // Sends what has been written as one packet: TRUE when a stream is set
    // and it sent.
    BOOL Flush();

private:
    IStreamIO* m_pStreamIO = nullptr;
};
