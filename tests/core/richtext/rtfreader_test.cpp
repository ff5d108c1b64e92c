// The RTF reader on documents as Windows rich edit controls and word processors write them.
#include "core/richtext/rtfreader.h"

#include <gtest/gtest.h>

#include "tests/core/richtext/rtftestsupport.h"

namespace {

// One sample: a name shown by SCOPED_TRACE, the raw RTF bytes, and the Describe() form its body
// must read to.
struct SSample {
    const char* what;
    QByteArray rtf;
    QString expected;  // Describe() of the body read
};

}  // namespace

// Each sample is a document as such programs write it. The expected strings show that character
// format carries across \par and \pard, that a run without \fs is 24 half-points, and that a face
// without \fcharset has charset -1.
TEST(rtfReader, ReadsWhatRichEditAndWordProcessorsWrite) {
    const SSample samples[] = {
        {"WordPad on Japanese Windows: CP932 pairs, trail bytes as ASCII and as \\\\",
         R"rtf({\rtf1\ansi\ansicpg932\deff0\deflang1033\deflangfe1041{\fonttbl{\f0\fswiss\fprq2\fcharset128 MS UI Gothic;}{\f1\fnil\fcharset128 \'82l\'82r \'83S\'83V\'83b\'83N;}}
{\colortbl ;\red255\green0\blue0;\red0\green0\blue255;}
{\*\generator Msftedit 5.41.21.2510;}\viewkind4\uc1\pard\lang1041\f0\fs20\'93\'fa\'8bL\par
\cf1\b\f1\fs24\'83\\\'83t\'83g\cf0\b0  \'95\\\'8e\'a6\par
\pard\qc\cf2\ul\i\'97\\\'92\'e8\ulnone\i0\par
}
)rtf",
         QStringLiteral("[MS UI Gothic,128,20]日記¶"
                        "[ＭＳ ゴシック,128,24,b,#ff0000]ソフト[ＭＳ ゴシック,128,24] 表示¶"
                        "<c>[ＭＳ ゴシック,128,24,iu,#0000ff]予定¶<c>")},
        {"rich edit: characters outside the code page as \\uN? (one unit of a pair each)",
         R"rtf({\rtf1\ansi\ansicpg932\deff0{\fonttbl{\f0\fnil\fcharset128 MS UI Gothic;}}
\uc1\pard\f0\fs18 \u26085?\u-162?\u54620?\u-10179?\u-8704?\par
}
)rtf",
         QStringLiteral("[MS UI Gothic,128,18]日～한😀¶")},
        {"a face in cp1252 inside a CP932 document: the font's character set decides",
         R"rtf({\rtf1\ansi\ansicpg932\deff0{\fonttbl{\f0\fnil\fcharset128 MS Gothic;}{\f1\fswiss\fcharset0 Arial;}}
\pard\f1\fs20 caf\'e9 na\'efve \'80\f0\'82\'a0\par
})rtf",
         QStringLiteral("[Arial,0,20]café naïve €[MS Gothic,128,20]あ¶")},
        {"\\ansicpg decides for a face without a character set",
         R"rtf({\rtf1\ansi\ansicpg932\deff0{\fonttbl{\f0 Osaka;}}\f0 \'93\'fa}
)rtf",
         QStringLiteral("[Osaka,-1,24]日")},
        {"Cyrillic and Greek faces, and an unknown code page read as Windows-1252",
         R"rtf({\rtf1\ansi\ansicpg1252{\fonttbl{\f0\fcharset204 Arial Cyr;}{\f1\fcharset161 Arial Greek;}{\f2\cpg12345 Odd;}}\f0 \'cf\'f0\'e8\'e2\'e5\'f2 \f1\'e1\f2\'e9})rtf",
         QStringLiteral("[Arial Cyr,204,24]Привет [Arial Greek,161,24]α[Odd,-1,24]é")},
        {"\\ansi alone is Windows-1252; no font table, no face",
         R"rtf({\rtf1\ansi \'e9t\'e9 \'93quoted\'94})rtf", QStringLiteral("[,-1,24]été “quoted”")},
        {"Word: \\upr, panose and \\falt in the font table, style sheet, info, pictures, objects "
         "and theme data skipped, \\uc2 fallback pairs, nested groups restore their formats",
         R"rtf({\rtf1\adeflang1025\ansi\ansicpg1252\uc1\adeff0\deff0\stshfdbch13\deflangfe1041{\fonttbl{\f0\froman\fcharset0\fprq2{\*\panose 02020603050405020304}Times New Roman;}
{\f13\fnil\fcharset128\fprq2{\*\panose 02020609040205080304}MS Mincho{\*\falt \'82l\'82r \'96\'be\'92\'a9};}}
{\colortbl;\red0\green0\blue0;\red0\green0\blue255;}
{\stylesheet{\ql \li0\ri0\widctlpar\rtlch\fcs1 \af0\afs24 \ltrch\fcs0 \fs24\lang1033\langfe1041\loch\f0\hich\af0\dbch\af13 \snext0 Normal;}}
{\*\generator Microsoft Word 11.0.0000;}{\info{\title Diary}{\author someone}{\creatim\yr2024\mo1\dy5}}
\paperw11906\paperh16838 \pard\plain \ltrpar\qc \li0\ri0\rtlch\fcs1 \af0\afs24 \ltrch\fcs0 \fs24\lang1033 {\rtlch\fcs1 \af0 \ltrch\fcs0 \b\cf2 Title}{\rtlch\fcs1 \af0 \ltrch\fcs0 \par }
\pard \ql {\f13 \uc2\u26085\'93\'fa\u35352\'8b\'4c}{ and {\i caf\'e9 {\ul nested}\~back}\par}
{\*\themedata 504b030414000600}{\pict{\*\picprop{\sp{\sn shapeType}{\sv 75}}}\wmetafile8\picw100\pich100 0100090000037a}
{\object\objemb{\*\objclass Paint.Picture}\objw100\objh100{\*\objdata 01050000020000000e}{\result{\pict\dibitmap0 ffff}}}Tail\tab x\line y}
)rtf",
         QStringLiteral("<c>[Times New Roman,0,24,b,#0000ff]Title¶"
                        "[MS Mincho,128,24]日記[Times New Roman,0,24] and "
                        "[Times New Roman,0,24,i]café [Times New Roman,0,24,iu]nested"
                        "[Times New Roman,0,24,i]\u00A0back¶"
                        "[Times New Roman,0,24]Tail→x↵y")},
        {"\\plain, \\b0, \\strike, \\cf0, named characters, \\- and hidden text",
         R"rtf({\rtf1\ansi\deff0{\fonttbl{\f0\fnil Calibri;}}{\colortbl;\red1\green2\blue3;}
\b\strike\cf1 A\plain B\b C\b0\strike1 D\strike0\cf0 E \emdash\lquote x\rquote\ldblquote y\rdblquote\bullet co\-op{\v hidden\par}\par
})rtf",
         QStringLiteral("[Calibri,-1,24,bs,#010203]A[Calibri,-1,24]B[Calibri,-1,24,b]C"
                        "[Calibri,-1,24,s]D[Calibri,-1,24]E —‘x’“y”•coop¶")},
        {"fields keep their result; bullets keep \\pntext, not \\pn; list text in a table",
         R"rtf({\rtf1\ansi\ansicpg932{\fonttbl{\f0\fnil\fcharset0 Arial;}}
{\field{\*\fldinst{HYPERLINK "http://example.com/"}}{\fldrslt{\ul\cf1 link}}}\par
{\pntext\f0 1.\tab}{\*\pn\pnlvlbody\pnf0\pnindent0\pnstart1\pndec{\pntxta.}}\f0 item\par
{\pn\pnlvlblt\pnf1\pnindent0{\pntxtb\'B7}}old\par
cell 1\cell cell 2\cell\row
})rtf",
         QStringLiteral("[,-1,24,u]link¶[Arial,0,24]1.→item¶[Arial,0,24]old¶"
                        "[Arial,0,24]cell 1→cell 2→¶")},
        {"a backslash before a line end is \\par; \\bin data is no text; raw Shift-JIS bytes",
         "{\\rtf1\\ansicpg932{\\fonttbl{\\f0\\fcharset128 MS Gothic;}}\\f0 one\\\r\ntwo"
         "{\\*\\blipuid x}\\bin4 {}\\\\z \x83\x5C\x95\\}",
         QStringLiteral("[MS Gothic,128,24]one¶[MS Gothic,128,24]twoz ソ表")},
        {"text after the document group is not read; a leading blank is",
         " \r\n{\\rtf1 inside}outside{\\b more}", QStringLiteral("[,-1,24]inside")},
    };
    // ASSERT_TRUE stops a sample whose read fails before Describe() dereferences it.
    for (const SSample& s : samples) {
        SCOPED_TRACE(s.what);
        const std::optional<CRichText> text = CRtfReader::Read(s.rtf);
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(Describe(*text), s.expected);
    }
}

