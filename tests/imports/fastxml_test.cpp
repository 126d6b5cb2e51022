// The scanner behind the bulk .xlsx parts: what it reads, and what it refuses.

#include "imports/fastxml.h"

#include <QBuffer>

#include <gtest/gtest.h>

using namespace lumo;

namespace {

// The document as a flat trace: "<name a=v>" for starts, "</name>" for ends, text as it is.
std::string trace(const QByteArray &xml, int maxDepth = 100)
{
    QBuffer buffer;
    buffer.setData(xml);
    buffer.open(QIODevice::ReadOnly);
    // The last argument is a size limit of 1 MiB. The 2 MiB text in the refusal test has to run
    // into it, so raising it here means enlarging that text as well.
    FastXml reader(&buffer, maxDepth, 1 << 20);
    std::string out;
    // The loop has two ways out: EndOfDocument, or a Failure thrown while reading. A refused
    // document therefore never yields a partial trace.
    for (;;) {
        switch (reader.next()) {
        case FastXml::StartElement:
            out += "<" + reader.name().toByteArray().toStdString();
            // Attributes are asked for by name in this fixed order, so the trace shows r, t, id
            // whatever their order in the source, and leaves out others such as xmlns.
            for (const char *a : {"r", "t", "id"})
                if (!reader.attribute(a).isNull())
                    out += std::string(" ") + a + "=" + reader.attribute(a).toByteArray().toStdString();
            out += ">";
            break;
        case FastXml::EndElement:
            out += "</" + reader.name().toByteArray().toStdString() + ">";
            break;
        case FastXml::Text:
            // Text is appended without a separator, so a run that arrives in several pieces, say
            // around an entity, reads the same as one piece.
            out += reader.text().toByteArray().toStdString();
            break;
        case FastXml::EndOfDocument:
            return out;
        }
    }
}

std::optional<FastXml::Error> errorOf(const QByteArray &xml, int maxDepth = 100)
{
    // The trace itself is dropped; only the exception counts. A document read to its end gives
    // nullopt, which equals none of the expected errors.
    try {
        trace(xml, maxDepth);
    } catch (const FastXml::Failure &f) {
        return f.error;
    }
    return std::nullopt;
}

TEST(SheetFastXml, ReadsWhatTheBulkPartsUse)
{
    const std::pair<const char *, const char *> cases[] = {
        {"<?xml version=\"1.0\"?>\n<a><b r=\"A1\" t='s'>x</b></a>", "<a><b r=A1 t=s>x</b></a>"},
        {"\xEF\xBB\xBF<a/>", "<a></a>"},                                                    // byte-order mark
        {"<x:a xmlns:x=\"u\"><x:c x:r=\"B2\"/></x:a>", "<a><c r=B2></c></a>"},              // prefixes
        {"<a>&lt;&gt;&amp;&quot;&apos;&#305;&#x131;</a>", "<a><>&\"'\xC4\xB1\xC4\xB1</a>"}, // entities
        {"<a r=\"1 &amp; 2\"/>", "<a r=1 & 2></a>"},
        {"<a><![CDATA[<b>&amp;]]></a>", "<a><b>&amp;</a>"},
        {"<!-- c --><a><!-- d -->x<?pi y?></a>\n<!-- e -->", "<a>x</a>"},
        {"<a\n  r = \"x>y\" ></a >", "<a r=x>y></a>"}, // '>' inside quotes
        {"<a xmlns=\"u\" id=\"7\"/>", "<a id=7></a>"},
    };
    for (const auto &[xml, expected] : cases) {
        SCOPED_TRACE(xml);
        EXPECT_EQ(trace(QByteArray(xml)), expected);
    }
    // UTF-16 parts are converted first.
    QByteArray utf16("\xFF\xFE", 2);
    // Each ASCII character becomes its own byte followed by a zero byte, which is UTF-16 in the
    // little-endian order the FF FE mark announces: "a" is 61 00.
    for (char c : std::string("<a>b</a>"))
        utf16 += QByteArray(1, c) + QByteArray(1, '\0');
    EXPECT_EQ(trace(utf16), "<a>b</a>");
}

TEST(SheetFastXml, RefusesWhatIsNotWellFormedOrSafe)
{
    using E = FastXml::Error;
    const std::pair<const char *, E> cases[] = {
        {"", E::Damaged},
        {"<a>", E::Damaged},
        {"<a></b>", E::Damaged},
        {"<a/><b/>", E::Damaged},
        {"<a/>x", E::Damaged},
        {"x<a/>", E::Damaged},
        {"<a r=1/>", E::Damaged},
        {"<a r=\"1/>", E::Damaged},
        {"<a r/>", E::Damaged},
        {"<a>&nbsp;</a>", E::Damaged},
        {"<a>&#0;</a>", E::Damaged},
        {"<a>&#xD800;</a>", E::Damaged},
        {"<a>&amp</a>", E::Damaged},
        {"<a><</a>", E::Damaged},
        {"<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>", E::UnsafeXml},
        {"<!ENTITY e \"x\"><a/>", E::UnsafeXml},
        {"<a><!DOCTYPE b></a>", E::UnsafeXml},
        {"<a><b><c><d/></c></b></a>", E::TooDeep},
    };
    for (const auto &[xml, expected] : cases) {
        SCOPED_TRACE(xml);
        // A depth of 3 admits a, b and c but not the fourth level, d. The other cases nest less
        // deeply, so the limit does not hide their own errors.
        EXPECT_EQ(errorOf(QByteArray(xml), 3), expected);
    }
    EXPECT_EQ(errorOf("<a>" + QByteArray(2 << 20, 'x') + "</a>"), E::TooLarge);
}

} // namespace
