// Joining independently compressed deflate streams: the joined stream inflates, with zlib as any reader
// would, to the parts in order, whatever blocks the compressor chose and wherever its last bit fell;
// streams that are not whole deflate streams are refused and leave the joined bytes as they were.
#include "image/DeflateJoin.h"

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes deflated(const Bytes& data, int level) {
    const std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> compressor(
        libdeflate_alloc_compressor(level), libdeflate_free_compressor);
    Bytes out(libdeflate_deflate_compress_bound(compressor.get(), data.size()));
    out.resize(
        libdeflate_deflate_compress(compressor.get(), data.data(), data.size(), out.data(), out.size()));
    return out;
}

// Inflates a raw deflate stream; empty with ok false when zlib finds it broken or unfinished.
Bytes inflated(const Bytes& stream, bool& ok) {
    z_stream z{};
    inflateInit2(&z, -MAX_WBITS);
    Bytes out(1 << 16);
    Bytes all;
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = uInt(stream.size());
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        status = inflate(&z, Z_NO_FLUSH);
        all.insert(all.end(), out.begin(), out.end() - z.avail_out);
    }
    ok = status == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    return all;
}

Bytes randomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (auto& byte : bytes)
        byte = std::uint8_t(random());
    return bytes;
}

// Text-like data with repeats near and far, so that blocks carry lengths and distances of every kind.
Bytes wordy(std::size_t size, unsigned seed) {
    static const std::string words[] = {"picture ", "bucket ", "upload ", "preview ", "a ", "\n", "0x7f "};
    std::mt19937 random(seed);
    Bytes bytes;
    while (bytes.size() < size) {
        const std::string& word = words[random() % std::size(words)];
        bytes.insert(bytes.end(), word.begin(), word.end());
        if (random() % 50 == 0)
            bytes.push_back(std::uint8_t(random()));
    }
    bytes.resize(size);
    return bytes;
}

// Packs (value, bit count) fields least significant bit first, as deflate does.
Bytes packedBits(std::initializer_list<std::pair<std::uint32_t, int>> fields) {
    Bytes bytes;
    int used = 0;
    for (const auto& [value, count] : fields) {
        for (int i = 0; i < count; ++i, ++used) {
            if (used % 8 == 0)
                bytes.push_back(0);
            bytes.back() = std::uint8_t(bytes.back() | ((value >> i) & 1) << (used % 8));
        }
    }
    return bytes;
}

struct Part {
    const char* name;
    Bytes data;
};

std::vector<Part> parts() {
    return {
        {"empty", {}},
        {"one byte", {42}},
        {"zeros", Bytes(300000, 0)},
        {"random", randomBytes(70000, 1)},
        {"wordy", wordy(400000, 2)},
        {"short wordy", wordy(90, 3)},
    };
}

TEST(DeflateJoin, JoinedStreamsInflateToThePartsInOrder) {
    const std::vector<Part> all = parts();
    for (const int level : {0, 1, 6, 9, 12}) {
        std::vector<Bytes> streams;
        for (const Part& part : all)
            streams.push_back(deflated(part.data, level));
        for (std::size_t first = 0; first < all.size(); ++first) {
            for (std::size_t second = 0; second < all.size(); ++second) {
                SCOPED_TRACE(std::string(all[first].name) + " then " + all[second].name + " at level " +
                             std::to_string(level));
                DeflateJoiner joiner;
                Bytes expected;
                const std::size_t order[] = {first, second, first};
                for (std::size_t i = 0; i < std::size(order); ++i) {
                    const Bytes& stream = streams[order[i]];
                    ASSERT_TRUE(joiner.Append(stream.data(), stream.size(), i + 1 == std::size(order)));
                    expected.insert(expected.end(), all[order[i]].data.begin(), all[order[i]].data.end());
                }
                bool ok = false;
                EXPECT_EQ(inflated(joiner.bytes(), ok), expected);
                EXPECT_TRUE(ok);
            }
        }
    }
}

TEST(DeflateJoin, EveryBitPositionOfTheEndJoins) {
    // Short parts end their final block at every bit of a byte between them.
    std::vector<bool> endSeen(8, false);
    for (std::size_t size = 1; size < 200; ++size) {
        const Bytes part = wordy(size, unsigned(size));
        const Bytes stream = deflated(part, 6);
        const DeflateFinalBlock final = FindDeflateFinalBlock(stream.data(), stream.size());
        ASSERT_TRUE(final.valid) << size;
        endSeen[final.endBit % 8] = true;
        DeflateJoiner joiner;
        ASSERT_TRUE(joiner.Append(stream.data(), stream.size(), false));
        ASSERT_TRUE(joiner.Append(stream.data(), stream.size(), true));
        bool ok = false;
        Bytes expected = part;
        expected.insert(expected.end(), part.begin(), part.end());
        EXPECT_EQ(inflated(joiner.bytes(), ok), expected) << size;
        EXPECT_TRUE(ok) << size;
    }
    for (int bit = 0; bit < 8; ++bit)
        EXPECT_TRUE(endSeen[std::size_t(bit)]) << "no part ended at bit " << bit;
}

TEST(DeflateJoin, RefusesWhatIsNotOneWholeStream) {
    const Bytes good = deflated(wordy(5000, 9), 6);
    Bytes truncated(good.begin(), good.end() - 1);
    Bytes trailing = good;
    trailing.push_back(0);
    Bytes notFinal = deflated(wordy(5000, 9), 0);
    notFinal[0] &= 0xfe; // the only block, a stored one, no longer says it is the last
    struct Case {
        const char* name;
        Bytes stream;
    };
    const Case cases[] = {
        {"nothing", {}},
        {"reserved block type", {0x07, 0x00}},
        {"stored length without its complement", {0x01, 0x01, 0x00, 0x00, 0x00, 0x41}},
        {"stored block longer than the stream", {0x01, 0x10, 0x00, 0xef, 0xff, 0x41}},
        // Final, dynamic, the fewest codes, and four code-length codes all one bit long.
        {"over-subscribed code-length code",
         packedBits({{1, 1}, {2, 2}, {0, 5}, {0, 5}, {0, 4}, {1, 3}, {1, 3}, {1, 3}, {1, 3}})},
        {"cut short", truncated},
        {"bytes after the final block", trailing},
        {"no final block", notFinal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeflateJoiner joiner;
        ASSERT_TRUE(joiner.Append(good.data(), good.size(), false));
        const Bytes before = joiner.bytes();
        EXPECT_FALSE(FindDeflateFinalBlock(c.stream.data(), c.stream.size()).valid);
        EXPECT_FALSE(joiner.Append(c.stream.data(), c.stream.size(), false));
        EXPECT_EQ(joiner.bytes(), before);
    }
}

} // namespace
