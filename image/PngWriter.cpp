#include "image/PngWriter.h"

#include "image/DeflateJoin.h"
#include "image/PngFilter.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageWriter>
#include <QThread>
#include <QtEndian>

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <thread>
#include <vector>

namespace {

// libdeflate's levels to start from. Photographs: level 4 already beats zlib's level 6 by some percent.
// Screens and drawings: level 5, whose lazy matching keeps most of them below zlib's.
constexpr int PhotographLevel = 4;
constexpr int DrawingLevel = 5;
// Where the starting level loses to zlib, as on smooth renders, textures and gradients (long runs of
// differences of one or two, where matches of a few bytes cost more than the literals they replace), the
// filters that suit such pictures (PngFilters) and the stronger levels still win at a fraction of zlib's
// time. Each band takes the filters whose block TrialLevel compresses best, then the first level from its
// start on whose stream of a slice so filtered is near enough (by the NearZlibPerMille below) to zlib's
// stream of the slice filtered as QImageWriter does; zlib itself, on those rows, only where none is.
constexpr int StrongestLevel = 8;
// libdeflate's greedy level 2 ranks the filters of a band as the stronger levels do, in about two thirds
// of level 5's time.
constexpr int TrialLevel = 2;
// How large a libdeflate slice may be against zlib's, in thousandths. QImageWriter's file is about 1.5
// per thousand larger than zlib's stream alone (libpng cuts it into IDAT chunks of 8 KiB), and files are
// judged against that file. A slice of a few rows judges its band only roughly, and not the same way on
// every kind of picture (measured on the benchmark corpus, renders and the writer test's pictures):
// - on photographs libdeflate's whole band comes out smaller against zlib's than its slice does, so a
//   slice this close is no larger than QImageWriter's would be, and keeps the band off the slow levels;
// - on renders, gradients and drawings it came out up to 2 % larger than its slice showed, as on a
//   smooth render whose file grew by 5 % with a slice allowed to be as large as zlib's.
constexpr std::size_t PhotographNearZlibPerMille = 1005;
constexpr std::size_t DrawingNearZlibPerMille = 980;
// zlib at QImageWriter's settings: level 6, filtered-data matching.
constexpr int ZlibLevel = 6;
// Level 6's own search, except that it follows each hash chain 96 links deep instead of 128: on the
// gradients that costs 0.2 to 0.3 % in size and saves a sixth of zlib's time.
struct ZlibTuning {
    int goodLength, lazyLength, niceLength, chain;
};
constexpr ZlibTuning BandZlibTuning = {8, 16, 128, 96};
// The block and the slice are these parts of the band, from its middle: enough to judge by, a few
// percent of the work. The filters need a longer run of rows than the level does, as what they win
// is mostly matches with the row above, which rows apart from each other would lose.
constexpr std::size_t BlockFraction = 16;
constexpr std::size_t MinBlockBytes = 64 * 1024;
constexpr std::size_t SliceFraction = 32;
constexpr std::size_t MinSliceBytes = 16 * 1024;
// Eight bands keep two cores busy to the end even where one part of the picture (a photograph in a
// page) costs far more than the rest; more bands only lose matches across their edges.
constexpr int MaxBands = 8;
// A band shorter than this compresses worse than it gains from running beside another one: each band
// learns its codes afresh, and libdeflate's bands cannot reach back across their edges.
constexpr std::size_t MinBandBytes = 256 * 1024;
// How the kinds of picture show in their filtered bytes (measured on the benchmark corpus): photographs
// leave few exact zeros (under 10 %, against 65 % and more elsewhere).
constexpr double PhotographZeros = 0.3;
// Pictures of flat colour (pixel art, flat drawings) filter to almost nothing but zeros and shrink to a
// few kilobytes, where what each band repeats at its edge (its own code tables, matches it cannot reach
// back for) is a percent of the file, and where compressing is quick anyway: two bands. Smooth renders
// leave 95 % zeros and need all their bands.
constexpr double RepeatedZeros = 0.98;
constexpr int RepeatedBands = 2;
// IDAT chunks are cut at this length; one chunk would do, but readers that check a chunk's CRC
// before using it then hold the whole stream twice.
constexpr std::size_t IdatLength = 1 << 20;
// deflate reuses the last 32 KiB of input as its window, so a band primed with that much of the band
// before it loses almost nothing at its edge.
constexpr std::size_t WindowBytes = 32 * 1024;

struct Layout {
    int width = 0;
    int height = 0;
    int channels = 0;          // 3 for RGB, 4 for RGBA
    std::size_t rowBytes = 0;  // pixel bytes of one row, without the filter byte
    std::size_t lineBytes = 0; // the filter byte and the pixel bytes
};

// The picture's rows as 32-bit pixels with straight alpha. Premultiplied rows are converted a few at a
// time by QImage itself, because QImageWriter converts them that way and its rounding differs from
// qUnpremultiply's: only the same conversion gives the same pixels.
class StraightRows {
public:
    explicit StraightRows(const QImage& image) : m_image(image) {}

