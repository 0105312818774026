/*
 * Computes SHA-256 digests of bytes and files and verifies P-256 signatures through the Windows
 * crypto libraries. Small owner classes hold the system handles: a failed open leaves a null
 * handle, and the class built on it then stays null too, so callers test only the last one. Locals
 * are destroyed in reverse order, which releases a hash or key before the provider it came from.
 */
#include "autoupdate/update_crypto_win.h"

#include <bcrypt.h>
#include <wincrypt.h>

#include <cstring>

#include "framework/file_io_win.h"
#include "autoupdate/update_rules.h"

namespace {

class CCryptProv {
public:
    CCryptProv() {
        // PROV_RSA_AES is a provider type that offers SHA-256; CRYPT_VERIFYCONTEXT opens it
        // without a stored key container, since hashing needs no private key.
        if (!CryptAcquireContextW(&prov_, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT)) prov_ = 0;
    }
    ~CCryptProv() {
        if (prov_) CryptReleaseContext(prov_, 0);
    }
    CCryptProv(const CCryptProv&) = delete;
    CCryptProv& operator=(const CCryptProv&) = delete;
    HCRYPTPROV Get() const { return prov_; }

private:
    HCRYPTPROV prov_ = 0;
};

class CCryptHash {
public:
    explicit CCryptHash(HCRYPTPROV prov) {
        if (!prov || !CryptCreateHash(prov, CALG_SHA_256, 0, 0, &hash_)) hash_ = 0;
    }
    ~CCryptHash() {
        if (hash_) CryptDestroyHash(hash_);
    }
    CCryptHash(const CCryptHash&) = delete;
    CCryptHash& operator=(const CCryptHash&) = delete;
    HCRYPTHASH Get() const { return hash_; }

private:
    HCRYPTHASH hash_ = 0;
};

class CBcryptAlg {
public:
    CBcryptAlg() {
        if (BCryptOpenAlgorithmProvider(&alg_, BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0) != 0) alg_ = nullptr;
    }
    ~CBcryptAlg() {
        if (alg_) BCryptCloseAlgorithmProvider(alg_, 0);
    }
    CBcryptAlg(const CBcryptAlg&) = delete;
    CBcryptAlg& operator=(const CBcryptAlg&) = delete;
    BCRYPT_ALG_HANDLE Get() const { return alg_; }

private:
    BCRYPT_ALG_HANDLE alg_ = nullptr;
};

class CBcryptKey {
public:
    CBcryptKey(BCRYPT_ALG_HANDLE alg, const UpdatePublicKey& pub) {
        // The blob is the header followed by X and Y of 32 bytes each, which is why the header
        // states a key length of 32.
        unsigned char blob[sizeof(BCRYPT_ECCKEY_BLOB) + 64];
        BCRYPT_ECCKEY_BLOB header{BCRYPT_ECDSA_PUBLIC_P256_MAGIC, 32};
        std::memcpy(blob, &header, sizeof(header));
        std::memcpy(blob + sizeof(header), pub.xy, 64);
        if (!alg || BCryptImportKeyPair(alg, nullptr, BCRYPT_ECCPUBLIC_BLOB, &key_, blob, sizeof(blob), 0) != 0)
            key_ = nullptr;
    }
    ~CBcryptKey() {
        if (key_) BCryptDestroyKey(key_);
    }
    CBcryptKey(const CBcryptKey&) = delete;
    CBcryptKey& operator=(const CBcryptKey&) = delete;
    BCRYPT_KEY_HANDLE Get() const { return key_; }

private:
    BCRYPT_KEY_HANDLE key_ = nullptr;
};

}  // namespace

std::string Sha256Bytes(std::string_view bytes) {
    CCryptProv prov;
    CCryptHash hash(prov.Get());
    if (!hash.Get()) return {};
    // CryptHashData takes a DWORD length; feed large inputs in slices.
    constexpr size_t kSlice = 1u << 30;
    // Empty input skips the loop and still yields a digest, that of zero bytes.
    for (size_t done = 0; done < bytes.size();) {
        const size_t n = bytes.size() - done < kSlice ? bytes.size() - done : kSlice;
        if (!CryptHashData(hash.Get(), reinterpret_cast<const BYTE*>(bytes.data() + done), static_cast<DWORD>(n), 0))
            return {};
        done += n;
    }
    BYTE out[32];
    DWORD len = sizeof(out);
    if (!CryptGetHashParam(hash.Get(), HP_HASHVAL, out, &len, 0) || len != 32) return {};
    return std::string(reinterpret_cast<char*>(out), 32);
}

std::optional<std::string> FileSha256Hex(const std::wstring& path) {
    // Sharing for reading only makes the open fail while another handle has write access, and
    // keeps new writers out during the read.
    CFileHandle f(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f.Valid()) return std::nullopt;
    DWORD high = 0;
    const DWORD low = GetFileSize(f.Get(), &high);
    // INVALID_FILE_SIZE can also be the low half of a real size, so GetLastError decides. A
    // nonzero high half means 4 GiB or more, beyond a single ReadFile.
    if ((low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) || high != 0) return std::nullopt;
    std::string bytes(low, '\0');
    DWORD read = 0;
    // A short read counts as failure, so a digest of partial content is not returned.
    if (low > 0 && (!ReadFile(f.Get(), bytes.data(), low, &read, nullptr) || read != low)) return std::nullopt;
    const std::string digest = Sha256Bytes(bytes);
    if (digest.size() != 32) return std::nullopt;
    return HexLower(digest);
}

bool VerifyP256Signature(const UpdatePublicKey& key, std::string_view digest, std::string_view sig) {
    // The call below passes 32 and 64 as fixed lengths and would read past the end of shorter
    // views.
    if (digest.size() != 32 || sig.size() != 64) return false;
    CBcryptAlg alg;
    CBcryptKey k(alg.Get(), key);
    if (!k.Get()) return false;
    const NTSTATUS s = BCryptVerifySignature(k.Get(), nullptr, reinterpret_cast<PUCHAR>(const_cast<char*>(digest.data())),
                                             32, reinterpret_cast<PUCHAR>(const_cast<char*>(sig.data())), 64, 0);
    return s == 0;
}

bool CSystemUpdateCrypto::VerifyP256(std::string_view digest, std::string_view sig) {
    // One matching key is enough, and an empty list verifies nothing.
    for (size_t i = 0; i < keys_.count; ++i)
        if (VerifyP256Signature(keys_.keys[i], digest, sig)) return true;
    return false;
}
