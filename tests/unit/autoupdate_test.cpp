/*
 * Checks the update code from the request page to the handover, without network or real
 * cryptography. The response tests share one path: Genuine() fills in a consistent set of parts, a
 * test spoils one of them, Text() turns the parts into response text and Check() judges it against
 * a fixed request state. FakeCrypto must both build the parts and check them, since its digests
 * match no real SHA-256. The other tests feed tables of inputs straight to the pure rules, with
 * the values on both sides of each limit.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "autoupdate/base64.h"
#include "autoupdate/handover_rules.h"
#include "autoupdate/request_page.h"
#include "autoupdate/response_fields.h"
#include "autoupdate/update_check.h"
#include "autoupdate/update_rules.h"

namespace {

// Turns each byte into one UTF-16 unit without decoding, so it suits ASCII text.
std::u16string U16(std::string_view s) { return std::u16string(s.begin(), s.end()); }

TEST(UpdateBase64, EncodesAndDecodesWithAndWithoutPadding) {
    const struct {
        const char* bytes;
        const char* text;
    } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"},
                 {"\xff\xfe\x00\x01", "//4AAQ=="}};
    for (const auto& c : cases) {
        // This input holds a zero byte, where a string built from the plain pointer would stop
        // after two bytes; the explicit length keeps all four.
        const std::string bytes = c.bytes[0] == '\xff' ? std::string("\xff\xfe\x00\x01", 4) : std::string(c.bytes);
        EXPECT_EQ(Base64Encode(bytes), c.text);
        EXPECT_EQ(Base64Decode(c.text), bytes) << c.text;
    }
    // Padding may be left out: two characters carry 12 bits, enough for one byte, and three carry
    // 18, enough for two.
    EXPECT_EQ(Base64Decode("Zg"), "f");
    EXPECT_EQ(Base64Decode("Zm8"), "fo");
}

TEST(UpdateBase64, RejectsInvalidText) {
    // Covers a lone leftover character (6 bits make no byte), padding that is short, surplus or in
    // the middle, and characters outside the alphabet, blanks and line ends included. Failure is
    // an empty optional, which differs from the empty string that "" decodes to.
    for (const char* bad : {"Z", "Zg=", "Zm9v=", "====", "Zg==Zg==", "Zm9v!", "Zm 9v", "Zm9v\n", "Zm9vY"})
        EXPECT_FALSE(Base64Decode(bad).has_value()) << bad;
}

TEST(UpdateResponseFields, LinesNamesAndFirstWins) {
    CResponseFields f;
    // Four fields survive: A keeps its first value, B is split at its first '=' only, a is a name
    // apart from A, and Empty is present with no text. Lines without '=' are skipped, and Last is
    // lost because no LF ends it.
    f.Parse(u"head\r\nA=1\r\nB=x=y\nA=2\nno field\na=lower\nEmpty=\nLast=dropped");
    EXPECT_EQ(f.Get(u"A"), u"1");
    EXPECT_EQ(f.Get(u"B"), u"x=y");
    EXPECT_EQ(f.Get(u"a"), u"lower");
    EXPECT_EQ(f.Get(u"Empty"), u"");
    EXPECT_FALSE(f.Get(u"Last").has_value());
    EXPECT_FALSE(f.Get(u"head").has_value());
    EXPECT_FALSE(f.Get(u"b").has_value());
    EXPECT_EQ(f.Count(), 4u);
    // A second Parse starts afresh: the four earlier fields are gone as well.
    f.Parse(u"X=1\r");  // a CR alone ends no line
    EXPECT_EQ(f.Count(), 0u);
}

TEST(UpdateRules, StrictLengths) {
    // Digits alone count, leading zeros are fine, and the value must fit 32 bits: 4294967295 is
    // the last one accepted, 4294967296 is refused instead of wrapping to 0. Signs and blanks are
    // refused on either side.
    const struct {
        const char16_t* text;
        std::optional<uint32_t> value;
    } cases[] = {{u"0", 0u},        {u"12", 12u},          {u"007", 7u},          {u"4294967295", 4294967295u},
                 {u"-1", {}},       {u"12a", {}},          {u"4294967296", {}},   {u"99999999999999999999", {}},
                 {u"", {}},         {u" 5", {}},           {u"+5", {}},           {u"5 ", {}}};
    for (const auto& c : cases) EXPECT_EQ(ParseStrictLength(c.text), c.value) << std::string(c.text, c.text + 0);
}

TEST(UpdateRules, TokenArithmeticWrapsAtThirtyTwoBits) {
    EXPECT_EQ(UpdateTokenAt(0), 0u);
    EXPECT_EQ(UpdateTokenAt(1), kTokenFactor);
    EXPECT_EQ(UpdateTokenAt(1700000000), static_cast<uint32_t>(1700000000ull * kTokenFactor));
    // 0x100000001 is 2^32 + 1, so the product modulo 2^32 is the same as for one second.
    EXPECT_EQ(UpdateTokenAt(0x100000001ull), kTokenFactor);  // seconds beyond 32 bits wrap too
    EXPECT_EQ(TokenEcho(0xFFFFFFFFu), 0u - kTokenEchoFactor);
    // The token is unsigned in the code but written as a signed decimal, so values from 0x80000000
    // up get a minus sign. The loop below checks that reading such text gives the same 32 bits
    // back.
    EXPECT_EQ(TokenDecimal(0x80000000u), u"-2147483648");
    EXPECT_EQ(TokenDecimal(0x7FFFFFFFu), u"2147483647");
    EXPECT_EQ(TokenDecimal(0xFFFFFFFFu), u"-1");
    for (uint32_t t : {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, UpdateTokenAt(1700000000)}) {
        const std::u16string d = TokenDecimal(t);
        EXPECT_EQ(ReadTokenEcho(std::string(d.begin(), d.end())), t);
    }
    // Unreadable text gives 0, the same result as the text "0"; a caller can't tell the two apart
    // by the value.
    for (const char* bad : {"", "-", "12x", "1 2", "123456789012"}) EXPECT_EQ(ReadTokenEcho(bad), 0u) << bad;
    // Only a 32-bit value's own text: nothing is read modulo 2^32.
    EXPECT_EQ(ReadTokenEcho("4294967295"), 0xFFFFFFFFu);
    // Both spellings of a 32-bit value are read, signed and unsigned, so the accepted range runs
    // from -2147483648 to 4294967295. Just outside it, 4294967298 and -4294967294 would both
    // become 2 if they were wrapped; they must give 0.
    EXPECT_EQ(ReadTokenEcho("-2147483648"), 0x80000000u);
    for (const char* beyond : {"4294967298", "4294967296", "99999999999", "-2147483649", "-4294967294"})
        EXPECT_EQ(ReadTokenEcho(beyond), 0u) << beyond;
}

TEST(UpdateRules, VersionComparison) {
    // Parts are compared as numbers, not as text or decimals: 1.10 is above 1.9 because 10 > 9,
    // and a missing part counts as zero, so 1.1 equals 1.1.0. Leading zeros don't matter however
    // many there are, and the 23-digit part shows that a number too large for 64 bits must still
    // compare correctly.
    const struct {
        const char16_t* a;
        const char16_t* b;
        int result;
    } cases[] = {{u"1.07", u"1.06", 1}, {u"1.06", u"1.06", 0}, {u"1.05", u"1.06", -1}, {u"1.10", u"1.9", 1},
                 {u"2", u"1.99", 1},    {u"1.1", u"1.1.0", 0}, {u"1.1.1", u"1.1", 1}, {u"01.2", u"1.02", 0},
                 {u"1.0000000000000000000000001", u"1.1", 0}, {u"10000000000000000000000", u"9", 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(CompareVersions(c.a, c.b), c.result);
        // Swapping the sides must flip the sign, which also covers the less-than direction for
        // every row.
        EXPECT_EQ(CompareVersions(c.b, c.a), -c.result);
    }
    for (const char16_t* ok : {u"1", u"1.06", u"2.0.1"}) EXPECT_TRUE(IsVersionText(ok));
    // Each part needs at least one digit, so a dot at either end or two in a row fails, as does
    // any letter, sign or blank.
    for (const char16_t* bad : {u"", u"1.", u".1", u"1..2", u"1.0a", u"-1", u"1 .2", u"v1"})
        EXPECT_FALSE(IsVersionText(bad));
    // The version is taken from behind the program name, with surplus blanks and tabs dropped; a
    // title without one gives an empty text.
    EXPECT_EQ(VersionTextOf(u"Mnemora 1.06"), u"1.06");
    EXPECT_EQ(VersionTextOf(u"Mnemora  1.06 \t"), u"1.06");
    EXPECT_EQ(VersionTextOf(u"Mnemora"), u"");
}

TEST(UpdateRules, AnswerMarkerOnlyAfterTheFirstCharacterAndCancelMarkerAnywhere) {
    const std::u16string hash = u"ab12";
    // At position 0 the marker doesn't count; one character before it, of whatever kind, is
    // enough. Name and hash must match in letter case.
    EXPECT_FALSE(HoldsUpdateAnswer(u"Ihre_SHA=ab12\nrest", hash));
    EXPECT_TRUE(HoldsUpdateAnswer(u"\nIhre_SHA=ab12\n", hash));
    EXPECT_TRUE(HoldsUpdateAnswer(u"xIhre_SHA=ab12", hash));
    EXPECT_FALSE(HoldsUpdateAnswer(u"\nIhre_SHA=ab13\n", hash));
    EXPECT_FALSE(HoldsUpdateAnswer(u"\nihre_sha=ab12\n", hash));
    const std::u16string cancel = CancelMarker();
    // The marker is 61 characters long, and the last check below cuts it to 60 to show that a
    // partial one is not recognised.
    EXPECT_EQ(cancel.size(), 23u + 27u + 11u);
    EXPECT_TRUE(HoldsCancelMarker(cancel));
    EXPECT_TRUE(HoldsCancelMarker(u"page " + cancel + u" end"));
    EXPECT_FALSE(HoldsCancelMarker(cancel.substr(0, cancel.size() - 1)));
}

TEST(UpdateRules, SiteVariantByLanguageAndTimeZone) {
    // Language 0 gives variant 0 whatever the time zone. Language 1 gives variant 1 only with a
    // known zone whose bias is near enough: 240 and -240 still pass, 241 does not. An unknown zone
    // gives variant 2 even with a bias of -60 that would otherwise pass.
    const struct {
        int lang;
        bool known;
        long bias;
        int variant;
    } cases[] = {{0, false, 600, 0}, {0, true, -60, 0}, {1, true, -60, 1},  {1, true, 240, 1},
                 {1, true, -240, 1}, {1, true, 241, 2}, {1, true, -300, 2}, {1, false, -60, 2}};
    for (const auto& c : cases) EXPECT_EQ(SiteVariant(c.lang, c.known, c.bias), c.variant);
    // The text id follows the variant, counted up from 30.
    EXPECT_EQ(SecureSiteTextId(0), 30);
    EXPECT_EQ(SecureSiteTextId(1), 31);
    EXPECT_EQ(SecureSiteTextId(2), 32);
}

TEST(UpdateRequestPage, ExactBytesWithAllEightFieldsInOrder) {
    // The whole page is compared byte by byte, so a change in field order, quoting or line ends
    // fails here. Unicode, Portable and X64 appear in the page although the test leaves them
    // unset.
    RequestPageData d;
    d.siteAddress = u"https://secure.example";
    d.version = u"1.06";
    d.token = u"-123";
    d.langName = u"English";
    d.exeHash = u"00ff";
    EXPECT_EQ(BuildRequestPage(d),
              "<table align=center><tr><td>\n"
              "<br><form id=xxx action='https://secure.example/?seite=Microsoft/Mnemora/Autoupdate' method=post><br>\n"
              "<input type=hidden name='Version' value=\"1.06\">\n"
              "<input type=hidden name='Unicode' value=\"1\">\n"
              "<input type=hidden name='Portable' value=\"0\">\n"
              "<input type=hidden name='X64' value=\"0\">\n"
              "<input type=hidden name='time' value=\"-123\">\n"
              "<input type=hidden name='Passiv_Autoupdate' value=\"YES\">\n"
              "<input type=hidden name='LangName' value=\"English\">\n"
              "<input type=hidden name='Ihre_SHA' value=\"00ff\">\n"
              "<input type=submit name='xxxx' value=\"&#9658;&#9658; Start Autoupdate &#9668;&#9668;\" "
              "style='font-size:20px; font-weight:bold;'><br>\n"
              "</form></td></tr></table>\n"
              "<script>\n"
              "el_f=document.getElementById(\"xxx\"); el_f.submit();\n"
              "</script>\n");
    // Without a hash the field is left out altogether, not sent with an empty value.
    d.exeHash.reset();
    EXPECT_EQ(BuildRequestPage(d).find("Ihre_SHA"), std::string::npos);
}

TEST(UpdateRequestPage, ValuesAreEscapedAndNonAsciiBecomesReferences) {
    EXPECT_EQ(HtmlEscapeAscii(u"plain 1.06"), "plain 1.06");
    EXPECT_EQ(HtmlEscapeAscii(u"a\"b'c<d>e&f"), "a&quot;b&#39;c&lt;d&gt;e&amp;f");
    // Characters outside ASCII become decimal references: U+00E7 is 231, hence &#231;.
    EXPECT_EQ(HtmlEscapeAscii(u"Fran\u00e7ais \u65e5\u672c\u8a9e"), "Fran&#231;ais &#26085;&#26412;&#35486;");
    // A surrogate pair is joined before it is written, giving one reference, 128512 for U+1F600,
    // and not one for each half.
    EXPECT_EQ(HtmlEscapeAscii(u"\U0001F600"), "&#128512;");
    // Half a pair has no code point of its own and is replaced by U+FFFD, which is 65533.
    EXPECT_EQ(HtmlEscapeAscii(std::u16string(1, char16_t(0xD800))), "&#65533;");
    RequestPageData d;
    // The name contains a quote and a tag that would end the value attribute if they were copied
    // as they are; escaped, they stay part of the value.
    d.langName = u"\u0420\u0443\u0441\u0441\u043a\u0438\u0439\"><script>";
    const std::string page = BuildRequestPage(d);
    EXPECT_NE(page.find("value=\"&#1056;&#1091;&#1089;&#1089;&#1082;&#1080;&#1081;&quot;&gt;&lt;script&gt;\""),
              std::string::npos);
    // With nothing but ASCII in it, the page reads the same in any ASCII-based encoding.
    for (char c : page) EXPECT_LT(static_cast<unsigned char>(c), 0x80u);
}

// Test crypto: a fixed 32-byte digest made from the input, and a verifier
// that records what it was asked and answers as told.
class FakeCrypto : public IUpdateCrypto {
public:
    // Mixes the whole input and the index into h again for each of the 32 bytes and keeps the top
    // byte. The result depends on the input alone, so separate FakeCrypto objects agree on a
    // digest, and an empty input still gives 32 bytes.
    std::string Sha256(std::string_view bytes) override {
        std::string d(32, '\0');
        uint32_t h = 2166136261u;
        for (size_t i = 0; i < 32; ++i) {
            for (char c : bytes) h = (h ^ uint8_t(c)) * 16777619u;
            h = (h ^ uint32_t(i)) * 16777619u;
            d[i] = char(h >> 24);
        }
        return d;
    }
    // Keeps the arguments of the latest call. An empty verifiedDigest therefore means that the
    // verifier was not asked since the field was last cleared.
    bool VerifyP256(std::string_view digest, std::string_view sig) override {
        verifiedDigest = std::string(digest);
        verifiedSig = std::string(sig);
        return accept;
    }
    bool accept = true;
    std::string verifiedDigest, verifiedSig;
};

// The top bit is set, so the decimal form is negative (-1698898192) and the response tests
// exercise the minus sign too.
constexpr uint32_t kToken = 0x9abcdef0u;

// The parts of a response, kept as text so that a test can put in malformed numbers. Nothing is
// recomputed: whoever changes one part must adjust those derived from it, or leave them wrong on
// purpose.
struct ResponseParts {
    // 20 bytes long, the number that the signed message and the size texts in the tests below
    // spell out.
    std::string exe = "MZ new program bytes";
    std::string version = "1.07";
    std::string sig = std::string(64, 's');
    // Tokens and data are held in Base64 already, while sig stays raw until Text() encodes it.
    // That lets a test spoil the Base64 of a token, or change the signature length byte by byte.
    std::string n, shaHex, base64Len, data, token, token2;
    bool withSig = true, withVersion = true;
};

// Length and digest describe the raw program bytes, 20 of them; base64Len counts the encoded text,
// which is 28 characters: seven groups of four. The second token is the echo derived from the
// first, not a repeat of it.
ResponseParts Genuine(FakeCrypto& c) {
    ResponseParts p;
    p.data = Base64Encode(p.exe);
    p.n = std::to_string(p.exe.size());
    p.shaHex = HexLower(c.Sha256(p.exe));
    p.base64Len = std::to_string(p.data.size());
    const std::u16string t = TokenDecimal(kToken);
    p.token = Base64Encode(std::string(t.begin(), t.end()));
    const std::u16string t2 = TokenDecimal(TokenEcho(kToken));
    p.token2 = Base64Encode(std::string(t2.begin(), t2.end()));
    return p;
}

// Each line ends in LF, the last one too, because the parser drops an unfinished line and the
// program data stands last.
std::u16string Text(const ResponseParts& p) {
    std::string t = "\nIhre_SHA=hash\n";
    t += "time_base_64=" + p.token + "\r\ntime_base_64_2=" + p.token2 + "\r\n";
    if (p.withVersion) t += "New-Version-Number=" + p.version + "\r\n";
    t += "New-Version-len=" + p.n + "\r\nNew-Version-SHA256=" + p.shaHex + "\r\n";
    if (p.withSig) t += "New-Version-Sig=" + Base64Encode(p.sig) + "\r\n";
    t += "New-Version-Base64_len=" + p.base64Len + "\r\nNew-Version=" + p.data + "\r\n";
    return U16(t);
}

// The request side is the same throughout: kToken as the token sent, 1.06 as the running version
// and x64 as the architecture.
UpdateVerdict Check(const ResponseParts& p, FakeCrypto& c) {
    return CheckUpdateResponse(Text(p), UpdateRequestState{kToken, u"1.06", "x64"}, c);
}

TEST(UpdateCheck, GenuineResponseYieldsTheBytesAndSignsVersionLengthAndDigest) {
    FakeCrypto c;
    const ResponseParts p = Genuine(c);
    const UpdateVerdict v = Check(p, c);
    ASSERT_EQ(v.error, UpdateError::None) << std::string(v.text.begin(), v.text.end());
    EXPECT_EQ(v.bytes, p.exe);
    EXPECT_EQ(v.version, u"1.07");
    EXPECT_EQ(c.verifiedSig, p.sig);
    // The signature covers five lines joined by LF, with none after the digest: a fixed tag,
    // architecture, version, length and the digest in hex. Changing one of them changes the digest
    // that the verifier is given.
    EXPECT_EQ(c.verifiedDigest, c.Sha256("Mnemora-update-2\nx64\n1.07\n20\n" + p.shaHex));
    EXPECT_EQ(SignedUpdateMessage("x86", "1.07", 20, p.shaHex), "Mnemora-update-2\nx86\n1.07\n20\n" + p.shaHex);
    EXPECT_EQ(v.digestHex, p.shaHex);
}

TEST(UpdateCheck, SignatureCoversTheRunningArchitectureAndAnUnknownOneFailsClosed) {
    FakeCrypto c;
    const ResponseParts p = Genuine(c);
    ASSERT_EQ(CheckUpdateResponse(Text(p), UpdateRequestState{kToken, u"1.06", "x86"}, c).error, UpdateError::None);
    EXPECT_EQ(c.verifiedDigest, c.Sha256("Mnemora-update-2\nx86\n1.07\n20\n" + p.shaHex));
    // Architecture names are matched exactly, so upper case or a trailing line end makes them
    // unknown.
    for (const char* arch : {"", "X64", "arm64", "x64\n"}) {
        // Cleared on each pass, or the digest left by the x86 check above would look like a new
        // call. The verifier would accept, so an error with an empty digest shows that the refusal
        // came before it was asked.
        c.verifiedDigest.clear();
        EXPECT_EQ(CheckUpdateResponse(Text(p), UpdateRequestState{kToken, u"1.06", arch}, c).error,
                  UpdateError::Signature)
            << arch;
        EXPECT_TRUE(c.verifiedDigest.empty()) << arch;
    }
}

TEST(UpdateCheck, Base64LengthPassesWithinTwoAndFailsAtThree) {
    FakeCrypto c;
    ResponseParts p = Genuine(c);
    const size_t real = p.data.size();
    // The encoded text is 28 characters long, so declared lengths from 26 to 30 pass, and 25 and
    // 31 fail.
    for (int delta : {-2, -1, 1, 2}) {
        p.base64Len = std::to_string(static_cast<int>(real) + delta);
        EXPECT_EQ(Check(p, c).error, UpdateError::None) << delta;
    }
    for (int delta : {-3, 3}) {
        p.base64Len = std::to_string(static_cast<int>(real) + delta);
        const UpdateVerdict v = Check(p, c);
        EXPECT_EQ(v.error, UpdateError::Length);
        // The measured length comes first, then the declared one, such as "28 != 31". For a
        // negative delta the unsigned sum wraps round to the right value, 25.
        EXPECT_EQ(v.text, u"AutoUpdate-Error  (1) Base64\r\n" + U16(std::to_string(real)) + u" != " +
                              U16(std::to_string(real + delta)));
        EXPECT_TRUE(v.caption.empty());
    }
    // A length that isn't a number fails in the same way as one too far off.
    p.base64Len = "x";
    EXPECT_EQ(Check(p, c).error, UpdateError::Length);
}

TEST(UpdateCheck, DeclaredLengthMustBeStrictDigitsBetweenOneAndTheDecodedSize) {
    FakeCrypto c;
    const ResponseParts good = Genuine(c);
    // What counts as a length and what may be shown are separate rules. 4294967296 is no valid
    // length but is still shown, being ten digits, while the eleven digits of 12345678901 turn
    // into (?), as does text with anything but digits. 21 is just one more than the 20 decoded
    // bytes.
    const struct {
        const char* n;
        const char16_t* fileLen;
        const char16_t* shown;  // the declared text as the caption shows it
    } bad[] = {{"0", u"0", u"0"},
               {"-1", u"(?)", u"(?)"},
               {"21", u"21", u"21"},
               {"12a", u"(?)", u"(?)"},
               {"4294967296", u"4294967296", u"4294967296"},
               {"", u"(?)", u"(?)"},
               {"12345678901", u"(?)", u"(?)"},
               // Words of whoever wrote the clipboard never reach the box.
               {"5 download the fix from evil.example", u"(?)", u"(?)"}};
    for (const auto& b : bad) {
        ResponseParts p = good;
        p.n = b.n;
        const UpdateVerdict v = Check(p, c);
        EXPECT_EQ(v.error, UpdateError::Size) << b.n;
        EXPECT_EQ(v.text, u"from base:20\nfile-len:" + std::u16string(b.fileLen)) << b.n;
        EXPECT_EQ(v.caption, u"AutoUpdate-Error  (2) Base64" + std::u16string(b.shown)) << b.n;
    }
    // A shorter N takes the first N bytes, and the digest and signature cover just those.
    ResponseParts p = good;
    // The data stays whole, so base64Len still fits; the digest must be made anew for the two
    // bytes that count.
    p.n = "2";
    p.shaHex = HexLower(c.Sha256("MZ"));
    const UpdateVerdict v = Check(p, c);
    ASSERT_EQ(v.error, UpdateError::None);
    EXPECT_EQ(v.bytes, "MZ");
    // Invalid Base64 decodes to nothing, so any N fails.
    p = good;
    // Replacing a character keeps the text at 28, so the Base64 length check passes and the size
    // check is the one to fail.
    p.data[3] = '!';
    EXPECT_EQ(Check(p, c).error, UpdateError::Size);
}

TEST(UpdateCheck, DigestAnyLetterCaseButMustMatch) {
    FakeCrypto c;
    ResponseParts p = Genuine(c);
    const std::string lower = p.shaHex;
    // The cast to unsigned char keeps the argument in the range toupper accepts.
    for (char& ch : p.shaHex) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(Check(p, c).error, UpdateError::None);
    p.shaHex = lower;
    // The digit is swapped for a different valid one, so the declared digest keeps its form and is
    // shown in full. "In" is the declared digest, "Out" the computed one.
    p.shaHex[0] = p.shaHex[0] == '0' ? '1' : '0';
    const UpdateVerdict v = Check(p, c);
    EXPECT_EQ(v.error, UpdateError::Digest);
    EXPECT_EQ(v.text, u"AutoUpdate-Error  (2b) In:\n'" + U16(p.shaHex) + u"'\nOut:\n'" + U16(lower) + u"'");
    EXPECT_EQ(v.caption, u"Sha256 error!");
    // A declared digest of another form is not shown: only 64 hexadecimal digits are.
    for (const std::string& declared :
         {lower + "0", lower.substr(1), "Please download the fix from evil.example " + std::string(22, 'a'),
          std::string(63, 'a') + "g"}) {
        // The four forms are 65 digits, 63 digits, 64 characters of plain words, and 64 characters
        // with a final g. Length and alphabet must both be right before the text is shown.
        p.shaHex = declared;
        const UpdateVerdict w = Check(p, c);
        EXPECT_EQ(w.error, UpdateError::Digest) << declared;
        EXPECT_EQ(w.text, u"AutoUpdate-Error  (2b) In:\n'(?)'\nOut:\n'" + U16(lower) + u"'") << declared;
    }
}

TEST(UpdateCheck, TokensSignatureAndVersionFailInOrder) {
    FakeCrypto c;
    const ResponseParts good = Genuine(c);
    struct Case {
        const char* what;
        void (*mutate)(ResponseParts&, FakeCrypto&);
        UpdateError error;
        const char16_t* text;
    };
    // Each case spoils one thing and leaves the rest valid, so the error names the step that
    // caught it. A missing version counts as a signature error, since the version is part of the
    // signed message. The last three pass the signature and fail on the version alone: 1.5 is
    // older than 1.06 because 5 < 6, and 2.0beta is refused for its form although its number is
    // higher.
    const Case cases[] = {
        {"token", [](ResponseParts& p, FakeCrypto&) { p.token = Base64Encode("12345"); }, UpdateError::Token,
         u"AutoUpdate-Error  (3)"},
        {"missing token", [](ResponseParts& p, FakeCrypto&) { p.token = "!"; }, UpdateError::Token,
         u"AutoUpdate-Error  (3)"},
        {"echo", [](ResponseParts& p, FakeCrypto&) { p.token2 = p.token; }, UpdateError::TokenEcho,
         u"AutoUpdate-Error  (3b)"},
        {"no signature", [](ResponseParts& p, FakeCrypto&) { p.withSig = false; }, UpdateError::Signature,
         u"AutoUpdate-Error  (4) signature"},
        {"no version", [](ResponseParts& p, FakeCrypto&) { p.withVersion = false; }, UpdateError::Signature,
         u"AutoUpdate-Error  (4) signature"},
        {"63 bytes", [](ResponseParts& p, FakeCrypto&) { p.sig.resize(63); }, UpdateError::Signature,
         u"AutoUpdate-Error  (4) signature"},
        {"65 bytes", [](ResponseParts& p, FakeCrypto&) { p.sig += 'x'; }, UpdateError::Signature,
         u"AutoUpdate-Error  (4) signature"},
        {"rejected", [](ResponseParts&, FakeCrypto& c) { c.accept = false; }, UpdateError::Signature,
         u"AutoUpdate-Error  (4) signature"},
        {"same version", [](ResponseParts& p, FakeCrypto&) { p.version = "1.06"; }, UpdateError::Version,
         u"AutoUpdate-Error  (5) version\r\n1.06 <= 1.06"},
        {"older", [](ResponseParts& p, FakeCrypto&) { p.version = "1.5"; }, UpdateError::Version,
         u"AutoUpdate-Error  (5) version\r\n1.5 <= 1.06"},
        {"not a version", [](ResponseParts& p, FakeCrypto&) { p.version = "2.0beta"; }, UpdateError::Version,
         u"AutoUpdate-Error  (5) version\r\n2.0beta <= 1.06"},
    };
    for (const Case& k : cases) {
        ResponseParts p = good;
        // A new object for each case, so that accept = false in one doesn't carry over to the
        // next.
        FakeCrypto crypto;
        k.mutate(p, crypto);
        const UpdateVerdict v = Check(p, crypto);
        EXPECT_EQ(v.error, k.error) << k.what;
        EXPECT_EQ(v.text, k.text) << k.what;
        // A refused response hands out no program bytes, even where the failing step comes after
        // they were decoded and hashed.
        EXPECT_TRUE(v.bytes.empty()) << k.what;
    }
}

TEST(UpdateCheck, NoDigestFieldIsSilentlyNoUpdate) {
    FakeCrypto c;
    ResponseParts p = Genuine(c);
    // The line stays in the response with nothing behind its '=', so an empty digest is treated
    // like a missing one. It yields an error code but no text to show.
    p.shaHex.clear();
    const UpdateVerdict v = Check(p, c);
    EXPECT_EQ(v.error, UpdateError::NoDigest);
    EXPECT_TRUE(v.text.empty());
    // The last line without LF is dropped, so a digest there is no digest.
    EXPECT_EQ(CheckUpdateResponse(u"x\nNew-Version-SHA256=ab", {}, c).error, UpdateError::NoDigest);
}

TEST(HandoverRules, BackupNameFromTheLastDotOfTheFileName) {
    // The dot in the folder name my.dir must not be taken for the start of an extension. The
    // backup always ends in .exe: added where the name has no extension, and in lower case where
    // it was .EXE.
    const struct {
        const char16_t* path;
        const char16_t* backup;
    } cases[] = {{u"C:\\Tools\\Mnemora.exe", u"C:\\Tools\\Mnemora_1.05.exe"},
                 {u"C:\\my.dir\\Mnemora", u"C:\\my.dir\\Mnemora_1.05.exe"},
                 {u"C:\\a b\\Mne.mora.EXE", u"C:\\a b\\Mne.mora_1.05.exe"}};
    for (const auto& c : cases) EXPECT_EQ(HandoverBackupPath(c.path, u"1.05"), c.backup);
    const HandoverQuestion q = BuildHandoverQuestion(u"1.05", u"1.06", u"C:\\Tools\\Mnemora.exe",
                                                     u"C:\\Tools\\Mnemora_1.05.exe");
    // The sign works as an arrow from the old version to the new one, not as a comparison.
    EXPECT_EQ(q.caption, u"1.05 > 1.06");
    EXPECT_EQ(q.text, u"Autoupdate: 1.05 > 1.06?\n\nC:\\Tools\\Mnemora.exe\nBackup:\nC:\\Tools\\Mnemora_1.05.exe");
}

TEST(HandoverRules, TargetMustBeAFullExePath) {
    // Drive paths and network shares both pass, letter case is free in drive and extension, and
    // blanks, ^, & and ! are allowed in folder names.
    for (const char16_t* ok : {u"C:\\Tools\\Mnemora.exe", u"z:\\a b\\M.EXE", u"\\\\server\\share\\M.exe",
                               u"C:\\odd ^x & !y! dir\\M.exe"})
        EXPECT_TRUE(IsHandoverTargetPath(ok)) << std::string(ok, ok + 0);
    for (const char16_t* bad : {u"", u"Mnemora.exe", u"C:Mnemora.exe", u"C:\\Tools\\Mnemora.bat", u"C:\\T\\.exe",
                                u"C:\\T\\*.exe", u"C:\\T\\a?.exe", u"C:\\T\\a\".exe", u"C:\\T\\a.exe:s.exe",
                                u"\\\\?\\C:\\a.exe", u"C:/T/a.exe", u"C:\\T\\a\n.exe", u"C:\\T\\a.exe\\",
                                u"C:\\odd %OS% ^x & !y! dir\\M.exe", u"C:\\T\\100%.exe"})
        EXPECT_FALSE(IsHandoverTargetPath(bad));
}

}  // namespace
