// Arbitrary clipboard texts through the answer markers and every check of an
// update response; a Base64 round trip must give the same bytes back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "autoupdate/base64.h"
#include "autoupdate/handover_rules.h"
#include "autoupdate/request_page.h"
#include "autoupdate/update_check.h"
#include "autoupdate/update_rules.h"

namespace {

// Hashing stands in as a cheap mix; the verifier accepts every signature so
// the checks after it are reached too.
class MixCrypto final : public IUpdateCrypto {
public:
    std::string Sha256(std::string_view bytes) override {
        std::string d(32, '\0');
        uint32_t h = 2166136261u;
        for (char c : bytes) h = (h ^ uint8_t(c)) * 16777619u;
        for (size_t i = 0; i < 32; ++i) d[i] = char(h >> (i % 4 * 8));
        return d;
    }
    bool VerifyP256(std::string_view, std::string_view) override { return true; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string text;
    for (size_t i = 0; i + 1 < size; i += 2) text += char16_t(data[i] | data[i + 1] << 8);
    MixCrypto crypto;
    volatile size_t sink = 0;
    sink = sink + HoldsUpdateAnswer(text, u"ab") + HoldsCancelMarker(text);
    const UpdateVerdict v = CheckUpdateResponse(text, UpdateRequestState{0, u"1.06"}, crypto);
    sink = sink + v.text.size() + v.bytes.size();
    sink = sink + static_cast<size_t>(CompareVersions(text, u"1.06") + 1) + IsHandoverTargetPath(text);
    sink = sink + HandoverBackupPath(text, u"1.05").size() + HtmlEscapeAscii(text).size();

    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (Base64Decode(Base64Encode(bytes)) != bytes) std::abort();
    if (auto d = Base64Decode(bytes)) sink = sink + d->size();
    (void)sink;
    return 0;
}
