#include "image/PngFilter.h"

#include "image/PngFilterPaths.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define GLINTPOST_PNG_FILTER_AVX2 1
// Only the functions so marked use AVX2, so that the rest of the program still runs on any x86-64.
// Every processor with AVX2 also counts bits in one instruction.
#define GLINTPOST_TARGET_AVX2 __attribute__((target("avx2,popcnt")))
#endif

namespace png_filter {
namespace {

enum Filter { None = 0, Sub = 1, Up = 2, Average = 3, Paeth = 4 };

inline std::uint8_t paethPredictor(int a, int b, int c) {
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    const int ab = pa <= pb ? a : b;
    const int abMin = pa <= pb ? pa : pb;
    return std::uint8_t(abMin <= pc ? ab : c);
}

// The filtered byte for x, from its neighbours: a to the left, b above and c above the left one.
template <int F> inline std::uint8_t filtered(int x, int a, int b, int c) {
    if constexpr (F == Sub)
        return std::uint8_t(x - a);
    else if constexpr (F == Up)
        return std::uint8_t(x - b);
    else if constexpr (F == Average)
        return std::uint8_t(x - ((a + b) >> 1));
    else if constexpr (F == Paeth)
        return std::uint8_t(x - paethPredictor(a, b, c));
    else
        return std::uint8_t(x);
}

inline std::uint32_t magnitude(std::uint8_t filtered) {
    // A filtered byte is a small signed difference: 255 is as cheap as 1.
    const int v = std::int8_t(filtered);
    return std::uint32_t(v < 0 ? -v : v);
}

// The neighbours of byte i; those beyond the picture's edges are 0.
struct Neighbours {
    int x, a, b, c;
};

inline Neighbours neighboursAt(const std::uint8_t* row, const std::uint8_t* above, std::size_t i,
                               std::size_t bpp) {
    return {row[i], i >= bpp ? row[i - bpp] : 0, above ? above[i] : 0,
            above && i >= bpp ? above[i - bpp] : 0};
}

void addCosts(const std::uint8_t* row, const std::uint8_t* above, std::size_t begin, std::size_t end,
              std::size_t bpp, std::array<std::uint64_t, 5>& costs) {
    for (std::size_t i = begin; i < end; ++i) {
        const auto [x, a, b, c] = neighboursAt(row, above, i, bpp);
        costs[None] += magnitude(filtered<None>(x, a, b, c));
        costs[Sub] += magnitude(filtered<Sub>(x, a, b, c));
        costs[Up] += magnitude(filtered<Up>(x, a, b, c));
        costs[Average] += magnitude(filtered<Average>(x, a, b, c));
        costs[Paeth] += magnitude(filtered<Paeth>(x, a, b, c));
    }
}

template <int F>
void applyRange(const std::uint8_t* row, const std::uint8_t* above, std::size_t begin, std::size_t end,
                std::size_t bpp, std::uint8_t* out, FilteredRow& counts) {
    for (std::size_t i = begin; i < end; ++i) {
        const auto [x, a, b, c] = neighboursAt(row, above, i, bpp);
        const std::uint8_t v = filtered<F>(x, a, b, c);
        out[i] = v;
        counts.zeros += v == 0;
        counts.smallSteps += std::uint8_t(v + 2) <= 4 && v != 0;
    }
}

void packPortable(const QRgb* pixels, int begin, int width, int channels, std::uint8_t* out) {
    out += std::size_t(begin) * std::size_t(channels);
    for (int x = begin; x < width; ++x, out += channels) {
        const QRgb p = pixels[x];
        out[0] = std::uint8_t(p >> 16);
        out[1] = std::uint8_t(p >> 8);
        out[2] = std::uint8_t(p);
        if (channels == 4)
            out[3] = std::uint8_t(p >> 24);
    }
}

// Calls apply<F>() with F the filter's number as a constant, so that each filter gets a loop of its own.
template <typename Apply> FilteredRow withFilter(int filter, const Apply& apply) {
    switch (filter) {
    case Sub:
        return apply.template operator()<Sub>();
    case Up:
        return apply.template operator()<Up>();
    case Average:
        return apply.template operator()<Average>();
    case Paeth:
        return apply.template operator()<Paeth>();
    default:
        return apply.template operator()<None>();
    }
}

#ifdef GLINTPOST_PNG_FILTER_AVX2

// The filters on 32 bytes at a time. On encoding each filter reads the raw neighbours only, so the bytes
// of a row are independent of each other and every lane works alone.
// Each vector loop ends with vzeroupper: GCC does not add it to functions that only a target attribute
// lets use AVX, and with the upper halves left dirty every SSE instruction after them, in the scalar tails
// here and in the compressors and Qt, pays for it.

struct Vectors {
    __m256i x, a, b, c;
};

GLINTPOST_TARGET_AVX2 inline __m256i loadAt(const std::uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// For i >= bpp; without a row above, b and c are 0.
template <bool HasAbove>
GLINTPOST_TARGET_AVX2 inline Vectors vectorsAt(const std::uint8_t* row, const std::uint8_t* above,
                                               std::size_t i, std::size_t bpp) {
    if constexpr (HasAbove)
        return {loadAt(row + i), loadAt(row + i - bpp), loadAt(above + i), loadAt(above + i - bpp)};
    else
        return {loadAt(row + i), loadAt(row + i - bpp), _mm256_setzero_si256(), _mm256_setzero_si256()};
}

GLINTPOST_TARGET_AVX2 inline __m256i absoluteDifference(__m256i u, __m256i v) {
    return _mm256_or_si256(_mm256_subs_epu8(u, v), _mm256_subs_epu8(v, u));
}

GLINTPOST_TARGET_AVX2 inline __m256i averagePredictor(__m256i a, __m256i b) {
    // pavgb rounds up; the filter rounds down, which differs by one where a + b is odd.
    const __m256i odd = _mm256_and_si256(_mm256_xor_si256(a, b), _mm256_set1_epi8(1));
    return _mm256_sub_epi8(_mm256_avg_epu8(a, b), odd);
}

// The Paeth predictor in bytes. pa = |b - c| and pb = |a - c| fit in a byte; pc = |(b - c) + (a - c)|
// does not, but is pa + pb where both differences have the same sign and |pa - pb| where they do not.
// Saturating it at 255 changes no comparison, since pa and pb never exceed 255.
GLINTPOST_TARGET_AVX2 inline __m256i paethPredictor(__m256i a, __m256i b, __m256i c) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i bOverC = _mm256_subs_epu8(b, c);
    const __m256i aOverC = _mm256_subs_epu8(a, c);
    const __m256i pa = _mm256_or_si256(bOverC, _mm256_subs_epu8(c, b));
    const __m256i pb = _mm256_or_si256(aOverC, _mm256_subs_epu8(c, a));
    // Where b == c (or a == c) pa (pb) is 0 and both ways give the same pc, whichever sign is taken.
    const __m256i signsDiffer =
        _mm256_xor_si256(_mm256_cmpeq_epi8(bOverC, zero), _mm256_cmpeq_epi8(aOverC, zero));
    const __m256i pc = _mm256_blendv_epi8(_mm256_adds_epu8(pa, pb), absoluteDifference(pa, pb), signsDiffer);
    const __m256i abMin = _mm256_min_epu8(pa, pb);
    const __m256i ab = _mm256_blendv_epi8(b, a, _mm256_cmpeq_epi8(abMin, pa));
    return _mm256_blendv_epi8(c, ab, _mm256_cmpeq_epi8(_mm256_min_epu8(abMin, pc), abMin));
}

template <int F> GLINTPOST_TARGET_AVX2 inline __m256i filteredVector(const Vectors& v) {
    if constexpr (F == Sub)
        return _mm256_sub_epi8(v.x, v.a);
    else if constexpr (F == Up)
        return _mm256_sub_epi8(v.x, v.b);
    else if constexpr (F == Average)
        return _mm256_sub_epi8(v.x, averagePredictor(v.a, v.b));
    else if constexpr (F == Paeth)
        return _mm256_sub_epi8(v.x, paethPredictor(v.a, v.b, v.c));
    else
        return v.x;
}

// Four partial sums of the bytes' magnitudes: |int8| is at most 128, which abs gives as the unsigned byte
// 0x80, and psadbw adds unsigned bytes.
GLINTPOST_TARGET_AVX2 inline __m256i addMagnitudes(__m256i sums, __m256i filtered) {
    return _mm256_add_epi64(sums, _mm256_sad_epu8(_mm256_abs_epi8(filtered), _mm256_setzero_si256()));
}

GLINTPOST_TARGET_AVX2 inline std::uint64_t total(__m256i sums) {
    std::uint64_t parts[4];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(parts), sums);
    return parts[0] + parts[1] + parts[2] + parts[3];
}

template <bool HasAbove>
GLINTPOST_TARGET_AVX2 std::array<std::uint64_t, 5>
costsAvx2(const std::uint8_t* row, const std::uint8_t* above, std::size_t bytes, std::size_t bpp) {
    std::array<std::uint64_t, 5> costs{};
    std::size_t i = std::min(bytes, bpp); // the first pixel has no left neighbour
    addCosts(row, above, 0, i, bpp, costs);
    __m256i none = _mm256_setzero_si256();
    __m256i sub = none, up = none, average = none, paeth = none;
    for (; i + 32 <= bytes; i += 32) {
        const Vectors v = vectorsAt<HasAbove>(row, above, i, bpp);
        none = addMagnitudes(none, filteredVector<None>(v));
        sub = addMagnitudes(sub, filteredVector<Sub>(v));
        average = addMagnitudes(average, filteredVector<Average>(v));
        if constexpr (HasAbove) {
            up = addMagnitudes(up, filteredVector<Up>(v));
            paeth = addMagnitudes(paeth, filteredVector<Paeth>(v));
        }
    }
    if constexpr (!HasAbove) {
        up = none;   // x - 0
        paeth = sub; // with b = c = 0 the predictor is a
    }
    costs[None] += total(none);
    costs[Sub] += total(sub);
    costs[Up] += total(up);
    costs[Average] += total(average);
    costs[Paeth] += total(paeth);
    _mm256_zeroupper();
    addCosts(row, above, i, bytes, bpp, costs);
    return costs;
}

template <int F, bool HasAbove>
GLINTPOST_TARGET_AVX2 FilteredRow applyAvx2(const std::uint8_t* row, const std::uint8_t* above,
                                            std::size_t bytes, std::size_t bpp, std::uint8_t* out) {
    FilteredRow counts;
    counts.filter = std::uint8_t(F);
    std::size_t i = std::min(bytes, bpp);
    applyRange<F>(row, above, 0, i, bpp, out, counts);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i two = _mm256_set1_epi8(2);
    const __m256i four = _mm256_set1_epi8(4);
    std::uint32_t zeros = 0;
    std::uint32_t withinTwo = 0; // -2 … 2, zeros included
    for (; i + 32 <= bytes; i += 32) {
        const __m256i v = filteredVector<F>(vectorsAt<HasAbove>(row, above, i, bpp));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), v);
        const __m256i shifted = _mm256_add_epi8(v, two);
        const auto zeroBits = unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, zero)));
        const auto nearBits =
            unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(shifted, four), shifted)));
        zeros += std::uint32_t(__builtin_popcount(zeroBits));
        withinTwo += std::uint32_t(__builtin_popcount(nearBits));
    }
    _mm256_zeroupper();
    counts.zeros += zeros;
    counts.smallSteps += withinTwo - zeros;
    applyRange<F>(row, above, i, bytes, bpp, out, counts);
    return counts;
}

