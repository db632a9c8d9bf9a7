#pragma once

#include <QString>

#include <array>

// The formats a picture is converted to. Whatever differs between them is read from this table: the
// radio button that picks one, its encoder and whether that takes the quality setting, the background a
// picture is drawn on and previewed over, the names of converted files, which the clean-up of the
// convert folder recognises by their extensions, and the upload command's option that forces it.
enum class OutputFormat { Png, Jpeg, Webp };

struct OutputFormatRow {
    OutputFormat format;
    int radioId;           // the main window's radio button that picks the format
    const char* label;     // that button's text
    const char* mime;      // the encoder's MIME type, compared exactly
    const char* extension; // of converted files, lower case, without the dot
    const char* option;    // the upload command's option that forces the format, without its dashes
    const char* name;      // as that option's help names the format
    // Drawn over transparency and previewed over the checkerboard; otherwise over opaque white.
    bool keepsAlpha;
    // The encoder is given the quality setting; otherwise it keeps its own rule (PNG's would take the
    // number for a compression level).
    bool takesQuality;
    // A picture with alpha is written lossless instead, at the encoder's top quality: what would be
    // suggested as PNG keeps its edges.
    bool losslessWithAlpha;
};

inline constexpr std::array OutputFormats{
    OutputFormatRow{OutputFormat::Png, 1007, "PNG (best for graphics)", "image/png", "png", "png", "PNG",
                    true, false, false},
    OutputFormatRow{OutputFormat::Jpeg, 1008, "JPG (Best for photos)", "image/jpeg", "jpg", "jpeg", "JPEG",
                    false, true, false},
    OutputFormatRow{OutputFormat::Webp, 1009, "WebP", "image/webp", "webp", "webp", "WebP", true, true, true},
};

constexpr const OutputFormatRow& RowOf(OutputFormat format) {
    for (const OutputFormatRow& row : OutputFormats)
        if (row.format == format)
            return row;
    return OutputFormats.front(); // every format has its row
}

// The format suggested for a picture: the first that keeps alpha for one with alpha, the first that
// does not for an opaque one.
constexpr OutputFormat SuggestedOutputFormat(bool hasAlpha) {
    for (const OutputFormatRow& row : OutputFormats)
        if (row.keepsAlpha == hasAlpha)
            return row.format;
    return OutputFormats.front().format;
}

// The row of the format whose converted files end in extension, compared exactly; null for every other.
const OutputFormatRow* OutputFormatOfExtension(const QString& extension);

// The row of the format whose MIME type is exactly mime; null for every other type.
const OutputFormatRow* OutputFormatOfMime(const QString& mime);

// Whether a picture encoded as mime keeps its alpha; false for a type that is not in the table.
bool KeepsAlpha(const QString& mime);
