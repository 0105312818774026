// sign-update: makes a complete, signed update response (the clipboard text
// the maker's page hands to the program) from an executable, its version and
// an ECDSA P-256 private key in PEM form. Signing is done by libcrypto.
//
//   sign-update EXE VERSION KEY.pem [--arch x64|x86] [--time SECONDS | --token N] [--answer-hash HEX] [OUT]
//   sign-update --public-key KEY.pem      (public or private) C initializer of the 64-byte public key X||Y
//
// Without --time/--token and --answer-hash the response has no token and
// request-hash lines; the server (or a test driver) puts them in front.
// Without --arch the architecture is read from the executable's PE header;
// a program accepts only updates signed for its own architecture.
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "autoupdate/base64.h"
#include "autoupdate/update_check.h"
#include "autoupdate/update_rules.h"

namespace {

// These deleters let unique_ptr release libcrypto objects on each return path, including the early
// error returns below.
struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct SigFree {
    void operator()(ECDSA_SIG* s) const { ECDSA_SIG_free(s); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

int Fail(const std::string& what) {
    std::cerr << "sign-update: " << what << "\n";
    return 1;
}

// Gives nullopt if the file cannot be opened. An empty file gives an empty string, which main
// refuses separately.
std::optional<std::string> ReadAll(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool IsP256(EVP_PKEY* key) {
    char group[64] = {};
    size_t len = 0;
    // libcrypto names the P-256 curve prime256v1. A key on another curve, such as secp384r1, has a
    // different name and is refused.
    return EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof(group), &len) &&
           std::strcmp(group, "prime256v1") == 0;
}

Pkey LoadPrivateKey(const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return nullptr;
    // No callback is passed, so for an encrypted key libcrypto uses its default one, which asks
    // for the pass phrase on the terminal.
    Pkey key(PEM_read_PrivateKey(f, nullptr, nullptr, nullptr));
    std::fclose(f);
    // Null stands for an unreadable file, a file without a private key and a key of the wrong kind
    // alike.
    return key && IsP256(key.get()) ? std::move(key) : nullptr;
}

// A public key file, or the public half of a private key file.
Pkey LoadAnyKey(const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return nullptr;
    Pkey key(PEM_read_PUBKEY(f, nullptr, nullptr, nullptr));
    std::fclose(f);
    // A public key on the wrong curve ends the search. If no public key was found, LoadPrivateKey
    // opens the file anew, since the first attempt has already read through it.
    if (key) return IsP256(key.get()) ? std::move(key) : nullptr;
    return LoadPrivateKey(path);
}

// Returns the 32 raw bytes, or an empty string on failure, which main notices by the length of the
// hex text.
std::string Sha256(const std::string& bytes) {
    unsigned char md[32];
    unsigned int n = 0;
    if (!EVP_Digest(bytes.data(), bytes.size(), md, &n, EVP_sha256(), nullptr) || n != 32) return {};
    return std::string(reinterpret_cast<char*>(md), 32);
}

// ECDSA over SHA-256 of message, as the 64 bytes r||s.
std::string SignP1363(EVP_PKEY* key, const std::string& message) {
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key) != 1) return {};
    // Called twice: without a buffer it reports the largest possible size, then it signs and sets
    // len to the real one. The DER form varies in length, so the parsing below must go by len and
    // not by der.size().
    size_t len = 0;
    if (EVP_DigestSign(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) != 1)
        return {};
    std::string der(len, '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(der.data()), &len,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1)
        return {};
    // d2i_ECDSA_SIG moves the pointer it is given, hence a separate variable.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
    std::unique_ptr<ECDSA_SIG, SigFree> sig(d2i_ECDSA_SIG(nullptr, &p, static_cast<long>(len)));
    if (!sig) return {};
    unsigned char rs[64];
    // Pads each number with leading zeros to 32 bytes. An r that needs just 31 bytes would
    // otherwise shift s forward and spoil the fixed layout. Both numbers still belong to sig and
    // are not freed here.
    if (BN_bn2binpad(ECDSA_SIG_get0_r(sig.get()), rs, 32) != 32 ||
        BN_bn2binpad(ECDSA_SIG_get0_s(sig.get()), rs + 32, 32) != 32)
        return {};
    return std::string(reinterpret_cast<char*>(rs), 64);
}

// Goes from the last byte to the first, so 64 86 gives 0x8664. The caller must have checked the
// range, and bytes may be at most 4. The cast to uint8_t prevents sign extension of bytes above
// 0x7F.
uint32_t Le(const std::string& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | uint8_t(b[at + size_t(i)]);
    return v;
}

// "x64" or "x86" from the machine field of a PE file; empty for anything else.
std::string PeArch(const std::string& b) {
    // 0x40 bytes are the least that hold the 4-byte header offset at 0x3C.
    if (b.size() < 0x40 || b[0] != 'M' || b[1] != 'Z') return {};
    const uint32_t pe = Le(b, 0x3C, 4);
    // Comparing pe with the size first keeps the subtraction from wrapping. The 6 bytes are the
    // signature and the machine field. The explicit length 4 is needed because the string would
    // otherwise stop at its first zero.
    if (pe > b.size() || b.size() - pe < 6 || b.compare(pe, 4, std::string("PE\0\0", 4)) != 0) return {};
    const uint32_t machine = Le(b, pe + 4, 2);
    return machine == 0x8664 ? "x64" : machine == 0x14C ? "x86" : "";
}

// Cuts each UTF-16 unit to one char, which is right for ASCII; it is used here on decimal token
// text.
std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

int PrintPublicKey(const char* keyPath) {
    Pkey key = LoadAnyKey(keyPath);
    if (!key) return Fail("cannot read a P-256 key from " + std::string(keyPath));
    unsigned char pub[65];
    size_t len = 0;
    // The expected form is a byte 4, then X and Y with 32 bytes each. The checks reject a
    // compressed point, which has 33 bytes and no Y.
    if (!EVP_PKEY_get_octet_string_param(key.get(), OSSL_PKEY_PARAM_ENCODED_PUBLIC_KEY, pub, sizeof(pub), &len) ||
        len != 65 || pub[0] != 4)
        return Fail("cannot export the public key");
    std::printf("// ECDSA P-256 public key, X then Y (big-endian); made by sign-update --public-key.\n{");
    // Starts at 1 to skip the leading 4. A new row begins after each 12 bytes, so the 64 bytes
    // make five full rows and one of 4.
    for (int i = 1; i < 65; ++i) std::printf("%s0x%02x,", (i - 1) % 12 == 0 ? "\n    " : " ", pub[i]);
    std::printf("\n}\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--public-key") == 0) return PrintPublicKey(argv[2]);
    if (argc < 4) {
        std::cerr << "usage: sign-update EXE VERSION KEY.pem [--arch x64|x86] [--time SECONDS | --token N] [--answer-hash HEX] [OUT]\n"
                     "       sign-update --public-key KEY.pem\n";
        return 2;
    }
    const char* exePath = argv[1];
    const std::string version = argv[2];
    const char* keyPath = argv[3];
    std::optional<uint32_t> token;
    std::string answerHash;
    std::string arch;
    const char* outPath = nullptr;
    for (int i = 4; i < argc; ++i) {
        const std::string a = argv[i];
        // An option that comes last without its value fails the i + 1 test and falls through to
        // the unknown argument message. If both --time and --token are given, the later one wins.
        // A negative --token wraps, so -1 becomes 4294967295.
        if (a == "--time" && i + 1 < argc) token = UpdateTokenAt(std::stoull(argv[++i]));
        else if (a == "--token" && i + 1 < argc) token = static_cast<uint32_t>(std::stoll(argv[++i]));
        else if (a == "--answer-hash" && i + 1 < argc) answerHash = argv[++i];
        else if (a == "--arch" && i + 1 < argc) arch = argv[++i];
        else if (!outPath && a.rfind("--", 0) != 0) outPath = argv[i];
        else return Fail("unknown argument " + a);
    }
    // Checked before any work, as the version becomes both a line of the response and part of the
    // signed message.
    if (!IsVersionText(std::u16string(version.begin(), version.end())))
        return Fail("the version must be digits and dots");
    const auto exe = ReadAll(exePath);
    if (!exe || exe->empty()) return Fail("cannot read " + std::string(exePath));
    // The length is signed and sent as a 32-bit number, so a larger file would be cut in the cast
    // below.
    if (exe->size() > 0xFFFFFFFFu) return Fail("file too large");
    const std::string peArch = PeArch(*exe);
    // The header supplies a missing --arch and must agree with a given one. If the header names
    // neither architecture, the given value stands, and without one the run ends here.
    if (arch.empty()) arch = peArch;
    if (!IsUpdateArch(arch)) return Fail("give --arch x64 or x86 (not read from " + std::string(exePath) + ")");
    if (!peArch.empty() && arch != peArch) return Fail(std::string(exePath) + " is built for " + peArch);
    Pkey key = LoadPrivateKey(keyPath);
    if (!key) return Fail("cannot read a P-256 private key from " + std::string(keyPath));

    const std::string digest = HexLower(Sha256(*exe));
    const uint32_t n = static_cast<uint32_t>(exe->size());
    // The file's content enters the signature through its digest and length; architecture and
    // version are signed along with them.
    const std::string sig = SignP1363(key.get(), SignedUpdateMessage(arch, version, n, digest));
    // Catches the empty strings that the hash and signature helpers return on failure, before any
    // response text is built. 32 bytes make 64 hex digits, and r and s make 64 bytes.
    if (digest.size() != 64 || sig.size() != 64) return Fail("signing failed");
    const std::string data = Base64Encode(*exe);

    std::string r = "Mnemora update\r\n";
    if (!answerHash.empty()) r += "Ihre_SHA=" + answerHash + "\r\n";
    // Tests whether a token was given, not its value, so --token 0 still writes both lines. The
    // second line holds the value TokenEcho derives from the first.
    if (token) {
        r += "time_base_64=" + Base64Encode(Narrow(TokenDecimal(*token))) + "\r\n";
        r += "time_base_64_2=" + Base64Encode(Narrow(TokenDecimal(TokenEcho(*token)))) + "\r\n";
    }
    r += "New-Version-Number=" + version + "\r\n";
    r += "New-Version-len=" + std::to_string(n) + "\r\n";
    r += "New-Version-SHA256=" + digest + "\r\n";
    r += "New-Version-Sig=" + Base64Encode(sig) + "\r\n";
    // Counts the characters of the encoded text, while New-Version-len above counts the bytes of
    // the executable.
    r += "New-Version-Base64_len=" + std::to_string(data.size()) + "\r\n";
    r += "New-Version=" + data + "\r\n";
    r += "End\r\n";

    if (!outPath) {
        std::cout << r;
        return std::cout ? 0 : 1;
    }
    std::ofstream out(outPath, std::ios::binary);
    out << r;
    // Closed before the test so that an error while flushing also leads to the failure message.
    out.close();
    return out ? 0 : Fail("cannot write " + std::string(outPath));
}
