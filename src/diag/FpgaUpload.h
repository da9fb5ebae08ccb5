// Uploading an FPGA configuration in acknowledged blocks: the start packet
// 8E AF 64 00, then one block 8E AF 64 01 count words... per 8F-AF-64 report
// that accepts the step before (status 0), 64 words a block, the last block
// shorter. A refusing report, the report after the last block or an abort
// ends the upload.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int kFpgaBlockWords = 64;
constexpr int kFpgaStartLength = 4;                                 // id included
constexpr int kFpgaFullBlockLength = 6 + 2 * kFpgaBlockWords;       // 134
// A configuration file larger than this is refused before it is read.
constexpr uint64_t kFpgaMaxFileBytes = 64ull << 20;

// The hex file: hexadecimal digits, four per 16-bit word, no separators,
// then at most one line end (CR LF or LF). Anything else, or digits that
// are not whole words, is refused with the line and column of the first
// fault (both counted from 1); no word is taken from a refused file.
struct FpgaHexError {
    int line = 0;
    int column = 0;
    std::string what;
    std::string text() const;   // "line 1, column 7: ..."
};
bool ParseFpgaHex(const std::string& contents, std::vector<uint16_t>& words, FpgaHexError& error);

class FpgaUpload {
public:
    // What an acknowledgement led to.
    enum class Step { Ignored, Block, Finished, Refused };

    // Takes the words and gives the start packet; the upload is active.
    std::vector<uint8_t> Start(std::vector<uint16_t> words);
    // One 8F-AF-64 report with its status byte: while active, status 0 and
    // words left give the next block in `packet`; otherwise the upload ends.
    Step OnAck(uint8_t status, std::vector<uint8_t>& packet);
    void Abort();

    bool active() const { return m_active; }
    int wordsLeft() const { return int(m_words.size() - m_next); }
    int blocksSent() const { return m_blocks; }
    // Blocks the receiver acknowledged with status 0: a refusal refuses the
    // block sent last.
    int blocksAccepted() const { return m_accepted; }

private:
    void end();

    std::vector<uint16_t> m_words;
    size_t m_next = 0;
    int m_blocks = 0;
    int m_accepted = 0;
    bool m_active = false;
};
