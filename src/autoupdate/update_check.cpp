/*
 * Turns the text of an update response into a verdict: an error with its message texts, or the
 * decoded and verified bytes. CheckUpdateResponse runs its tests in a fixed order and returns at
 * the first that fails, so later steps rely on what earlier ones established. The length and
 * digest tests only show that the response agrees with itself; the signature covers the computed
 * digest and so ties the bytes to a key holder. The version is compared last, on text the
 * signature has covered.
 */
#include "autoupdate/update_check.h"

#include <optional>

#include "autoupdate/base64.h"
#include "autoupdate/response_fields.h"
#include "autoupdate/update_rules.h"

namespace {

constexpr char16_t kErrorPrefix[] = u"AutoUpdate-Error ";

// ASCII as 8-bit text; absent when a character is outside ASCII.
std::optional<std::string> Ascii(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char16_t c : s) {
        if (c > 0x7F) return std::nullopt;
        out += static_cast<char>(c);
    }
    return out;
}

std::u16string Widen(std::string_view s) { return std::u16string(s.begin(), s.end()); }

std::u16string Decimal(int64_t v) {
    const bool negative = v < 0;
    // Negating in unsigned arithmetic also works for the smallest int64_t, whose positive value
    // int64_t cannot hold.
    uint64_t mag = negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    std::u16string digits;
    do {
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + mag % 10));
        mag /= 10;
    } while (mag > 0);
    if (negative) digits.insert(digits.begin(), u'-');
    return digits;
}

// Gives empty text for a missing field as well as an empty one; where the difference matters, Get
// is called directly.
std::u16string Field(const CResponseFields& f, std::u16string_view name) {
    const auto v = f.Get(name);
    return v ? std::u16string(*v) : std::u16string();
}

// A missing field, a character outside ASCII and undecodable Base64 all give 0, the value
// ReadTokenEcho also returns for text it rejects.
uint32_t DecodedToken(const CResponseFields& f, std::u16string_view name) {
    const auto value = f.Get(name);
    if (!value) return 0;
    const auto ascii = Ascii(*value);
    if (!ascii) return 0;
    const auto decoded = Base64Decode(*ascii);
    return decoded ? ReadTokenEcho(*decoded) : 0;
}

// A value from the response goes into a message box only in its expected
// form: the clipboard's writer must not put words of its own under our name.
constexpr char16_t kNotShown[] = u"(?)";

bool IsShownLength(std::u16string_view s) {
    // Ten digits are enough for the largest 32-bit length, 4294967295. Only the form counts here:
    // 9999999999 may be shown although ParseStrictLength rejects it.
    if (s.empty() || s.size() > 10) return false;
    for (char16_t c : s)
        if (c < u'0' || c > u'9') return false;
    return true;
}

std::u16string Shown(std::u16string_view s, bool (*expected)(std::u16string_view)) {
    return expected(s) ? std::u16string(s) : std::u16string(kNotShown);
}

UpdateVerdict Fail(UpdateError e, std::u16string text, std::u16string caption = {}) {
    UpdateVerdict v;
    v.error = e;
    v.text = std::move(text);
    v.caption = std::move(caption);
    return v;
}

}  // namespace

bool IsUpdateArch(std::string_view arch) { return arch == "x64" || arch == "x86"; }

// The signer must hash exactly these bytes: one LF between fields and none after the digest. For
// x64, version 1.2 and 500 bytes, the lines are the heading, "x64", "1.2", "500" and the digest.
std::string SignedUpdateMessage(std::string_view arch, std::string_view version, uint32_t length,
                                std::string_view hexDigest) {
    std::string m = "Mnemora-update-2\n";
    m += arch;
    m += '\n';
    m += version;
    m += '\n';
    m += std::to_string(length);
    m += '\n';
    m += hexDigest;
    return m;
}