// RGBA: each pixel's blue, green, red, alpha in memory, with red and blue swapped.
// RGB: the same without alpha, four pixels of each half packed to its low 12 bytes, then both halves
// joined into 24 bytes.
GLINTPOST_TARGET_AVX2 void packAvx2(const QRgb* pixels, int width, int channels, std::uint8_t* out) {
    int x = 0;
    if (channels == 4) {
        const __m256i order = _mm256_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15, 2, 1, 0,
                                               3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
        for (; x + 8 <= width; x += 8) {
            const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + x));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + std::size_t(x) * 4),
                                _mm256_shuffle_epi8(p, order));
        }
    } else {
        const __m256i order = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, 2, 1,
                                               0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
        const __m256i join = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
        for (; x + 8 <= width; x += 8) {
            const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + x));
            const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(p, order), join);
            std::uint8_t* to = out + std::size_t(x) * 3;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm256_castsi256_si128(packed));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(to + 16), _mm256_extracti128_si256(packed, 1));
        }
    }
    _mm256_zeroupper();
    packPortable(pixels, x, width, channels, out);
}

#endif

} // namespace

const char* nameOf(Path path) {
    return path == Path::Avx2 ? "AVX2" : "portable";
}

bool Runs(Path path) {
    if (path == Path::Portable)
        return true;
#ifdef GLINTPOST_PNG_FILTER_AVX2
    static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    return avx2;
#else
    return false;
#endif
}

