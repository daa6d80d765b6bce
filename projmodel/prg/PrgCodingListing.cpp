// The listings of a compiled program: the assembly listing, the hex listing
// headed by the download record, and the line map of a motion program.
#include <cmath>
#include <cstdarg>

#include "projmodel/prg/IPrgProgramNode.h"
#include "projmodel/prg/PrgCoding.h"
#include "projmodel/prg/PrgOpcodes.h"
#include "projmodel/prg/PrgStreamWalker.h"
#include "platform/atomicfile.h"
#include "trace/Utils.h"

namespace {
// Output is cut at 511 characters. Text of unknown length, such as source lines and print strings,
// is therefore appended by the callers outside this function.
std::string Format(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// Joins two words into a signed long, high word first: 0xFFFF, 0xFFF5 gives -11.
int32_t LongAt(const CByteArray& code, int position) {
    return static_cast<int32_t>((static_cast<uint32_t>(prgwords::Get(code, position)) << 16) |
                                prgwords::Get(code, position + 1));
}
}  // namespace

// Starts a listing and closes one that is still open, which writes it out. A name without a slash
// or backslash is placed in the user's home folder; anything else is used as a path unchanged.
BOOL PrgCoding::OpenTextFile(const std::string& name) {
    if (m_listing) CloseTextFile();
    std::string path = name;
    if (name.find('/') == std::string::npos && name.find('\\') == std::string::npos) {
        std::string folder;
        GetUserHomeDir_DefaultToExe(folder);
        if (!folder.empty() && folder.back() != '/') folder += '/';
        path = folder + name;
    }
    m_listingText.clear();
    // Writing an empty file at once shows here whether the path can be written. The text itself is
    // gathered in memory and reaches the file only in CloseTextFile.
    m_listing = plat::ReplaceFileContents(path, std::string());
    m_listingPath = m_listing ? path : std::string();
    m_listingEnabled = m_listing;
    return m_listing;
}

// Does nothing when no listing is open, so the dumps and ErrorAtPosition can call it without a
// check of their own.
void PrgCoding::WriteText(const std::string& text) {
    if (!m_listing || !m_listingEnabled || text.empty()) return;
    m_listingText += text;
}

// Replaces the file with the gathered text. The state is reset even if that write fails, so the
// text cannot be written by a second call; the result is the only sign of the failure.
BOOL PrgCoding::CloseTextFile() {
    if (!m_listing) return FALSE;
    const bool written = plat::ReplaceFileContents(m_listingPath, m_listingText);
    m_listing = false;
    m_listingEnabled = false;
    m_listingPath.clear();
    m_listingText.clear();
    return written;
}

// Reads a mantissa of two words and a signed count of decimals, and moves position past all three.
// Mantissa 1250 with count 2 gives "12.50".
std::string PrgCoding::FormatNumberOperand(int& position) {
    const CByteArray& code = Out();
    const int32_t mantissa = LongAt(code, position);
    const int16_t count = static_cast<int16_t>(prgwords::Get(code, position + 2));
    position += 3;
    const double value = count >= 0 ? mantissa / std::pow(10.0, count) : mantissa * std::pow(10.0, -count);
    // printf treats a negative precision as if none were given, so mantissa 5 with count -2 prints
    // as 500.000000.
    return Format("%.*f", static_cast<int>(count), value);
}

std::string PrgCoding::DecodeAddrToText(int& position) {
    std::string text;
    if (!m_variables || !m_variables->DecodeAddrToText(Out(), position, text)) {
        // The caller is still building its line at this point, so the error message appears in the
        // listing ahead of the line that it belongs to. The caller goes on with an empty address.
        if (m_variables) WriteText(m_variables->GetErrorMessage());
        text.clear();
    }
    return text;
}

std::string PrgCoding::DecodeAddrToHex(int& position) {
    std::string text;
    if (!m_variables || !m_variables->DecodeAddrToHex(Out(), position, text)) {
        if (m_variables) WriteText(m_variables->GetErrorMessage());
        text.clear();
    }
    return text;
}

// Walks the code one instruction at a time and writes one line for each: the start position, the
// address in front if there is one, then the mnemonic with its operand. Positions count words, so
// they can be compared with the jump offsets.
void PrgCoding::DumpAssembly() {
    const CByteArray& code = Out();
    const int words = prgwords::WordCount(code);
    PrgStreamWalker walker(code, [this](const RegistryIdType* ids) { return DataTypeOfAddress(ids); });
    PrgInstr in;
    while (walker.Next(in)) {
        std::string line = Format("%04d  ", in.start);
        if (in.prefixWords) {
            // The address is decoded through a copy, since in.start belongs to the walker's
            // result.
            int at = in.start;
            line += DecodeAddrToText(at) + " ";
        }
        if (in.opPosition < 0 || in.next > words) {  // the array ends inside the instruction
            WriteText(line + "\n");
            break;
        }
        const PrgOpcodeInfo& info = PrgOpcodeOf(in.opcode);
        int at = in.operand;
        switch (in.opcode) {
        case 0: line += "NULL Instr - Internal error.\n"; break;
        case 2:
            line += prgwords::Get(code, at) == 0 ? "REGCREATE\n" : "REGCREATE , ERROR, data length not zero.\n";
            break;
        case 5:
            // The type of the address in front decides what follows a REGWRITE. Types 8 and 18
            // carry six words of text, two characters in each with the high byte first. Type 20
            // carries a size word and then an address. For other types nothing more is shown.
            if (in.prefixType == 8 || in.prefixType == 18) {
                std::string text;
                for (int i = 0; i < 6; ++i) {
                    const uint16_t w = prgwords::Get(code, at + i);
                    text += static_cast<char>(w >> 8);
                    text += static_cast<char>(w & 0xFF);
                }
                // Passing c_str() ends the text at its first zero byte, so the padding of a short
                // text is not printed.
                line += Format(" REGWRITE  \"%s\"\n", text.c_str());
            } else if (in.prefixType == 20) {
                const int size = static_cast<int16_t>(prgwords::Get(code, at));
                int address = at + 1;
                line += Format(" REGWRITE Size:%d \"%s\"\n", size, DecodeAddrToText(address).c_str());
            } else {
                line += " REGWRITE\n";
            }
            break;
        case 6: line += Format("WIREOUTPUT,TCommand:0x%04X\n", prgwords::Get(code, at)); break;
        case 10: line += "PUSHI " + FormatNumberOperand(at) + "\n"; break;
        case 11: case 12: case 48: case 50: case 51: case 59:
            line += std::string(info.mnemonic) + " " + DecodeAddrToText(at) + "\n";
            break;
        case 21: case 22: case 30: case 31: case 34: case 55: case 94:
            // The operand is printed as stored, so a jump shows its relative offset; its target is
            // the line's position + 3 + offset.
            line += Format("%s %ld\n", info.mnemonic, static_cast<long>(LongAt(code, at)));
            break;
        case 93: line += Format("Label: %ld\n", static_cast<long>(prgwords::Get(code, at))); break;
        case 103: {
            const int size = prgwords::Get(code, at);
            line += Format("Print [size=%d] \"", size);
            // Two characters share a word, so an odd size is rounded up: size 5 reads three words.
            // A zero low byte is left out of the text.
            for (int i = 0; i < (size + 1) / 2; ++i) {
                const uint16_t w = prgwords::Get(code, at + 1 + i);
                line += static_cast<char>(w >> 8);
                if (w & 0xFF) line += static_cast<char>(w & 0xFF);
            }
            line += "\"\n";
            break;
        }
        default: line += info.mnemonic ? std::string(info.mnemonic) + "\n" : "Unknown Instr - Internal error.\n";
        }
        WriteText(line);
    }
    WriteText(Format("%04d  TERM\n", walker.Position()));
}

// Writes the code as hex words with positions in comments, after a fixed head that does not depend
// on the program. It follows the same walk as DumpAssembly, so the line numbers of both listings
// refer to the same word positions.
void PrgCoding::DumpHex() {
    const CByteArray& code = Out();
    const int words = prgwords::WordCount(code);
    WriteText(Format("0x%04X, 0x84FF,                           // Registry Address[RID_Program,RID_ProgramInstance]\n",
                     0x500A));
    WriteText(Format("0x%04X,                                   // Command[fixed RID_Create]\n", 2));
    WriteText("0x5550,0x726f,0x6732,0x0000,0x0000,0x0000,// UINT8 Name[12][fixed 0x5550,0x726f,0x6732,0x0000,0x0000,"
              "0x0000]\n");
    WriteText("0x0000,                                  // UINT32 IPStartOffset[Fixed 0]\n");
    WriteText("0x0000,                                  // UINT32 CompressionType[ENUM Fixed 0]\n");
    WriteText("0x0000,                                  // UINT32 TreadNumber[Fixed 0]\n");
    PrgStreamWalker walker(code, [this](const RegistryIdType* ids) { return DataTypeOfAddress(ids); },
                           {prgop::InitiateHome, prgop::HomeBackoff});
    PrgInstr in;
    while (walker.Next(in)) {
        std::string line = Format("/* Line(%04d): */  ", in.start);
        if (in.prefixWords) {
            int at = in.start;
            line += DecodeAddrToHex(at);
        }
        if (in.opPosition < 0 || in.next > words) {
            WriteText(line + "\n");
            break;
        }
        const uint16_t op = in.opcode;
        int at = in.operand;
        // Reads operand word i. The lambda holds at by reference, so a change to at would shift
        // the words it returns.
        auto word = [&](int i) { return static_cast<unsigned>(prgwords::Get(code, at + i)); };
        switch (op) {
        case 0: line += Format("0x%04X,\n", 0u); break;
        case 2: line += Format("0x%04X, 0x%04X,\n", 2u, word(0)); break;
        case 5:
            if (in.prefixType == 8 || in.prefixType == 18) {
                // Opcodes that follow an address begin with a comma, which separates them from the
                // address text already in the line.
                line += Format(", 0x%04X,", 5u);
                line += Format(" 0x%04X, 0x%04X, 0x%04X, 0x%04X, 0x%04X, 0x%04X,\n", word(0), word(1), word(2),
                               word(3), word(4), word(5));
            } else if (in.prefixType == 20) {
                int address = at + 1;
                const std::string hex = DecodeAddrToHex(address);
                line += Format(", 0x%04X, 0x%04X, %s \n", 5u, word(0), hex.c_str());
            } else {
                line += Format(", 0x%04X,\n", 5u);
            }
            break;
        case 6: line += Format(", 0x%04X,0x%04X,\n", 6u, word(0)); break;
        case 7: case 8: case 9: case 112: case 113: case 126: case 127: line += Format(", 0x%04X,\n", op); break;
        case 10: line += Format("0x%04X, 0x%04X, 0x%04X, 0x%04X, \n", 10u, word(0), word(1), word(2)); break;
        case 11: case 12: case 36: case 45: case 48: case 50: case 51: case 59:
            // Some of these opcodes can come without an address: EmitCommand emits 36 and 45 as a
            // bare word after the pushed instance. An address is decoded only if the instruction
            // has words beyond its opcode. The temporary string lives until Format has returned.
            line += Format("0x%04X, %s\n", op, in.next > at ? DecodeAddrToHex(at).c_str() : "");
            break;
        case 21: case 22: case 30: case 31: case 34: case 55: case 94:
            line += Format("0x%04X, 0x%04X, 0x%04X,\n", op, word(0), word(1));
            break;
        case 93: line += Format("0x%04X, 0x%04X,\n", 93u, word(0)); break;
        case 103: {
            const unsigned size = word(0);
            line += Format("0x%04X,0x%04X,", 103u, size);
            // Each word is formatted on its own and appended, so a long text does not run into the
            // buffer limit of Format.
            for (unsigned i = 0; i < (size + 1) / 2; ++i) line += Format("0x%04X,", word(1 + static_cast<int>(i)));
            line += "\n";
            break;
        }
        default: line += in.instruction ? Format("0x%04X,\n", op) : "Unknown Instr - Internal error.\n";
        }
        WriteText(line);
    }
    // The closing word 56 is added by the listing and not read from the code, at the position
    // where the walk ended.
    WriteText(Format("/* Line(%04d): */ 0x%04X,", walker.Position(), 56u));
}

// Lists the source lines with the code position of each and any error or else mark. Records and
// lines are paired by order and not by record.line, so the records must be in source order with
// one for each line.
void PrgCoding::DumpInstrList(IPrgProgramNode& node) {
    WriteText("Dump of m_instrList\n");
    WriteText("This is a map of User instruction line numbers to the Puesdo code line number.\n");
    WriteText("This map supports the WhereAmI Function.\n");
    WriteText("format <Line number>(<Puesdo Line number>) <instruction line> .\n");
    WriteText("   [<RedDot>,<-Else instr->, <red dot error message>].\n\n");
    const std::string& text = node.GetProgramText();
    size_t cursor = 0;
    for (const PrgInstrMsg& record : node.GetInstrMsgs()) {
        if (!m_listingEnabled) break;  // the node stops at the first failed write
        std::string textLine;
        // Once the source text is used up, the remaining records are still listed, with their
        // numbers but without text.
        if (cursor < text.size()) {
            const size_t lf = text.find('\n', cursor);
            // The line feed is kept as part of the line, so the listing needs no line break of its
            // own after it.
            const size_t end = lf == std::string::npos ? text.size() : lf + 1;
            textLine = text.substr(cursor, end - cursor);
            cursor = end;
        }
        WriteText(Format("%4d(%4d) ", record.line, record.position) + textLine);
        // The bracket line is written only when the record has a mark or a message, so plain lines
        // take a single row.
        if (record.elseFlag || record.redDot || !record.message.empty())
            WriteText("           [" + std::string(record.elseFlag ? ", -ELSE instr- " : "") +
                      (record.redDot ? ",RedDot ," : "") + record.message + "]\n");
    }
}