// \line stays inside its paragraph as a line break, yet PlainText() writes it as "\n" like a
// paragraph end. The closing \par opens an empty fourth paragraph: "one..three", empty, "four",
// empty. That is why the count is 4 and the text ends in "\n".
TEST(rtfReader, PlainTextJoinsParagraphsAndLineBreaksWithNewLines) {
    const auto text = CRtfReader::Read(
        R"rtf({\rtf1\ansi{\fonttbl{\f0 A;}}\f0 one\line two\tab three\par\par four\par})rtf");
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->Paragraphs().size(), 4u);
    EXPECT_EQ(text->PlainText(), QStringLiteral("one\ntwo\tthree\n\nfour\n"));
}

TEST(rtfReader, FailsOnWhatIsNoRtfDocument) {
    const QByteArray notRtf[] = {
        "",
        "plain text",
        "{\\rtf",  // never closed
        "{\\rtf1 text without its closing brace",
        "{\\rtf1 {\\b bold} and an open {\\i group}",
        "{\\rtf1 a\\'",
        "\xEF\xBB\xBF{\\rtf1 a}",  // a UTF-8 byte order mark: not what RTF writers make
        "{\\rtf1 {\\*\\generator never closed}",
        "{\\rtf1 a\\bin99999 }}}}",  // the binary data runs over the end
        "{\\urtf1 a}",
        "<html>{\\rtf1 a}</html>",
    };
    for (const QByteArray& rtf : notRtf) {
        // The input is printed so a failure names which entry was read.
        EXPECT_FALSE(CRtfReader::Read(rtf).has_value()) << rtf.toStdString();
    }
}