Path Fastest() {
    static const Path fastest = Runs(Path::Avx2) ? Path::Avx2 : Path::Portable;
    return fastest;
}

void PackRow(Path path, const QRgb* pixels, int width, int channels, std::uint8_t* out) {
#ifdef GLINTPOST_PNG_FILTER_AVX2
    if (path == Path::Avx2)
        return packAvx2(pixels, width, channels, out);
#endif
    (void)path;
    packPortable(pixels, 0, width, channels, out);
}

std::array<std::uint64_t, 5> Costs(Path path, const std::uint8_t* row, const std::uint8_t* above,
                                   std::size_t bytes, int bytesPerPixel) {
    const auto bpp = std::size_t(bytesPerPixel);
#ifdef GLINTPOST_PNG_FILTER_AVX2
    if (path == Path::Avx2)
        return above ? costsAvx2<true>(row, above, bytes, bpp) : costsAvx2<false>(row, above, bytes, bpp);
#endif
    (void)path;
    std::array<std::uint64_t, 5> costs{};
    addCosts(row, above, 0, bytes, bpp, costs);
    return costs;
}

FilteredRow Apply(Path path, int filter, const std::uint8_t* row, const std::uint8_t* above,
                  std::size_t bytes, int bytesPerPixel, std::uint8_t* out) {
    const auto bpp = std::size_t(bytesPerPixel);
#ifdef GLINTPOST_PNG_FILTER_AVX2
    if (path == Path::Avx2) {
        return withFilter(filter, [&]<int F>() {
            return above ? applyAvx2<F, true>(row, above, bytes, bpp, out)
                         : applyAvx2<F, false>(row, above, bytes, bpp, out);
        });
    }
#endif
    (void)path;
    return withFilter(filter, [&]<int F>() {
        FilteredRow counts;
        counts.filter = std::uint8_t(F);
        applyRange<F>(row, above, 0, bytes, bpp, out, counts);
        return counts;
    });
}

