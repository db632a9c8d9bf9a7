#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Where the final block of a raw deflate stream starts and where its end-of-block code ends, in bits
// from the start; valid is false when the stream is malformed or does not end right after that block.
struct DeflateFinalBlock {
    bool valid = false;
    std::size_t headerBit = 0;
    std::size_t endBit = 0;
};

DeflateFinalBlock FindDeflateFinalBlock(const std::uint8_t* stream, std::size_t length);

// Joins raw deflate streams that were compressed independently, each ending with its own final block,
// into one stream that inflates to their contents in order. Compressors without a flush (libdeflate)
// can then work on parts of one buffer on several cores.
//
// A stream that is not the last gets its final block marked as not final, and is closed with an empty
// stored block, which also brings it to a byte boundary: what a full flush would have written there.
// Streams that do not parse as deflate are refused, so that a joined stream never hides a bad one.
class DeflateJoiner {
public:
    // Appends one stream; false, with nothing appended, when it is not one whole deflate stream.
    bool Append(const std::uint8_t* stream, std::size_t length, bool last);
    // Appends a stream that is not the last, whose final block FindDeflateFinalBlock found beforehand:
    // that walks the whole stream, which for several streams can run on several cores. False, with
    // nothing appended, when final is not valid.
    bool Append(const std::uint8_t* stream, std::size_t length, const DeflateFinalBlock& final);

    std::vector<std::uint8_t>& bytes() { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};
