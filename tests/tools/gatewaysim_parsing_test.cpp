// The simulator's readers on their own: HTTP framing fed in pieces, form bodies, recipient lists.
#include "formdata.h"
#include "httpparser.h"
#include "recipients.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace gatewaysim;

namespace {

// Feeds the bytes in slices of the given size and returns the state after the last one; mid()
// shortens the final slice by itself. Feeding goes on after Complete or Failed, so those states
// have to survive later slices. The size must be above zero, or the loop would not advance.
RequestParser::State feedInPieces(RequestParser &parser, const QByteArray &bytes, int piece)
{
    RequestParser::State state = parser.state();
    for (qsizetype i = 0; i < bytes.size(); i += piece)
        state = parser.feed(bytes.mid(i, piece));
    return state;
}

TEST(RequestParserTest, ARequestSplitAnywhereReadsTheSameAsWhole)
{
    const QByteArray fixed = "POST /zzz_get60.php HTTP/1.1\r\nHost: a\r\nContent-Length: 11\r\n\r\nkadi=okul&x";
    const QByteArray chunked =
        "POST /p HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nkadi\r\n7;a=b\r\n=okul&x\r\n0\r\nT: 1\r\n\r\n";
    for (const QByteArray &request : {fixed, chunked}) {
        for (int piece : {1, 2, 3, 5, 7, 64, 4096}) {
            SCOPED_TRACE(piece);
            RequestParser parser;
            ASSERT_EQ(feedInPieces(parser, request, piece), RequestParser::State::Complete)
                << parser.errorText().toStdString();
            EXPECT_EQ(parser.request().method, "POST");
            EXPECT_EQ(parser.request().body, "kadi=okul&x");
            EXPECT_EQ(parser.extraBytes(), 0);
        }
    }
}

TEST(RequestParserTest, LimitsAndFramingFaultsEndInAStatus)
{
    struct Case {
        const char *what;
        QByteArray bytes;
        int status;
    };
    RequestParser::Limits small;
    small.maxHeaderBytes = 256;
    small.maxHeaders = 3;
    small.maxBody = 10;
    const QList<Case> cases{
        {"header section over the cap", "GET / HTTP/1.1\r\nA: " + QByteArray(300, 'a') + "\r\n\r\n", 431},
        {"header section over the cap, not yet ended", "GET / HTTP/1.1\r\nA: " + QByteArray(300, 'a'), 431},
        {"too many headers", "GET / HTTP/1.1\r\nA: 1\r\nB: 2\r\nC: 3\r\nD: 4\r\n\r\n", 431},
        {"announced body over the cap", "POST / HTTP/1.1\r\nContent-Length: 11\r\n\r\n", 413},
        {"chunks over the cap", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n6\r\nabcdef\r\n6\r\n", 413},
        {"chunk size that is not hex", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 400},
        {"chunk data not followed by a line end", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabc", 400},
        {"negative length", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 400},
        {"huge length", "POST / HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n", 400},
        {"a space before the colon", "GET / HTTP/1.1\r\nHost : x\r\n\r\n", 400},
        {"control character in a value", "GET / HTTP/1.1\r\nHost: a\x01z\r\n\r\n", 400},
        {"target without a slash", "GET index.html HTTP/1.1\r\n\r\n", 400},
        {"method of lower-case garbage bytes",
         "G\xc3\x9c"
         "T / HTTP/1.1\r\n\r\n",
         400},
        {"request line too long", "GET /" + QByteArray(9000, 'a'), 414},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RequestParser parser(small);
        EXPECT_EQ(feedInPieces(parser, c.bytes, 3), RequestParser::State::Failed);
        EXPECT_EQ(parser.errorStatus(), c.status);
        EXPECT_FALSE(parser.errorText().isEmpty());
    }
}

TEST(RequestParserTest, BytesAfterTheRequestAreNoticed)
{
    RequestParser parser;
    // All bytes arrive in one call, so the parser must stop by itself after the two announced
    // bytes and count "EXTRA" as 5 left over.
    parser.feed("POST / HTTP/1.1\r\nContent-Length: 2\r\n\r\nabEXTRA");
    EXPECT_EQ(parser.state(), RequestParser::State::Complete);
    EXPECT_EQ(parser.request().body, "ab");
    EXPECT_EQ(parser.extraBytes(), 5);
    // The request has no Expect header, so no interim answer is due.
    EXPECT_FALSE(parser.expectsContinue());
}

TEST(FormDataTest, MultipartPartsBecomeFieldsInOrder)
{
    struct Case {
        const char *what;
        QByteArray boundary;
        QByteArray body;
        QList<QPair<QString, QString>> fields;
    };
    const QList<Case> cases{
        {"preamble, epilogue, empty value and a value with CRLF",
         "b1",
         "ignored preamble\r\n--b1\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n\r\n--b1\r\n"
         "content-disposition: form-data; name=b\r\n\r\nx\r\ny\r\n--b1--\r\nepilogue",
         {{QStringLiteral("a"), QString()}, {QStringLiteral("b"), QStringLiteral("x\r\ny")}}},
        {"a delimiter lookalike inside a value",
         "b2",
         "--b2\r\nContent-Disposition: form-data; name=\"m\"\r\n\r\nA\r\n--b2x and --b2\r\n--b2--\r\n",
         {{QStringLiteral("m"), QStringLiteral("A\r\n--b2x and --b2")}}},
        {"base64, quoted-printable and windows-1254 parts",
         "b3",
         "--b3\r\nContent-Disposition: form-data; name=\"e\"\r\nContent-Transfer-Encoding: base64\r\n\r\nxZ5lbmxpaw==\r\n"
         "--b3\r\nContent-Disposition: form-data; name=\"q\"\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\na=3Db=\r\nc\r\n"
         "--b3\r\nContent-Disposition: form-data; name=\"w\"\r\nContent-Type: text/plain; charset=windows-1254\r\n\r\n\xdd\xfe\xf0\r\n"
         "--b3--\r\n",
         {{QStringLiteral("e"), QStringLiteral("Şenlik")},
          {QStringLiteral("q"), QStringLiteral("a=bc")},
          {QStringLiteral("w"), QStringLiteral("İşğ")}}},
        {"escaped quote and an extended name",
         "b4",
         "--b4\r\nContent-Disposition: form-data; name=\"a\\\"b\"\r\n\r\n1\r\n"
         "--b4\r\nContent-Disposition: form-data; name=\"x\"; name*=UTF-8''%C3%A7\r\n\r\n2\r\n--b4--",
         {{QStringLiteral("a\"b"), QStringLiteral("1")}, {QStringLiteral("ç"), QStringLiteral("2")}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const FormData form = parseMultipart(c.body, c.boundary, 100);
        ASSERT_TRUE(form.ok()) << form.error.toStdString();
        QList<QPair<QString, QString>> got;
        for (const FormField &f : form.fields)
            got.append({f.name, f.value});
        EXPECT_EQ(got, c.fields);
    }
}

TEST(FormDataTest, HeaderValuesAndUrlEncodingReadAsPhpWould)
{
    // The type is lowered to small letters, but the boundary keeps its case and its final "=",
    // since it has to match the body byte for byte.
    const HeaderValue ct = parseHeaderValue("Multipart/Form-Data; charset=utf-8; boundary=\"boundary_.oOo._MTA=\"");
    EXPECT_EQ(ct.value, "multipart/form-data");
    EXPECT_EQ(ct.param("boundary").value_or(""), "boundary_.oOo._MTA=");
    EXPECT_EQ(ct.param("charset").value_or(""), "utf-8");
    EXPECT_FALSE(ct.param("name").has_value());

    // Plus signs must turn into spaces before percent decoding, or the "%2B" in "1+2%2B3" would
    // end up as a space too. "&&" yields no field, "b" has an empty value, the lone "%" stays as
    // written, "=e" has an empty name, and "x=y" survives because only the first "=" splits.
    const FormData form = parseUrlEncoded("a=1+2%2B3&&b&c=%C5%9F%&=e&d=x=y", 10);
    ASSERT_TRUE(form.ok());
    QList<QPair<QString, QString>> got;
    for (const FormField &f : form.fields)
        got.append({f.name, f.value});
    const QList<QPair<QString, QString>> expected{{QStringLiteral("a"), QStringLiteral("1 2+3")},
                                                  {QStringLiteral("b"), QString()},
                                                  {QStringLiteral("c"), QStringLiteral("ş%")},
                                                  {QString(), QStringLiteral("e")},
                                                  {QStringLiteral("d"), QStringLiteral("x=y")}};
    EXPECT_EQ(got, expected);
    // The byte FF cannot occur in UTF-8; the form is refused instead of getting a replacement
    // character.
    EXPECT_FALSE(parseUrlEncoded("a=%FF", 10).ok());
    // A value may begin with U+FEFF; it is a character of the value, not a byte-order mark.
    EXPECT_EQ(decodeUtf8("\xef\xbb\xbfx").value_or(QString()), QString(QChar(0xFEFF)) + u'x');
    // Three fields against a limit of two make an error, not a shortened form.
    EXPECT_FALSE(parseUrlEncoded("a=1&b=2&c=3", 2).ok());
}

TEST(RecipientTest, EntriesSplitOutsideTagsAndKeepNumberAndTagApart)
{
    struct Case {
        QString list;
        QString separators;
        QStringList entries;
    };
    const QList<Case> cases{
        {QStringLiteral("5321234567;;5331234567; ;"),
         QStringLiteral(";"),
         {QStringLiteral("5321234567"), QStringLiteral("5331234567")}},
        {QStringLiteral("#1 \"a;b#c\"#2;3"),
         QStringLiteral("#;"),
         {QStringLiteral("1 \"a;b#c\""), QStringLiteral("2"), QStringLiteral("3")}},
        {QStringLiteral("1\"open;2"), QStringLiteral(";"), {QStringLiteral("1\"open"), QStringLiteral("2")}},
        {QString(), QStringLiteral(";"), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(splitEntries(c.list, c.separators), c.entries) << c.list.toStdString();

    struct Entry {
        QString entry;
        QString number, tag, digits;
    };
    const QList<Entry> entries{
        {QStringLiteral("05321234567\"12_Ali Veli\""), QStringLiteral("05321234567"), QStringLiteral("12_Ali Veli"),
         QStringLiteral("05321234567")},
        {QStringLiteral(" 5441112233 \"Per:Ayşe\""), QStringLiteral("5441112233"), QStringLiteral("Per:Ayşe"),
         QStringLiteral("5441112233")},
        {QStringLiteral("+90 532 123 45 67"), QStringLiteral("+90 532 123 45 67"), QString(), QStringLiteral("905321234567")},
        {QStringLiteral("5321234567\"yarım"), QStringLiteral("5321234567"), QStringLiteral("yarım"),
         QStringLiteral("5321234567")},
    };
    for (const Entry &e : entries) {
        SCOPED_TRACE(e.entry.toStdString());
        const std::optional<Recipient> r = parseRecipient(e.entry, nullptr);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->number, e.number);
        EXPECT_EQ(r->tag, e.tag);
        EXPECT_EQ(r->digits, e.digits);
    }
    for (const QString &bad :
         {QStringLiteral("\"Ali\""), QStringLiteral("53-21"), QStringLiteral("5+321"), QStringLiteral("++5321")}) {
        QString error;
        EXPECT_FALSE(parseRecipient(bad, &error).has_value()) << bad.toStdString();
        EXPECT_TRUE(error.startsWith(QStringLiteral("Alıcı çözümlenemedi")));
    }
}

TEST(RecipientTest, UnitsDeliveryTimesAndPlaceholders)
{
    // The expected values fit length / 153 + 1 in whole numbers: 152 gives 1, 153 gives 2, 306
    // gives 3. Empty text still counts as one unit.
    EXPECT_EQ(smsUnits(QString()), 1);
    EXPECT_EQ(smsUnits(QString(152, u'a')), 1);
    EXPECT_EQ(smsUnits(QString(153, u'a')), 2);
    EXPECT_EQ(smsUnits(QString(306, u'a')), 3);

    // Read as day, month, year, hour and minute: 15 01 2027 13 05. The refused ones are a digit
    // short, 31 February, hour 24, a letter, and a blank that brings eleven digits up to the right
    // length.
    EXPECT_EQ(parseDeliveryTime(QStringLiteral("150120271305")), QDateTime(QDate(2027, 1, 15), QTime(13, 5)));
    for (const QString &bad : {QStringLiteral("15012027130"), QStringLiteral("310220271200"), QStringLiteral("150120272400"),
                               QStringLiteral("1501202713a5"), QStringLiteral(" 15012027130")})
        EXPECT_FALSE(parseDeliveryTime(bad).has_value()) << bad.toStdString();

    EXPECT_EQ(splitMessages(QStringLiteral("|a||b|")), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // Slots come in the order they appear, not sorted, and 0 and 17 fall outside 1 to 16.
    EXPECT_EQ(placeholderSlots(QStringLiteral("#a1##a16# #a17# #a0# #a2#")), (QList<int>{1, 16, 2}));
    QStringList values(16);
    // Slot n reads values[n - 1]. This value looks like a placeholder itself and must come out
    // unchanged, which shows that inserted text is not searched again.
    values[0] = QStringLiteral("#a2#");
    values[1] = QStringLiteral("İKİ");
    values[15] = QStringLiteral("on altı");
    EXPECT_EQ(fillPlaceholders(QStringLiteral("#a1#/#a2#/#a16#/#a17#"), values), QStringLiteral("#a2#/İKİ/on altı/#a17#"));
}

} // namespace
