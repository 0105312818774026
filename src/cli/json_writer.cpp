/*
 * Builds a JSON document by appending to one string, without a tree behind it. A single flag,
 * needComma_, tells whether the next entry follows another: opening a container clears it, writing
 * an entry or closing a container sets it. Callers must pair each Begin with its End, and give
 * keys inside objects and none inside arrays, as nothing here checks that. UTF-16 text is
 * converted to UTF-8 before it is escaped.
 */
#include "cli/json_writer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

void AppendEscaped(std::string& out, std::string_view s) {
    out += '"';
    for (unsigned char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

// Puts the high bits into the lead byte and six bits into each byte after it: U+20AC takes three
// bytes, E2 82 AC.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

std::string Utf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // Each half carries ten bits. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600, and
            // the extra step of i skips the second half.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

// Each value and each opened container passes through here first. An empty key writes no name,
// which is the form for array elements and for the outermost object.
void JsonWriter::Key(std::string_view key) {
    if (needComma_) out_ += ',';
    if (!key.empty()) {
        AppendEscaped(out_, key);
        out_ += ':';
    }
    needComma_ = true;
}

JsonWriter& JsonWriter::BeginObject(std::string_view key) {
    Key(key);
    out_ += '{';
    needComma_ = false;
    return *this;
}

JsonWriter& JsonWriter::EndObject() {
    out_ += '}';
    // An empty container is an entry as well, so what follows it needs a comma.
    needComma_ = true;
    return *this;
}

JsonWriter& JsonWriter::BeginArray(std::string_view key) {
    Key(key);
    out_ += '[';
    needComma_ = false;
    return *this;
}

JsonWriter& JsonWriter::EndArray() {
    out_ += ']';
    needComma_ = true;
    return *this;
}

JsonWriter& JsonWriter::String(std::string_view key, std::string_view utf8) {
    Key(key);
    AppendEscaped(out_, utf8);
    return *this;
}

JsonWriter& JsonWriter::String(std::string_view key, std::u16string_view text) { return String(key, Utf8(text)); }

JsonWriter& JsonWriter::Int(std::string_view key, int64_t v) {
    Key(key);
    out_ += std::to_string(v);
    return *this;
}

JsonWriter& JsonWriter::Number(std::string_view key, double v, int decimals) {
    Key(key);
    // printf would write "nan" or "inf", and JSON has no such numbers.
    if (!std::isfinite(v)) {
        out_ += "null";
        return *this;
    }
    char buf[64];
    // Rounding comes before the look at the sign: -0.04 at one decimal gives "-0.0" and loses its
    // minus, while -0.06 stays "-0.1".
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    // "-0.0" reads oddly in a report.
    if (buf[0] == '-' && std::strtod(buf, nullptr) == 0) out_ += buf + 1;
    else out_ += buf;
    return *this;
}

JsonWriter& JsonWriter::Bool(std::string_view key, bool v) {
    Key(key);
    out_ += v ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::Null(std::string_view key) {
    Key(key);
    out_ += "null";
    return *this;
}
