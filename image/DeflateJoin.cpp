#include "image/DeflateJoin.h"

#include <QtEndian>

#include <array>
#include <cstring>

namespace {

constexpr int MaxCodeBits = 15;
// Codes up to this length are found with one lookup; longer ones, rare by their nature, bit by bit.
constexpr int FastBits = 10;
constexpr int LengthSymbols = 286; // literals, the end of the block, and 29 lengths
constexpr int DistanceSymbols = 30;
constexpr int EndOfBlock = 256;

constexpr std::array<std::uint8_t, 29> LengthExtraBits = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                          2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint8_t, DistanceSymbols> DistanceExtraBits = {
    0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block lists the lengths of its code-length code.
constexpr std::array<std::uint8_t, 19> CodeLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                          11, 4,  12, 3, 13, 2, 14, 1, 15};

// Reads the stream's bits from the least significant end of each byte, as deflate packs them. Past the
// end it reads zeros; the walk checks its position against the length instead of every read.
class BitReader {
public:
    BitReader(const std::uint8_t* data, std::size_t length) : m_data(data), m_length(length) {}

    // At least 56 bits are ready afterwards.
    void refill() {
        if (m_next + 8 <= m_length) {
            std::uint64_t word;
            std::memcpy(&word, m_data + m_next, 8);
            // The bits above the new count are the next bytes again, so ORing them in twice is harmless.
            m_buffer |= qFromLittleEndian(word) << m_count;
            m_next += std::size_t(63 - m_count) >> 3;
            m_count |= 56;
            return;
        }
        while (m_count <= 56) {
            const std::uint64_t byte = m_next < m_length ? m_data[m_next] : 0;
            m_buffer |= byte << m_count;
            ++m_next;
            m_count += 8;
        }
    }
    std::uint32_t peek(int bits) const { return std::uint32_t(m_buffer & ((std::uint64_t(1) << bits) - 1)); }
    void drop(int bits) {
        m_buffer >>= bits;
        m_count -= bits;
        m_position += std::size_t(bits);
    }
    std::uint32_t take(int bits) {
        const std::uint32_t value = peek(bits);
        drop(bits);
        return value;
    }
    void alignToByte() { drop(int((8 - m_position % 8) % 8)); }
    // Moves over whole bytes; only at a byte boundary.
    void skipBytes(std::size_t bytes) {
        m_position += 8 * bytes;
        m_next = m_position / 8;
        m_buffer = 0;
        m_count = 0;
    }
    std::size_t position() const { return m_position; }
    bool overran() const { return m_position > 8 * m_length; }

private:
    const std::uint8_t* m_data;
    std::size_t m_length;
    std::size_t m_next = 0; // the next byte to load
    std::uint64_t m_buffer = 0;
    int m_count = 0;
    std::size_t m_position = 0; // bits consumed
};

// A canonical Huffman code as deflate defines it, by the code length of each symbol.
class HuffmanCode {
public:
    // False when the lengths over-subscribe the code. Incomplete codes are accepted, as inflaters do;
    // their unused codes fail when met.
    bool build(const std::uint8_t* lengths, int symbols) {
        m_counts.fill(0);
        for (int s = 0; s < symbols; ++s)
            ++m_counts[lengths[s]];
        m_counts[0] = 0;
        int left = 1;
        for (int len = 1; len <= MaxCodeBits; ++len) {
            left = 2 * left - m_counts[std::size_t(len)];
            if (left < 0)
                return false;
        }
        std::array<std::uint16_t, MaxCodeBits + 2> offsets{};
        for (int len = 1; len <= MaxCodeBits; ++len)
            offsets[std::size_t(len) + 1] =
                std::uint16_t(offsets[std::size_t(len)] + m_counts[std::size_t(len)]);
        std::array<std::uint16_t, MaxCodeBits + 2> nextIndex = offsets;
        for (int s = 0; s < symbols; ++s) {
            if (lengths[s] != 0)
                m_symbols[nextIndex[lengths[s]]++] = std::uint16_t(s);
        }
        m_fast.fill(0);
        std::uint32_t code = 0;
        for (int len = 1; len <= FastBits; ++len) {
            for (int i = offsets[std::size_t(len)]; i < offsets[std::size_t(len) + 1]; ++i, ++code) {
                const std::uint32_t reversed = reverse(code, len);
                for (std::uint32_t at = reversed; at < m_fast.size(); at += 1u << len)
                    m_fast[at] = std::uint16_t(m_symbols[std::size_t(i)] << 4 | len);
            }
            code <<= 1;
        }
        return true;
    }

