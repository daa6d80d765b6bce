#include "registry/RegStream.h"

CALDX_IMPLEMENT_DYNAMIC(RegStream, TqlStream)

int RegStream::GetSize() {
    if (!m_pStreamIO) return -1;
    int size = 0;
    if (m_pStreamIO->GetInSize(&size) != S_OK) return -1;
    return size;
}

BOOL RegStream::PutUChar(const unsigned char* data, int n) {
    if (!m_pStreamIO || n < 0) return FALSE;
    return m_pStreamIO->Write(data, n) == S_OK ? TRUE : FALSE;
}

BOOL RegStream::PutBArray(const CByteArray& bytes) {
    if (!m_pStreamIO) return FALSE;
    return m_pStreamIO->WriteArray(&bytes) == S_OK ? TRUE : FALSE;
}

BOOL RegStream::GetUChar(unsigned char* out, int n) {
    if (!m_pStreamIO || n < 0) return FALSE;
    return m_pStreamIO->Read(out, n) == S_OK ? TRUE : FALSE;
}

BOOL RegStream::GetBArray(CByteArray& out, int n) {
    if (!m_pStreamIO || n < -1) return FALSE;
    // The device stream hands over what it has; a short read would leave the
    // caller with part of a field, so fewer than n waiting takes nothing.
    if (n >= 0 && GetSize() < n) return FALSE;
    CByteArray taken;
    if (m_pStreamIO->ReadArray(&taken, n) != S_OK) return FALSE;
    out = std::move(taken);
    return TRUE;
}

BOOL RegStream::PeakUChar(unsigned char* out, int n) {
    if (!m_pStreamIO || n < 0 || GetSize() < n) return FALSE;
    return m_pStreamIO->Peek(out, n) == S_OK ? TRUE : FALSE;
}

BOOL RegStream::Flush() {
    return m_pStreamIO && m_pStreamIO->Flush() == S_OK ? TRUE : FALSE;
}
