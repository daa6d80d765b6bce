// The drag formats shared by every drag source and drop target of the
// program, by drag object type: 1 text, 2 a variable handle, 3 a drive-menu
// parameter, 4 a tree node; each non-text format carries 4 bytes.
//
// Node values mean something only inside the process that made them, so a
// node drag also carries this process's mark; a drop target accepts a node
// only when the mark is its own (SvcIsOwnDrag). Handles, menu rows and module
// tree items mean something only in one document: a source that knows its
// document (its registry) also marks the drag with the document's token, and
// a target that applies the value to its own document takes it only from the
// same document (SvcIsDragOfDocument). The token is drawn for the document;
// no address travels in drag data.
#pragma once
#include "platform/wintypes.h"

#include <cstdint>
#include <optional>
#include <string>

class QMimeData;

inline constexpr const char* kSvcFormatText = "text/plain";
inline constexpr const char* kSvcFormatHandle = "tqlDragHandle";
inline constexpr const char* kSvcFormatMenuParam = "tqlDragMenuParam";
inline constexpr const char* kSvcFormatNode = "tqlDragNode";
inline constexpr const char* kSvcFormatPbDrag = "tqlPbDrag";  // a module tree's own node
inline constexpr const char* kSvcFormatOrigin = "application/x-caldris-drag-origin";
inline constexpr const char* kSvcFormatDocument = "application/x-caldris-drag-document";

// The format of a drag object type; empty for any other type.
std::string SvcDragFormat(int type);
// Stores a 32-bit value under a format (4 bytes, little-endian).
void SvcSetDragValue(QMimeData& data, const std::string& format, uint32_t value);
// The 32-bit value under a format; nothing when absent or not 4 bytes.
std::optional<uint32_t> SvcDragValue(const QMimeData& data, const std::string& format);
// Marks data as made by this process.
void SvcMarkOwnDrag(QMimeData& data);
bool SvcIsOwnDrag(const QMimeData& data);

// The token of a document's drags (any pointer that stands for the document,
// its registry); drawn the first time it is asked for. 0 for no document.
uint64_t SvcDragDocumentToken(const void* document);
// Marks data as made by this process for a document (none: only the process).
void SvcMarkDragDocument(QMimeData& data, const void* document);
// Made by this process for this document; never for a null document.
bool SvcIsDragOfDocument(const QMimeData& data, const void* document);
