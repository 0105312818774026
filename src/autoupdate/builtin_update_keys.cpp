#include "autoupdate/builtin_update_keys.h"

namespace {

#ifdef MNEMORA_TEST_UPDATE_KEY
// Test variant: accepts only the test key committed beside the tests.
constexpr UpdatePublicKey kKeys[] = {{
#include "../../tests/keys/test_key.inc"
}};
#else
constexpr UpdatePublicKey kKeys[] = {{
#include "../../resources/update_release_key.inc"
}};
#endif

}  // namespace

UpdateKeyList BuiltInUpdateKeys() { return {kKeys, sizeof(kKeys) / sizeof(kKeys[0])}; }
