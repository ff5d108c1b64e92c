// Fuzz target: the RTF reader, on any bytes. What it reads must come back through the
// writer: the writer's document reads again, with the same text (less the control
// characters the writer has no form for).
#include <QString>

#include "core/richtext/rtfreader.h"
#include "core/richtext/rtfwriter.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

QString WithoutControls(QString text) {
    text.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        return (u < 0x20 && u != u'\t' && u != u'\n') || u == 0x7F;
    });
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<CRichText> text = CRtfReader::Read(Fuzz::Bytes(data, size));
    if (!text) return 0;
    const QByteArray rtf = CRtfWriter::Write(*text);
    const std::optional<CRichText> back = CRtfReader::Read(rtf);
    FUZZ_EXPECT(back.has_value());
    FUZZ_EXPECT(WithoutControls(back->PlainText()) == WithoutControls(text->PlainText()));
    return 0;
}
