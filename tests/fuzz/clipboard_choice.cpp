// Which of the clipboard's offered types is taken, and the header test of an offered BMP.
#include "image/ClipboardPicture.h"

#include "tests/fuzz/FuzzCheck.h"

#include <QByteArray>
#include <QByteArrayList>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Three parts, each ended by a blank line: the offered types one a line, the types the decoder
    // reads one a line, and the bytes offered as the BMP.
    const QByteArray raw =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype firstEnd = raw.indexOf("\n\n");
    const qsizetype secondEnd = firstEnd < 0 ? -1 : raw.indexOf("\n\n", firstEnd + 2);
    QStringList offered;
    for (const QByteArray& line : raw.left(firstEnd < 0 ? raw.size() : firstEnd).split('\n'))
        offered << QString::fromUtf8(line);
    const QByteArrayList decodable =
        firstEnd < 0 ? QByteArrayList() : raw.mid(firstEnd + 2, secondEnd - firstEnd - 2).split('\n');
    // Raw data, not a copy: the BMP part ends where libFuzzer's buffer ends, so that a read past it is
    // caught.
    const QByteArray bmp =
        secondEnd < 0 ? QByteArray()
                      : QByteArray::fromRawData(raw.constData() + secondEnd + 2, raw.size() - secondEnd - 2);

    for (const ClipboardChoice& choice :
         {ChooseClipboardForm(offered, decodable), ChooseClipboardForm(offered)}) {
        switch (choice.form) {
        case ClipboardForm::None:
            FUZZ_CHECK(choice.mime.isEmpty());
            break;
        case ClipboardForm::Bitmap:
            FUZZ_CHECK(offered.contains(choice.mime));
            FUZZ_CHECK(!choice.mime.startsWith(QLatin1String("image/svg")));
            break;
        case ClipboardForm::Vector:
            FUZZ_CHECK(choice.mime == QLatin1String(VectorPictureMime) && offered.contains(choice.mime));
            break;
        }
    }
    const ClipboardChoice chosen = ChooseClipboardForm(offered, decodable);
    FUZZ_CHECK(chosen.form != ClipboardForm::Bitmap || decodable.contains(chosen.mime.toLatin1()));

    (void)IsOpaqueBitfieldsBmp(bmp);
    return 0;
}