UpdateVerdict CheckUpdateResponse(std::u16string_view text, const UpdateRequestState& request,
                                  IUpdateCrypto& crypto) {
    CResponseFields f;
    f.Parse(text);
    const std::u16string declaredSha = Field(f, kFieldSha);
    if (declaredSha.empty()) return Fail(UpdateError::NoDigest, {});

    const uint32_t token = DecodedToken(f, kFieldToken);
    const uint32_t token2 = DecodedToken(f, kFieldToken2);

    const std::u16string data16 = Field(f, kFieldData);
    const auto data = Ascii(data16);
    // Stays empty when the data is missing or is not Base64; the size test below then fails, since
    // it wants 1 to decoded.size() bytes.
    std::string decoded;
    if (data)
        if (auto d = Base64Decode(*data)) decoded = std::move(*d);

    const std::u16string declaredLenText = Field(f, kFieldDataLen);
    const auto declaredLen = ParseStrictLength(declaredLenText);
    const int64_t textLen = static_cast<int64_t>(data16.size());
    const int64_t declared = declaredLen ? static_cast<int64_t>(*declaredLen) : -1;
    // A difference of two characters either way passes: with 1000 declared, 998 to 1002 are
    // accepted. The -1 in declared serves only the message, as a missing length already fails by
    // itself.
    if (!declaredLen || textLen - declared > 2 || declared - textLen > 2)
        return Fail(UpdateError::Length,
                    kErrorPrefix + std::u16string(u" (1) Base64\r\n") + Decimal(textLen) + u" != " + Decimal(declared));

    const std::u16string nText = Field(f, kFieldLen);
    const auto n = ParseStrictLength(nText);
    if (!n || *n == 0 || *n > decoded.size())
        return Fail(UpdateError::Size,
                    u"from base:" + Decimal(static_cast<int64_t>(decoded.size())) + u"\nfile-len:" +
                        (n ? Decimal(*n) : Shown(nText, IsShownLength)),
                    kErrorPrefix + std::u16string(u" (2) Base64") + Shown(nText, IsShownLength));
    // The size test makes sure this only cuts bytes off the end and never pads. The hash and the
    // signed length both refer to what is left.
    decoded.resize(*n);

    const std::string digest = crypto.Sha256(decoded);
    // A failed hash leaves computed empty, and the next test refuses that before it compares
    // anything.
    const std::string computed = digest.size() == 32 ? HexLower(digest) : std::string();
    const auto declaredAscii = Ascii(declaredSha);
    if (computed.empty() || !declaredAscii || AsciiLower(*declaredAscii) != computed)
        return Fail(UpdateError::Digest,
                    kErrorPrefix + std::u16string(u" (2b) In:\n'") + Shown(declaredSha, IsSha256Text) + u"'\nOut:\n'" + Widen(computed) +
                        u"'",
                    u"Sha256 error!");

    if (token != request.token) return Fail(UpdateError::Token, kErrorPrefix + std::u16string(u" (3)"));
    if (token2 != TokenEcho(request.token))
        return Fail(UpdateError::TokenEcho, kErrorPrefix + std::u16string(u" (3b)"));

    // Nothing above proves who made the response; only our signature does.
    const std::u16string signatureError = kErrorPrefix + std::u16string(u" (4) signature");
    const auto sigField = f.Get(kFieldSig);
    const auto versionField = f.Get(kFieldVersion);
    if (!sigField || !versionField) return Fail(UpdateError::Signature, signatureError);
    const auto sigAscii = Ascii(*sigField);
    const auto versionAscii = Ascii(*versionField);
    const auto sig = sigAscii ? Base64Decode(*sigAscii) : std::nullopt;
    // The architecture comes from our own request, not from the response, so an update signed for
    // x86 yields another message on x64 and fails the verification below.
    if (!sig || sig->size() != 64 || !versionAscii || !IsUpdateArch(request.arch))
        return Fail(UpdateError::Signature, signatureError);
    // Built from the measured length and the computed digest rather than the declared texts, so
    // the signature speaks about the bytes actually held.
    const std::string messageDigest = crypto.Sha256(SignedUpdateMessage(request.arch, *versionAscii, *n, computed));
    if (messageDigest.size() != 32 || !crypto.VerifyP256(messageDigest, *sig))
        return Fail(UpdateError::Signature, signatureError);

    const std::u16string version(*versionField);
    // CompareVersions does not check characters, so both texts must pass IsVersionText first. An
    // equal version is refused too: 1.2.0 against 1.2 compares as 0.
    if (!IsVersionText(version) || !IsVersionText(request.runningVersion) ||
        CompareVersions(version, request.runningVersion) <= 0)
        return Fail(UpdateError::Version,
                    kErrorPrefix + std::u16string(u" (5) version\r\n") + version + u" <= " + request.runningVersion);

    UpdateVerdict ok;
    ok.bytes = std::move(decoded);
    ok.version = version;
    ok.digestHex = computed;
    return ok;
}
