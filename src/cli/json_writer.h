#pragma once
// A small writer of one JSON document, for the machine-readable reports of
// the one-shot modes. Keys and strings are escaped; numbers are written in
// the C locale, so a German system still writes "1.5".
#include <cstdint>
#include <string>
#include <string_view>

class JsonWriter {
public:
    JsonWriter& BeginObject(std::string_view key = {});
    JsonWriter& EndObject();
    JsonWriter& BeginArray(std::string_view key = {});
    JsonWriter& EndArray();
    JsonWriter& String(std::string_view key, std::string_view utf8);
    JsonWriter& String(std::string_view key, std::u16string_view text);
    JsonWriter& Int(std::string_view key, int64_t v);
    // Fixed decimals; NaN and infinities become null.
    JsonWriter& Number(std::string_view key, double v, int decimals);
    JsonWriter& Bool(std::string_view key, bool v);
    JsonWriter& Null(std::string_view key);

    // The document, with a final line feed.
    std::string Text() const { return out_ + "\n"; }

private:
    void Key(std::string_view key);
    std::string out_;
    bool needComma_ = false;
};

// UTF-16 to UTF-8; lone surrogates become U+FFFD.
std::string Utf8(std::u16string_view text);