    const QRgb* row(int y) {
        if (m_image.format() != QImage::Format_ARGB32_Premultiplied)
            return reinterpret_cast<const QRgb*>(m_image.constScanLine(y));
        if (y < m_first || y >= m_first + m_converted.height()) {
            m_first = y;
            const int rows = std::min(ChunkRows, m_image.height() - y);
            const QImage chunk(m_image.constScanLine(y), m_image.width(), rows, m_image.bytesPerLine(),
                               QImage::Format_ARGB32_Premultiplied);
            m_converted = chunk.convertToFormat(QImage::Format_ARGB32);
        }
        return reinterpret_cast<const QRgb*>(m_converted.constScanLine(y - m_first));
    }

private:
    static constexpr int ChunkRows = 16;
    const QImage& m_image;
    QImage m_converted;
    int m_first = 0;
};

// The cores this process may run on, which a container or a CPU set may limit to fewer than the machine's.
int coreCount() {
    return std::max(1, QThread::idealThreadCount());
}

// Runs work(0) … work(count - 1) on the cores, the calling thread included; each takes the next
// index that is free, so that a slow band does not hold the others up.
template <typename Work> void runOnCores(int count, const Work& work) {
    std::atomic<int> next{0};
    const auto loop = [&] {
        for (int i = next++; i < count; i = next++)
            work(i);
    };
    const int helpers = std::min(count, coreCount()) - 1;
    std::vector<std::jthread> threads;
    threads.reserve(std::size_t(std::max(helpers, 0)));
    for (int t = 0; t < helpers; ++t)
        threads.emplace_back(loop);
    loop();
}

struct Band {
    int firstRow = 0;
    int rows = 0;
    std::uint64_t zeros = 0; // filtered bytes of 0, with any filter
    PngFilters filters = PngFilters::Any;
    bool zlib = false;        // compressed by zlib, else by libdeflate
    int level = DrawingLevel; // libdeflate's
    std::vector<std::uint8_t> deflated;
    DeflateFinalBlock final; // of libdeflate's stream, where another follows
    std::uint32_t adler = 1;
    bool ok = true;
};

std::vector<Band> planBands(const Layout& layout) {
    const std::size_t total = layout.lineBytes * std::size_t(layout.height);
    const int wanted = int(std::clamp<std::size_t>(total / MinBandBytes, 1, MaxBands));
    const int count = std::min(wanted, layout.height);
    std::vector<Band> bands(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        bands[std::size_t(i)].firstRow = int(std::int64_t(layout.height) * i / count);
        const int end = int(std::int64_t(layout.height) * (i + 1) / count);
        bands[std::size_t(i)].rows = end - bands[std::size_t(i)].firstRow;
    }
    return bands;
}

// The bands joined into count bands or fewer, of neighbours, each as long as the others within a band.
std::vector<Band> joinedBands(const std::vector<Band>& bands, int count) {
    if (int(bands.size()) <= count)
        return bands;
    std::vector<Band> joined(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < bands.size(); ++i) {
        Band& into = joined[i * std::size_t(count) / bands.size()];
        if (into.rows == 0)
            into.firstRow = bands[i].firstRow;
        into.rows += bands[i].rows;
        into.zeros += bands[i].zeros;
    }
    return joined;
}

// Packs and filters count rows from first into out, line after line; how many filtered bytes are 0.
std::uint64_t filterRows(const QImage& image, const Layout& layout, int first, int count, PngFilters filters,
                         std::uint8_t* out) {
    std::vector<std::uint8_t> rows(2 * layout.rowBytes);
    std::uint8_t* above = nullptr;
    std::uint8_t* current = rows.data();
    StraightRows source(image);
    if (first > 0) {
        above = rows.data() + layout.rowBytes;
        PackPngRow(source.row(first - 1), layout.width, layout.channels, above);
    }
    std::uint64_t zeros = 0;
    for (int y = first; y < first + count; ++y, out += layout.lineBytes) {
        PackPngRow(source.row(y), layout.width, layout.channels, current);
        zeros += FilterPngRow(current, above, layout.rowBytes, layout.channels, out, filters).zeros;
        std::swap(current, above);
        if (!current)
            current = rows.data() + layout.rowBytes;
    }
    return zeros;
}

// The filtered line of a row, for reading or for writing.
template <typename Byte> Byte* lineOf(Byte* filtered, const Layout& layout, int row) {
    return filtered + std::size_t(row) * layout.lineBytes;
}

// Raw deflate with zlib at QImageWriter's settings into out, primed with the primed bytes before begin.
// Unless finishing, it ends on a byte boundary with a non-final empty stored block (a full flush), so
// that what follows joins on.
bool zlibDeflate(const std::uint8_t* begin, std::size_t length, std::size_t primed, bool finish,
                 std::vector<std::uint8_t>& out) {
    z_stream stream{};
    if (deflateInit2(&stream, ZlibLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_FILTERED) != Z_OK)
        return false;
    deflateTune(&stream, BandZlibTuning.goodLength, BandZlibTuning.lazyLength, BandZlibTuning.niceLength,
                BandZlibTuning.chain);
    if (primed > 0)
        deflateSetDictionary(&stream, begin - primed, uInt(primed));
    // A full flush adds an empty stored block and may need a few bytes of the bound's slack.
    out.resize(deflateBound(&stream, uLong(length)) + 16);
    stream.next_in = const_cast<Bytef*>(begin);
    stream.avail_in = uInt(length);
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    const int status = deflate(&stream, finish ? Z_FINISH : Z_FULL_FLUSH);
    out.resize(out.size() - stream.avail_out);
    deflateEnd(&stream);
    return finish ? status == Z_STREAM_END : status == Z_OK && stream.avail_in == 0;
}

// Raw deflate of one band with zlib, primed with the end of the band before, so that the band loses
// almost nothing at its edge.
void zlibBand(const std::uint8_t* filtered, const Layout& layout, Band& band, bool last) {
    const std::uint8_t* begin = lineOf(filtered, layout, band.firstRow);
    const std::size_t primed =
        std::min<std::size_t>(WindowBytes, std::size_t(band.firstRow) * layout.lineBytes);
    band.ok = zlibDeflate(begin, std::size_t(band.rows) * layout.lineBytes, primed, last, band.deflated);
}

struct CompressorDeleter {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

// Raw deflate with libdeflate, as a stream of its own; empty when it fails.
std::vector<std::uint8_t> libdeflateStream(const std::uint8_t* begin, std::size_t length, int level) {
    const std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
        libdeflate_alloc_compressor(level));
    if (!compressor)
        return {};
    std::vector<std::uint8_t> deflated(libdeflate_deflate_compress_bound(compressor.get(), length));
    deflated.resize(
        libdeflate_deflate_compress(compressor.get(), begin, length, deflated.data(), deflated.size()));
    return deflated;
}

// Raw deflate of one band with libdeflate. libdeflate can neither flush nor start from the band before,
// so the band is a stream of its own for DeflateJoiner, and its first matches cannot reach back across
// its edge.
void libdeflateBand(const std::uint8_t* filtered, const Layout& layout, Band& band, int level) {
    const std::uint8_t* begin = lineOf(filtered, layout, band.firstRow);
    band.deflated = libdeflateStream(begin, std::size_t(band.rows) * layout.lineBytes, level);
    band.ok = !band.deflated.empty();
}

// How the bands of one picture are compressed.
struct Compression {
    PngDeflater deflater = PngDeflater::Automatic; // Automatic: each band by its block and slice
    int level = DrawingLevel;                      // libdeflate's, or the first one a slice tries
    std::size_t nearZlibPerMille = DrawingNearZlibPerMille;
};

// Whether libdeflate's stream of a slice is close enough to zlib's to take libdeflate for the band.
bool nearZlib(double ours, std::size_t theirs, const Compression& compression) {
    return ours * 1000 <= double(theirs) * double(compression.nearZlibPerMille);
}

// The length of libdeflate's stream of the rows at the level; none when it fails.
std::size_t libdeflateLength(const std::uint8_t* rows, std::size_t length, int level) {
    const std::size_t deflated = libdeflateStream(rows, length, level).size();
    return deflated > 0 ? deflated : SIZE_MAX;
}

struct RowRange {
    int first = 0;
    int count = 0;
};

// Whole rows from the middle of the band: a fraction of it, or at least the bytes given.
RowRange middleOf(const Layout& layout, const Band& band, std::size_t fraction, std::size_t atLeast) {
    const std::size_t wanted = std::max(std::size_t(band.rows) * layout.lineBytes / fraction, atLeast);
    const int count = int(
        std::min<std::size_t>(std::size_t(band.rows), (wanted + layout.lineBytes - 1) / layout.lineBytes));
    return {band.firstRow + (band.rows - count) / 2, count};
}

// Chooses the band's filters and compressor, filtered with any filter in filtered: the filters whose
// block libdeflate compresses best at TrialLevel, then libdeflate at the first level from start to the
// strongest whose stream of the slice inside that block is near zlib's of the slice in filtered, else
// zlib on the rows in filtered.
void chooseCompression(const QImage& image, std::uint8_t* filtered, const Layout& layout, Band& band,
                       const Compression& compression) {
    const int start = compression.level;
    const RowRange block = middleOf(layout, band, BlockFraction, MinBlockBytes);
    const RowRange slice = middleOf(layout, band, SliceFraction, MinSliceBytes); // within the block
    const std::size_t blockLength = std::size_t(block.count) * layout.lineBytes;
    const std::size_t length = std::size_t(slice.count) * layout.lineBytes;
    const std::size_t sliceAt = std::size_t(slice.first - block.first) * layout.lineBytes;
    band.filters = PngFilters::Any;
    band.zlib = false;
    band.level = start;
    std::vector<std::uint8_t> theirs;
    if (!zlibDeflate(lineOf(filtered, layout, slice.first), length, 0, true, theirs))
        return; // libdeflate then, which fails on its own if memory is short
    const std::uint8_t* anyFilter = lineOf(filtered, layout, block.first);
    const std::uint8_t* best = anyFilter;
    const std::size_t anyLength = libdeflateLength(anyFilter, blockLength, TrialLevel);
    std::size_t bestLength = anyLength;
    std::vector<std::uint8_t> chosen(blockLength), trial(blockLength);
    for (const PngFilters filters : {PngFilters::NoneSubUp, PngFilters::Sub}) {
        filterRows(image, layout, block.first, block.count, filters, trial.data());
        if (const std::size_t deflated = libdeflateLength(trial.data(), blockLength, TrialLevel);
            deflated < bestLength) {
            bestLength = deflated;
            band.filters = filters;
            std::swap(chosen, trial);
            best = chosen.data();
        }
    }
    if (bestLength == SIZE_MAX)
        return;
    // What the other filters win is mostly matches with the rows above, which a few rows show only in
    // part: the slice's stream counts with the block's gain instead of the slice's own.
    double gainOnBlock = 1, gainOnSlice = 1;
    if (band.filters != PngFilters::Any) {
        const std::size_t anySlice = libdeflateLength(anyFilter + sliceAt, length, TrialLevel);
        const std::size_t bestSlice = libdeflateLength(best + sliceAt, length, TrialLevel);
        if (anySlice == SIZE_MAX || bestSlice == SIZE_MAX)
            return;
        gainOnBlock = double(bestLength) / double(anyLength);
        gainOnSlice = double(bestSlice) / double(anySlice);
    }
    for (int level = start; level <= std::max(start, StrongestLevel); ++level) {
        const std::size_t deflated = libdeflateLength(best + sliceAt, length, level);
        if (deflated != SIZE_MAX &&
            nearZlib(double(deflated) * gainOnBlock / gainOnSlice, theirs.size(), compression)) {
            band.level = level;
            return;
        }
    }
    band.filters = PngFilters::Any;
    band.zlib = true;
}

// Ends the zlib stream with the checksum of the whole, combined from the bands' own.
void appendChecksum(std::vector<std::uint8_t>& stream, const Layout& layout, const std::vector<Band>& bands) {
    uLong adler = 1;
    for (const Band& band : bands)
        adler = adler32_combine(adler, band.adler, z_off_t(std::size_t(band.rows) * layout.lineBytes));
    std::uint8_t trailer[4];
    qToBigEndian<std::uint32_t>(std::uint32_t(adler), trailer);
    stream.insert(stream.end(), std::begin(trailer), std::end(trailer));
}

// Chooses each band's filters and compressor, and filters again the bands that take other filters than
// those in filtered. This ends before any band is compressed, as zlib primes each band with the end of
// the band before.
void chooseForBands(const QImage& image, std::uint8_t* filtered, const Layout& layout,
                    std::vector<Band>& bands, Compression compression) {
    runOnCores(int(bands.size()), [&](int i) {
        Band& band = bands[std::size_t(i)];
        if (compression.deflater != PngDeflater::Automatic) {
            band.zlib = compression.deflater == PngDeflater::Zlib;
            band.level = compression.level;
            return;
        }
        chooseCompression(image, filtered, layout, band, compression);
        if (band.filters != PngFilters::Any)
            filterRows(image, layout, band.firstRow, band.rows, band.filters,
                       lineOf(filtered, layout, band.firstRow));
    });
}

// The zlib stream of the filtered rows, compressed band by band on all cores as chosen for each; empty
// when that fails.
std::vector<std::uint8_t> zlibStream(const std::uint8_t* filtered, const Layout& layout,
                                     std::vector<Band>& bands) {
    runOnCores(int(bands.size()), [&](int i) {
        Band& band = bands[std::size_t(i)];
        const bool last = std::size_t(i) + 1 == bands.size();
        if (band.zlib)
            zlibBand(filtered, layout, band, last);
        else
            libdeflateBand(filtered, layout, band, band.level);
        if (!band.zlib && !last)
            band.final = FindDeflateFinalBlock(band.deflated.data(), band.deflated.size());
        const std::uint8_t* begin = lineOf(filtered, layout, band.firstRow);
        band.adler = std::uint32_t(libdeflate_adler32(1, begin, std::size_t(band.rows) * layout.lineBytes));
    });
    DeflateJoiner joined;
    joined.bytes() = {0x78, 0x9c}; // the zlib header: deflate with a 32 KiB window, default level
    for (std::size_t i = 0; i < bands.size(); ++i) {
        const Band& band = bands[i];
        if (!band.ok)
            return {};
        // zlib's bands end with a flush already; libdeflate's end with a final block of their own.
        if (band.zlib) {
            joined.bytes().insert(joined.bytes().end(), band.deflated.begin(), band.deflated.end());
        } else if (!(i + 1 == bands.size()
                         ? joined.Append(band.deflated.data(), band.deflated.size(), true)
                         : joined.Append(band.deflated.data(), band.deflated.size(), band.final))) {
            return {};
        }
    }
    appendChecksum(joined.bytes(), layout, bands);
    return std::move(joined.bytes());
}

void appendChunk(QByteArray& file, const char* type, const char* data, std::size_t length) {
    char head[8];
    qToBigEndian<std::uint32_t>(std::uint32_t(length), head);
    std::memcpy(head + 4, type, 4);
    file.append(head, 8);
    file.append(data, qsizetype(length));
    std::uint32_t crc = std::uint32_t(libdeflate_crc32(0, type, 4));
    if (length > 0) // the checksum of no buffer at all is the initial value, whatever crc says
        crc = std::uint32_t(libdeflate_crc32(crc, data, length));
    char tail[4];
    qToBigEndian<std::uint32_t>(crc, tail);
    file.append(tail, 4);
}

// The chunks that QImageWriter writes for the picture's colour space, as it writes them: taken from its
// file of one pixel with that colour space, so that its choice of chunks (iCCP, or sRGB with gAMA and
// cHRM), the profile's name made a PNG keyword and the profiles libpng refuses are its own in every
// version. None for a picture without a colour space; nothing when QImageWriter cannot write that pixel,
// which it then cannot write the picture with either.
std::optional<QByteArray> colourChunks(const QImage& image) {
    if (!image.colorSpace().isValid())
        return QByteArray();
    QImage pixel(1, 1, image.format());
    pixel.fill(0);
    pixel.setColorSpace(image.colorSpace());
    QByteArray file;
    QBuffer buffer(&file);
    buffer.open(QIODevice::WriteOnly);
    if (!QImageWriter(&buffer, "png").write(pixel))
        return std::nullopt;
    // Every chunk between the header and the pixels but the resolution, which is the picture's own.
    QByteArray chunks;
    for (qsizetype at = 8; at + 12 <= file.size();) {
        const qsizetype length = qsizetype(qFromBigEndian<std::uint32_t>(file.constData() + at)) + 12;
        const QByteArrayView type(file.constData() + at + 4, 4);
        if (type == "IDAT" || at + length > file.size())
            break;
        if (type != "IHDR" && type != "pHYs")
            chunks.append(file.constData() + at, length);
        at += length;
    }
    return chunks;
}

QByteArray encode(const QImage& image, PngDeflater deflater) {
    const std::optional<QByteArray> colour = colourChunks(image);
    if (!colour)
        return {};
    Layout layout;
    layout.width = image.width();
    layout.height = image.height();
    layout.channels = image.format() == QImage::Format_RGB32 ? 3 : 4;
    layout.rowBytes = std::size_t(layout.width) * std::size_t(layout.channels);
    layout.lineBytes = layout.rowBytes + 1;
    const std::size_t filteredLength = layout.lineBytes * std::size_t(layout.height);

    std::unique_ptr<std::uint8_t[]> filtered(new std::uint8_t[filteredLength]);
    std::vector<Band> bands = planBands(layout);
    runOnCores(int(bands.size()), [&](int i) {
        Band& band = bands[std::size_t(i)];
        band.zeros = filterRows(image, layout, band.firstRow, band.rows, PngFilters::Any,
                                lineOf(filtered.get(), layout, band.firstRow));
    });

    std::uint64_t zeros = 0;
    for (const Band& band : bands)
        zeros += band.zeros;
    const double pixelBytes = double(layout.rowBytes) * double(layout.height);
    const bool photograph = double(zeros) < PhotographZeros * pixelBytes;
    if (double(zeros) >= RepeatedZeros * pixelBytes)
        bands = joinedBands(bands, RepeatedBands);
    chooseForBands(image, filtered.get(), layout, bands,
                   photograph ? Compression{deflater, PhotographLevel, PhotographNearZlibPerMille}
                              : Compression{deflater, DrawingLevel, DrawingNearZlibPerMille});
    std::vector<std::uint8_t> stream = zlibStream(filtered.get(), layout, bands);
    if (stream.empty() && deflater != PngDeflater::Zlib) {
        // libdeflate's bands did not join (which would be a fault of ours) or memory ran short; zlib's
        // bands need no joining, and take the rows as they are filtered.
        for (Band& band : bands)
            band.zlib = true;
        stream = zlibStream(filtered.get(), layout, bands);
    }
    filtered.reset();
    if (stream.empty())
        return {};

    QByteArray file;
    file.reserve(qsizetype(stream.size() + stream.size() / IdatLength * 12 + 128));
    file.append("\x89PNG\r\n\x1a\n", 8);
    char header[13];
    qToBigEndian<std::uint32_t>(std::uint32_t(layout.width), header);
    qToBigEndian<std::uint32_t>(std::uint32_t(layout.height), header + 4);
    header[8] = 8;                            // bits per sample
    header[9] = layout.channels == 4 ? 6 : 2; // colour type: RGBA or RGB
    header[10] = header[11] = header[12] = 0; // deflate, adaptive filters, not interlaced
    appendChunk(file, "IHDR", header, sizeof header);
    file.append(*colour);
    // QImageWriter states the resolution whenever the picture has one, and every QImage has.
    if (image.dotsPerMeterX() > 0 || image.dotsPerMeterY() > 0) {
        char physical[9];
        qToBigEndian<std::uint32_t>(std::uint32_t(image.dotsPerMeterX()), physical);
        qToBigEndian<std::uint32_t>(std::uint32_t(image.dotsPerMeterY()), physical + 4);
        physical[8] = 1; // per metre
        appendChunk(file, "pHYs", physical, sizeof physical);
    }
    for (std::size_t at = 0; at < stream.size(); at += IdatLength) {
        const std::size_t length = std::min(IdatLength, stream.size() - at);
        appendChunk(file, "IDAT", reinterpret_cast<const char*>(stream.data() + at), length);
    }
    appendChunk(file, "IEND", nullptr, 0);
    return file;
}

} // namespace

bool PngEncodes(const QImage& image) {
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        break;
    default:
        return false;
    }
    // QImageWriter writes text and an offset as chunks of their own, which Convert never asks for.
    return !image.isNull() && image.textKeys().isEmpty() && image.offset().isNull();
}

QByteArray EncodePng(const QImage& image, PngDeflater deflater) {
    if (!PngEncodes(image))
        return {};
    try {
        return encode(image, deflater);
    } catch (const std::bad_alloc&) {
        return {}; // the caller reports the failed encoding
    }
}
