// CRtfBuilder: writes the RTF body of a diary entry the way a Japanese rich edit does.
//
// One font (MS UI Gothic, character set 128) and code page 932 in the header; ASCII goes
// out as it is (with \ { } escaped), every other UTF-16 unit as \uN? (N signed, "?" the
// one-byte fallback), a \par after each paragraph and \b ... \b0 around bold runs. The
// output is plain 7-bit ASCII, which any RTF reader opens.
#pragma once

#include <QByteArray>
#include <QString>

struct SDiaryBody;

class CRtfBuilder {
public:
    CRtfBuilder();

    void AddText(const QString& text, bool bold = false);
    void EndParagraph();
    // The finished document; the builder can be used again after Clear().
    QByteArray Finish();
    void Clear();

    // A whole body at once.
    static QByteArray FromBody(const SDiaryBody& body);

private:
    void AppendEscaped(const QString& text);

    QByteArray m_out;
    bool m_bold = false;
};
