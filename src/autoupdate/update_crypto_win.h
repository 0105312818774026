#pragma once
// SHA-256 through the CryptoAPI and ECDSA P-256 verification through BCrypt.
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "autoupdate/builtin_update_keys.h"
#include "autoupdate/update_check.h"

// The 32-byte SHA-256 of bytes; empty on failure.
std::string Sha256Bytes(std::string_view bytes);
// The whole file's SHA-256 as 64 lower-case hex digits; absent when the file
// cannot be opened or read whole.
std::optional<std::string> FileSha256Hex(const std::wstring& path);
// True only when sig (64 bytes r||s) verifies for the 32-byte digest under key.
bool VerifyP256Signature(const UpdatePublicKey& key, std::string_view digest, std::string_view sig);

class CSystemUpdateCrypto final : public IUpdateCrypto {
public:
    explicit CSystemUpdateCrypto(UpdateKeyList keys) : keys_(keys) {}
    std::string Sha256(std::string_view bytes) override { return Sha256Bytes(bytes); }
    bool VerifyP256(std::string_view digest, std::string_view sig) override;

private:
    UpdateKeyList keys_;
};
