// The PNG row filter: every path this processor runs packs pixels and filters rows exactly as the plain
// definitions below do, over row lengths that leave every possible tail after whole vectors, and over
// rows that make each filter win, tie, or wrap around at the ends of a signed byte.
#include "image/PngFilter.h"
#include "image/PngFilterPaths.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using png_filter::Path;

std::vector<Path> runnablePaths() {
    std::vector<Path> paths;
    for (const Path path : png_filter::Paths) {
        if (png_filter::Runs(path))
            paths.push_back(path);
    }
    return paths;
}

// The filters as the PNG format defines them for encoding: a is the byte one pixel to the left, b the one
// above, c the one above and to the left, 0 beyond the picture.
int paethPredictor(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

Bytes referenceFilter(int filter, const Bytes& row, const Bytes* above, std::size_t bpp) {
    Bytes out(row.size());
    for (std::size_t i = 0; i < row.size(); ++i) {
        const int x = row[i];
        const int a = i >= bpp ? row[i - bpp] : 0;
        const int b = above ? (*above)[i] : 0;
        const int c = above && i >= bpp ? (*above)[i - bpp] : 0;
        const int predictions[5] = {0, a, b, (a + b) / 2, paethPredictor(a, b, c)};
        out[i] = std::uint8_t(x - predictions[filter]);
    }
    return out;
}

std::uint64_t referenceCost(const Bytes& filtered) {
    std::uint64_t sum = 0;
    for (const std::uint8_t v : filtered)
        sum += std::uint64_t(std::abs(int(std::int8_t(v))));
    return sum;
}

struct Tally {
    std::uint32_t zeros = 0;
    std::uint32_t smallSteps = 0;
};

Tally referenceTally(const Bytes& filtered) {
    Tally tally;
    for (const std::uint8_t v : filtered) {
        tally.zeros += v == 0;
        tally.smallSteps += v == 1 || v == 2 || v == 254 || v == 255;
    }
    return tally;
}

// Bytes past the end of each output buffer, which no path may touch.
constexpr std::size_t Guard = 40;
constexpr std::uint8_t GuardByte = 0xA5;

void expectGuardIntact(const Bytes& buffer, std::size_t used, const std::string& name) {
    for (std::size_t i = used; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], GuardByte) << name << ": written past the end, at byte " << i - used;
}

// A row that the given rule makes; each byte may depend on the raw bytes before it and on the row above.
enum class Content { Random, Ramp, CopyOfAbove, MeanOfNeighbours, PaethPredicted, Zeros, Extremes };

struct ContentCase {
    const char* name;
    Content content;
};

constexpr ContentCase Contents[] = {
    {"random bytes", Content::Random},
    {"a horizontal ramp", Content::Ramp},
    {"a copy of the row above, off by one here and there", Content::CopyOfAbove},
    {"the mean of the neighbours", Content::MeanOfNeighbours},
    {"the Paeth prediction", Content::PaethPredicted},
    {"zeros under zeros: every filter ties", Content::Zeros},
    {"steps between 0, 127, 128 and 255", Content::Extremes},
};

std::pair<Bytes, Bytes> rowsOf(Content content, std::size_t bytes, std::size_t bpp, std::mt19937& random) {
    const auto extreme = [&] { return std::uint8_t(std::array{0, 127, 128, 255}[random() % 4]); };
    Bytes above(bytes);
    Bytes row(bytes);
    for (std::uint8_t& v : above)
        v = content == Content::Zeros ? 0 : content == Content::Extremes ? extreme() : std::uint8_t(random());
    for (std::size_t i = 0; i < bytes; ++i) {
        const int a = i >= bpp ? row[i - bpp] : 0;
        const int b = above[i];
        const int c = i >= bpp ? above[i - bpp] : 0;
        switch (content) {
        case Content::Random:
            row[i] = std::uint8_t(random());
            break;
        case Content::Ramp:
            row[i] = std::uint8_t(i * 7 + i % bpp * 50);
            break;
        case Content::CopyOfAbove:
            row[i] = std::uint8_t(b + (random() % 9 == 0 ? 1 : 0));
            break;
        case Content::MeanOfNeighbours:
            row[i] = std::uint8_t((a + b) / 2 + (random() % 9 == 0 ? 255 : 0));
            break;
        case Content::PaethPredicted:
            row[i] = std::uint8_t(paethPredictor(a, b, c));
            break;
        case Content::Zeros:
            row[i] = 0;
            break;
        case Content::Extremes:
            row[i] = extreme();
            break;
        }
    }
    return {row, above};
}

const std::pair<PngFilters, std::vector<int>> FilterSets[] = {
    {PngFilters::Any, {0, 1, 2, 3, 4}},
    {PngFilters::NoneSubUp, {0, 1, 2}},
    {PngFilters::Sub, {1}},
};

