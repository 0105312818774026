#pragma once
// The public keys whose signatures make an update acceptable (a short list,
// so a new release key can be added before the old one is retired).
#include <cstddef>

struct UpdatePublicKey {
    unsigned char xy[64];  // P-256 point: X then Y, big-endian
};

struct UpdateKeyList {
    const UpdatePublicKey* keys = nullptr;
    size_t count = 0;
};

// The keys compiled into this program: the release key in the shipped exe,
// only the test key in the test variant.
UpdateKeyList BuiltInUpdateKeys();
