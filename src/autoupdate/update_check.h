#pragma once
// Checks an update response before anything touches the disk: the lengths,
// the digest and the token echoes the server relies on, then our own
// signature over version, length and digest, then that the version is newer.
#include <cstdint>
#include <string>
#include <string_view>

// Hashing and signature checking, from the system (or a test).
class IUpdateCrypto {
public:
    virtual ~IUpdateCrypto() = default;
    // The 32-byte SHA-256 of bytes; empty when hashing failed.
    virtual std::string Sha256(std::string_view bytes) = 0;
    // True only when sig (64 bytes r||s) is a valid ECDSA P-256 signature of
    // the 32-byte digest under one of the built-in keys; false on any error.
    virtual bool VerifyP256(std::string_view digest, std::string_view sig) = 0;
};

inline constexpr char16_t kFieldAnswerHash[] = u"Ihre_SHA";
inline constexpr char16_t kFieldSha[] = u"New-Version-SHA256";
inline constexpr char16_t kFieldData[] = u"New-Version";
inline constexpr char16_t kFieldDataLen[] = u"New-Version-Base64_len";
inline constexpr char16_t kFieldLen[] = u"New-Version-len";
inline constexpr char16_t kFieldToken[] = u"time_base_64";
inline constexpr char16_t kFieldToken2[] = u"time_base_64_2";
inline constexpr char16_t kFieldSig[] = u"New-Version-Sig";
inline constexpr char16_t kFieldVersion[] = u"New-Version-Number";

// "x64" or "x86".
bool IsUpdateArch(std::string_view arch);

// The text whose SHA-256 the release key signs: the message version, the
// architecture the executable is built for ("x64" or "x86"), its version,
// length and digest, one per line.
std::string SignedUpdateMessage(std::string_view arch, std::string_view version, uint32_t length,
                                std::string_view hexDigest);

enum class UpdateError {
    None,
    NoDigest,   // no "New-Version-SHA256": not an update, nothing is shown
    Length,     // (1)
    Size,       // (2)
    Digest,     // (2b)
    Token,      // (3)
    TokenEcho,  // (3b)
    Signature,  // (4)
    Version,    // (5) not newer than the running program
};

struct UpdateVerdict {
    UpdateError error = UpdateError::None;
    std::u16string text;     // message text for an error
    std::u16string caption;  // empty: a message without caption
    std::string bytes;       // the checked executable (None only)
    std::u16string version;  // its signed version (None only)
    std::string digestHex;   // its signed digest, lower-case hexadecimal (None only)
};

struct UpdateRequestState {
    uint32_t token = 0;
    std::u16string runningVersion;
    // The running program's architecture; only updates signed for it pass.
    std::string arch;
};

UpdateVerdict CheckUpdateResponse(std::u16string_view text, const UpdateRequestState& request,
                                  IUpdateCrypto& crypto);
