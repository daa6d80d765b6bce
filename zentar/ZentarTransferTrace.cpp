/*
 * Formats into a fixed buffer, cutting text past 599 characters, and posts it through "%s" so
 * percent signs stay literal.
 */
#include "zentar/ZentarTransferTrace.h"

#include "trace/TraceFilter.h"
#include "trace/tqlTraceDlg.h"

#include <cstdarg>
#include <cstdio>

void TransferTrace(const char* fmt, ...) {
    char buf[600];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "%s", buf);
}
