// The trace line of a document's device operations (download, upload,
// reconnect), shown under the download/upload trace filter.
#pragma once

void TransferTrace(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
