#include "diag/FpgaUpload.h"

#include "diag/DiagCommands.h"
#include "zelk/Codec.h"

namespace {
std::string CharName(unsigned char c)
{
    if (c == '\r')
        return "a carriage return";
    if (c == '\n')
        return "a line feed";
    if (c == ' ')
        return "a blank";
    if (c == '\t')
        return "a tab";
    if (c >= 0x21 && c < 0x7F)
        return std::string("\"") + char(c) + "\"";
    static const char kHex[] = "0123456789ABCDEF";
    return std::string("byte 0x") + kHex[c >> 4] + kHex[c & 15];
}
} // namespace

std::string FpgaHexError::text() const
{
    return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what;
}

bool ParseFpgaHex(const std::string& contents, std::vector<uint16_t>& words, FpgaHexError& error)
{
    // The digits end where the final line end begins (CR LF, LF or none).
    size_t digitsEnd = contents.size();
    if (digitsEnd >= 1 && contents[digitsEnd - 1] == '\n') {
        --digitsEnd;
        if (digitsEnd >= 1 && contents[digitsEnd - 1] == '\r')
            --digitsEnd;
    }
    // Line ends count as faults too: the words are one line of digits.
    for (size_t i = 0; i < digitsEnd; ++i) {
        const auto c = static_cast<unsigned char>(contents[i]);
        if (HexDigitValue(char(c)) >= 0)
            continue;
        const bool lineEnd = c == '\r' || c == '\n';
        error = {1, int(i) + 1,
                 lineEnd ? CharName(c) + " before the end of the file: the digits must be one line"
                         : CharName(c) + " is not a hexadecimal digit"};
        return false;
    }
    if (digitsEnd % 4) {
        const size_t partial = digitsEnd - digitsEnd % 4;
        error = {1, int(partial) + 1,
                 "the last " + std::to_string(digitsEnd % 4) +
                     " digits are not a whole 16-bit word (four digits each)"};
        return false;
    }
    if (digitsEnd == 0) {
        error = {1, 1, "the file holds no words"};
        return false;
    }
    std::vector<uint16_t> out(digitsEnd / 4);
    for (size_t w = 0; w < out.size(); ++w) {
        uint16_t v = 0;
        for (size_t k = 0; k < 4; ++k)
            v = uint16_t((v << 4) | HexDigitValue(contents[4 * w + k]));
        out[w] = v;
    }
    words = std::move(out);
    return true;
}

std::vector<uint8_t> FpgaUpload::Start(std::vector<uint16_t> words)
{
    m_words = std::move(words);
    m_next = 0;
    m_blocks = 0;
    m_accepted = 0;
    m_active = true;
    return {0x8E, 0xAF, 0x64, 0x00};
}

FpgaUpload::Step FpgaUpload::OnAck(uint8_t status, std::vector<uint8_t>& packet)
{
    packet.clear();
    if (!m_active)
        return Step::Ignored;
    if (status != 0) {
        end();
        return Step::Refused;
    }
    m_accepted = m_blocks;
    if (wordsLeft() == 0) {
        end();
        return Step::Finished;
    }
    const int count = wordsLeft() < kFpgaBlockWords ? wordsLeft() : kFpgaBlockWords;
    packet.resize(size_t(6 + 2 * count));
    packet[0] = 0x8E;
    packet[1] = 0xAF;
    packet[2] = 0x64;
    packet[3] = 0x01;
    PutU16(uint16_t(count), &packet[4]);
    for (int k = 0; k < count; ++k)
        PutU16(m_words[m_next + size_t(k)], &packet[size_t(6 + 2 * k)]);
    m_next += size_t(count);
    ++m_blocks;
    return Step::Block;
}

void FpgaUpload::Abort() { end(); }

void FpgaUpload::end()
{
    m_active = false;
    m_words.clear();
    m_words.shrink_to_fit();
    m_next = 0;
}