    // The next symbol, or -1 for a code the table does not assign.
    int decode(BitReader& bits) const {
        const std::uint16_t entry = m_fast[bits.peek(FastBits)];
        if (entry != 0) {
            bits.drop(entry & 15);
            return entry >> 4;
        }
        const std::uint32_t ahead = bits.peek(MaxCodeBits);
        int code = 0;
        int first = 0;
        int index = 0;
        for (int len = 1; len <= MaxCodeBits; ++len) {
            code |= int(ahead >> (len - 1)) & 1;
            const int count = m_counts[std::size_t(len)];
            if (code - count < first) {
                bits.drop(len);
                return m_symbols[std::size_t(index + code - first)];
            }
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        return -1;
    }

private:
    static std::uint32_t reverse(std::uint32_t code, int len) {
        std::uint32_t reversed = 0;
        for (int i = 0; i < len; ++i, code >>= 1)
            reversed = reversed << 1 | (code & 1);
        return reversed;
    }

    std::array<std::uint16_t, 1 << FastBits> m_fast{};
    std::array<std::uint16_t, MaxCodeBits + 1> m_counts{};
    std::array<std::uint16_t, 288> m_symbols{};
};

struct BlockCodes {
    HuffmanCode lengths;
    HuffmanCode distances;
};

bool buildFixedCodes(BlockCodes& codes) {
    std::array<std::uint8_t, 288> lengths{};
    std::fill(lengths.begin(), lengths.begin() + 144, 8);
    std::fill(lengths.begin() + 144, lengths.begin() + 256, 9);
    std::fill(lengths.begin() + 256, lengths.begin() + 280, 7);
    std::fill(lengths.begin() + 280, lengths.end(), 8);
    std::array<std::uint8_t, DistanceSymbols> distances{};
    distances.fill(5);
    return codes.lengths.build(lengths.data(), 288) &&
           codes.distances.build(distances.data(), DistanceSymbols);
}

bool readDynamicCodes(BitReader& bits, BlockCodes& codes) {
    bits.refill();
    const int lengthCount = int(bits.take(5)) + 257;
    const int distanceCount = int(bits.take(5)) + 1;
    const int codeLengthCount = int(bits.take(4)) + 4;
    if (lengthCount > LengthSymbols || distanceCount > DistanceSymbols)
        return false;
    std::array<std::uint8_t, 19> codeLengthLengths{};
    for (int i = 0; i < codeLengthCount; ++i) {
        bits.refill();
        codeLengthLengths[CodeLengthOrder[std::size_t(i)]] = std::uint8_t(bits.take(3));
    }
    HuffmanCode codeLengthCode;
    if (!codeLengthCode.build(codeLengthLengths.data(), 19))
        return false;
    std::array<std::uint8_t, LengthSymbols + DistanceSymbols> lengths{};
    const int total = lengthCount + distanceCount;
    for (int i = 0; i < total;) {
        bits.refill();
        const int symbol = codeLengthCode.decode(bits);
        if (symbol < 0)
            return false;
        if (symbol < 16) {
            lengths[std::size_t(i++)] = std::uint8_t(symbol);
            continue;
        }
        std::uint8_t value = 0;
        int repeat = 0;
        if (symbol == 16) {
            if (i == 0)
                return false;
            value = lengths[std::size_t(i - 1)];
            repeat = 3 + int(bits.take(2));
        } else if (symbol == 17) {
            repeat = 3 + int(bits.take(3));
        } else {
            repeat = 11 + int(bits.take(7));
        }
        if (i + repeat > total)
            return false;
        for (; repeat > 0; --repeat)
            lengths[std::size_t(i++)] = value;
    }
    if (lengths[EndOfBlock] == 0)
        return false;
    return codes.lengths.build(lengths.data(), lengthCount) &&
           codes.distances.build(lengths.data() + lengthCount, distanceCount);
}

// Reads the symbols of one Huffman-coded block up to and including its end-of-block code.
bool skipCodedData(BitReader& bits, const BlockCodes& codes) {
    for (;;) {
        // A literal or length with its extra bits and a distance with its own take at most 48 bits.
        bits.refill();
        if (bits.overran())
            return false;
        const int symbol = codes.lengths.decode(bits);
        if (symbol < EndOfBlock) {
            if (symbol < 0)
                return false;
            continue;
        }
        if (symbol == EndOfBlock)
            return !bits.overran();
        const std::size_t lengthIndex = std::size_t(symbol - 257);
        if (lengthIndex >= LengthExtraBits.size())
            return false;
        bits.drop(LengthExtraBits[lengthIndex]);
        const int distance = codes.distances.decode(bits);
        if (distance < 0 || distance >= DistanceSymbols)
            return false;
        bits.drop(DistanceExtraBits[std::size_t(distance)]);
    }
}

} // namespace

DeflateFinalBlock FindDeflateFinalBlock(const std::uint8_t* stream, std::size_t length) {
    BitReader bits(stream, length);
    BlockCodes fixed;
    if (!buildFixedCodes(fixed))
        return {};
    BlockCodes dynamic;
    for (;;) {
        bits.refill();
        const std::size_t headerBit = bits.position();
        const bool final = bits.take(1) != 0;
        const std::uint32_t type = bits.take(2);
        if (type == 0) {
            bits.alignToByte();
            const std::uint32_t stored = bits.take(16);
            if ((bits.take(16) ^ stored) != 0xffff)
                return {};
            bits.skipBytes(stored);
        } else if (type == 1) {
            if (!skipCodedData(bits, fixed))
                return {};
        } else if (type == 2) {
            if (!readDynamicCodes(bits, dynamic) || !skipCodedData(bits, dynamic))
                return {};
        } else {
            return {};
        }
        if (bits.overran())
            return {};
        if (final) {
            const std::size_t endBit = bits.position();
            return {(endBit + 7) / 8 == length, headerBit, endBit};
        }
    }
}

bool DeflateJoiner::Append(const std::uint8_t* stream, std::size_t length, bool last) {
    if (last) {
        // The last stream keeps its final block as it is.
        m_bytes.insert(m_bytes.end(), stream, stream + length);
        return true;
    }
    return Append(stream, length, FindDeflateFinalBlock(stream, length));
}

bool DeflateJoiner::Append(const std::uint8_t* stream, std::size_t length, const DeflateFinalBlock& final) {
    if (!final.valid)
        return false;
    const std::size_t start = m_bytes.size();
    // The final block's end, then the header of an empty stored block (three zero bits: not final,
    // stored), then zeros to the byte boundary, which is where the padding already is.
    const std::size_t headerEnd = final.endBit + 3;
    m_bytes.insert(m_bytes.end(), stream, stream + length);
    m_bytes.resize(start + (headerEnd + 7) / 8, 0);
    std::uint8_t& endByte = m_bytes[start + final.endBit / 8];
    endByte = std::uint8_t(endByte & ((1u << (final.endBit % 8)) - 1));
    m_bytes[start + final.headerBit / 8] &= std::uint8_t(~(1u << (final.headerBit % 8)));
    static constexpr std::uint8_t EmptyStoredLengths[] = {0x00, 0x00, 0xff, 0xff};
    m_bytes.insert(m_bytes.end(), std::begin(EmptyStoredLengths), std::end(EmptyStoredLengths));
    return true;
}