TEST(PngFilter, EveryPathFiltersAsTheDefinitionsOnEveryRowLength) {
    const std::size_t widths[] = {1, 2, 3, 5, 15, 16, 17, 31, 33, 63, 64, 65, 1000};
    std::mt19937 random(7);
    std::array<int, 5> wins{};
    for (const ContentCase& content : Contents) {
        for (const std::size_t width : widths) {
            for (const std::size_t bpp : {std::size_t(3), std::size_t(4)}) {
                const std::size_t bytes = width * bpp;
                const auto [row, aboveRow] = rowsOf(content.content, bytes, bpp, random);
                for (const bool hasAbove : {true, false}) {
                    const Bytes* above = hasAbove ? &aboveRow : nullptr;
                    std::array<Bytes, 5> expected;
                    std::array<std::uint64_t, 5> costs{};
                    int best = 0;
                    for (int f = 0; f < 5; ++f) {
                        expected[std::size_t(f)] = referenceFilter(f, row, above, bpp);
                        costs[std::size_t(f)] = referenceCost(expected[std::size_t(f)]);
                        if (costs[std::size_t(f)] < costs[std::size_t(best)])
                            best = f;
                    }
                    ++wins[std::size_t(best)];
                    for (const Path path : runnablePaths()) {
                        const std::string name = std::string(png_filter::nameOf(path)) + ", " + content.name +
                                                 ", width " + std::to_string(width) + " x " +
                                                 std::to_string(bpp) + (hasAbove ? "" : ", first row");
                        const std::uint8_t* abovePointer = hasAbove ? aboveRow.data() : nullptr;
                        EXPECT_EQ(png_filter::Costs(path, row.data(), abovePointer, bytes, int(bpp)), costs)
                            << name;
                        for (int f = 0; f < 5; ++f) {
                            Bytes out(bytes + Guard, GuardByte);
                            const FilteredRow counts = png_filter::Apply(path, f, row.data(), abovePointer,
                                                                         bytes, int(bpp), out.data());
                            expectGuardIntact(out, bytes, name);
                            out.resize(bytes);
                            EXPECT_EQ(out, expected[std::size_t(f)]) << name << ", filter " << f;
                            const Tally fTally = referenceTally(expected[std::size_t(f)]);
                            EXPECT_EQ(counts.zeros, fTally.zeros) << name << ", filter " << f;
                            EXPECT_EQ(counts.smallSteps, fTally.smallSteps) << name << ", filter " << f;
                        }
                        // Each set of filters takes the cheapest of its own, the lowest type on a tie.
                        for (const auto& [filters, allowed] : FilterSets) {
                            int chosenBest = -1;
                            for (const int f : allowed) {
                                if (chosenBest < 0 || costs[std::size_t(f)] < costs[std::size_t(chosenBest)])
                                    chosenBest = f;
                            }
                            const std::string setName = name + ", filters " + std::to_string(int(filters));
                            Bytes line(1 + bytes + Guard, GuardByte);
                            const FilteredRow chosen = png_filter::FilterRow(
                                path, row.data(), abovePointer, bytes, int(bpp), line.data(), filters);
                            expectGuardIntact(line, 1 + bytes, setName);
                            EXPECT_EQ(chosen.filter, chosenBest) << setName;
                            EXPECT_EQ(line[0], chosenBest) << setName;
                            EXPECT_EQ(Bytes(line.begin() + 1, line.begin() + 1 + std::ptrdiff_t(bytes)),
                                      expected[std::size_t(chosenBest)])
                                << setName;
                            const Tally chosenTally = referenceTally(expected[std::size_t(chosenBest)]);
                            EXPECT_EQ(chosen.zeros, chosenTally.zeros) << setName;
                            EXPECT_EQ(chosen.smallSteps, chosenTally.smallSteps) << setName;
                        }
                    }
                }
            }
        }
    }
    // Otherwise the table above would leave a filter's choice untried.
    for (int f = 0; f < 5; ++f)
        EXPECT_GT(wins[std::size_t(f)], 0) << "no row where filter " << f << " wins";
}

// Two pixels of three bytes, with the row above chosen so that each filter gives its own bytes, the
// mean rounds down, and the Paeth predictor picks each of its three neighbours.
TEST(PngFilter, EveryPathGivesTheFiltersBytes) {
    const Bytes row = {100, 0, 255, 101, 3, 250};
    const Bytes above = {90, 10, 127, 128, 255, 0};
    const Bytes expected[5] = {
        {100, 0, 255, 101, 3, 250},    {100, 0, 255, 1, 3, 251},    {10, 246, 128, 229, 4, 250},
        {55, 251, 192, 243, 132, 123}, {10, 246, 128, 229, 4, 123},
    };
    for (const Path path : runnablePaths()) {
        for (int f = 0; f < 5; ++f) {
            Bytes out(row.size());
            png_filter::Apply(path, f, row.data(), above.data(), row.size(), 3, out.data());
            EXPECT_EQ(out, expected[f]) << png_filter::nameOf(path) << ", filter " << f;
        }
    }
}

TEST(PngFilter, EveryPathPacksPixelsInTheFilesOrder) {
    const std::uint32_t literal = 0x80112233; // alpha 0x80, red 0x11, green 0x22, blue 0x33
    const int widths[] = {1, 2, 7, 8, 9, 15, 16, 17, 33, 1000};
    std::mt19937 random(3);
    for (const Path path : runnablePaths()) {
        for (const int channels : {3, 4}) {
            for (const int width : widths) {
                const std::string name = std::string(png_filter::nameOf(path)) + ", " +
                                         std::to_string(channels) + " channels, width " +
                                         std::to_string(width);
                std::vector<QRgb> pixels(static_cast<std::size_t>(width));
                for (QRgb& p : pixels)
                    p = random();
                pixels[0] = literal;
                Bytes expected;
                for (const QRgb p : pixels) {
                    expected.insert(expected.end(),
                                    {std::uint8_t(qRed(p)), std::uint8_t(qGreen(p)), std::uint8_t(qBlue(p))});
                    if (channels == 4)
                        expected.push_back(std::uint8_t(qAlpha(p)));
                }
                const std::size_t bytes = std::size_t(width * channels);
                Bytes out(bytes + Guard, GuardByte);
                png_filter::PackRow(path, pixels.data(), width, channels, out.data());
                expectGuardIntact(out, bytes, name);
                EXPECT_EQ(out[0], 0x11) << name;
                EXPECT_EQ(out[1], 0x22) << name;
                EXPECT_EQ(out[2], 0x33) << name;
                out.resize(bytes);
                EXPECT_EQ(out, expected) << name;
            }
        }
    }
}

} // namespace
