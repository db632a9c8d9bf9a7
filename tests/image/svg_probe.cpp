// Draws each SVG document named on the command line every way the program draws one, between two
// marks that a tracer of its file calls sees: it asks after /glintpost-probe/drawing before the first
// and after /glintpost-probe/drawn after the last. The documents are read before the first mark.
#include "image/Conversion.h"
#include "image/Decoder.h"
#include "image/VectorPicture.h"

#include <QFile>

#include <cstdio>
#include <unistd.h>
#include <utility>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::pair<QString, QByteArray>> documents;
    for (int i = 1; i < argc; ++i) {
        QFile file(QString::fromLocal8Bit(argv[i]));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 2;
        }
        documents.emplace_back(file.fileName(), file.readAll());
    }
    // The decoders' plugins load on first use; that is not the documents' doing.
    DecodeImageBytes(QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8"
                                            "BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=="));

    ::access("/glintpost-probe/drawing", F_OK);
    for (const auto& [path, svg] : documents) {
        VectorPictureSize(svg);
        RenderVectorPicture(svg, {16, 16});
        QImage converted;
        (void)VectorConversionPicture(svg, {16, 16}, "image/png", converted); // only its file accesses count
        DecodeImageBytes(svg);
        DecodeImageFile(path);
    }
    ::access("/glintpost-probe/drawn", F_OK);
    return 0;
}