FilteredRow FilterRow(Path path, const std::uint8_t* row, const std::uint8_t* above, std::size_t bytes,
                      int bytesPerPixel, std::uint8_t* out, PngFilters filters) {
    // The filters are costed first and only the winner is written, in a second pass over the same two rows,
    // which are still in the first level of cache: no scratch rows, and no copy of the winner.
    int best = Sub;
    if (filters != PngFilters::Sub) {
        const std::array<std::uint64_t, 5> costs = Costs(path, row, above, bytes, bytesPerPixel);
        const auto end = filters == PngFilters::NoneSubUp ? costs.begin() + Up + 1 : costs.end();
        best = int(std::min_element(costs.begin(), end) - costs.begin());
    }
    out[0] = std::uint8_t(best);
    return Apply(path, best, row, above, bytes, bytesPerPixel, out + 1);
}

} // namespace png_filter

void PackPngRow(const QRgb* pixels, int width, int channels, std::uint8_t* out) {
    png_filter::PackRow(png_filter::Fastest(), pixels, width, channels, out);
}

FilteredRow FilterPngRow(const std::uint8_t* row, const std::uint8_t* above, std::size_t bytes,
                         int bytesPerPixel, std::uint8_t* out, PngFilters filters) {
    return png_filter::FilterRow(png_filter::Fastest(), row, above, bytes, bytesPerPixel, out, filters);
}
