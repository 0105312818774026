/*
 * Collects the parts of a dialog and writes them out as the little-endian byte layout of an
 * extended Win32 dialog template. The setters return the builder itself, so calls can be chained,
 * and Build() only reads the collected state, so it can be called repeatedly. The order of the
 * writes in Build() is the format itself: moving one shifts everything behind it.
 */
#pragma once
// Builds extended dialog templates in memory, byte for byte, for the tests of
// the template reader (native) and of the dialog framework (under Wine).
#include <cstdint>
#include <string>
#include <vector>

class DialogTemplateBuilder {
public:
    // Font() doesn't set this bit. Without it in the style passed to the constructor, Build()
    // leaves out the font block and the stored font has no effect.
    static constexpr uint32_t kSetFont = 0x40;

    struct Item {
        uint32_t id;
        uint32_t style;
        int16_t x, y, cx, cy;
        uint16_t classOrdinal;  // 0x0080 button, 0x0081 edit, 0x0082 static ...
        std::u16string className;  // used when classOrdinal is 0
        std::u16string title;
        // Written after a 16-bit length, so it has to stay below 65536 bytes for the two to agree.
        std::vector<uint8_t> extra;
    };

    DialogTemplateBuilder(uint32_t style, int16_t cx, int16_t cy) : style_(style), cx_(cx), cy_(cy) {}

    DialogTemplateBuilder& ExStyle(uint32_t v) { exStyle_ = v; return *this; }
    DialogTemplateBuilder& MenuOrdinal(uint16_t id) { menu_ = id; return *this; }
    DialogTemplateBuilder& Title(std::u16string t) { title_ = std::move(t); return *this; }
    DialogTemplateBuilder& Font(uint16_t points, uint16_t weight, bool italic, std::u16string face) {
        points_ = points;
        weight_ = weight;
        italic_ = italic;
        face_ = std::move(face);
        return *this;
    }
    DialogTemplateBuilder& Add(Item item) {
        items_.push_back(std::move(item));
        return *this;
    }

    // Bytes of the template; the buffer is meant to be used from a 4-byte
    // aligned address (std::vector's storage is).
    std::vector<uint8_t> Build() const {
        std::vector<uint8_t> b;
        // The words 1 and 0xFFFF mark the extended form of the template; a reader uses them to
        // tell it from the older layout.
        W(b, 1);
        W(b, 0xFFFF);
        D(b, 0);
        D(b, exStyle_);
        D(b, style_);
        W(b, static_cast<uint16_t>(items_.size()));
        W(b, 0);
        W(b, 0);
        W(b, static_cast<uint16_t>(cx_));
        W(b, static_cast<uint16_t>(cy_));
        // 0xFFFF announces that an ordinal follows, while a single zero word means no menu.
        // Ordinal 0 therefore can't be expressed here.
        if (menu_) {
            W(b, 0xFFFF);
            W(b, menu_);
        } else {
            W(b, 0);
        }
        W(b, 0);  // default class
        S(b, title_);
        if (style_ & kSetFont) {
            W(b, points_);
            W(b, weight_);
            b.push_back(italic_ ? 1 : 0);
            b.push_back(1);
            S(b, face_);
        }
        // Items start on 4-byte boundaries counted from the start of the buffer. Without a font,
        // an empty title ends the header at 32 bytes and needs no padding; a one-character title
        // ends it at 34, so two zero bytes follow.
        for (const Item& it : items_) {
            while (b.size() % 4) b.push_back(0);
            D(b, 0);
            D(b, 0);
            D(b, it.style);
            W(b, static_cast<uint16_t>(it.x));
            W(b, static_cast<uint16_t>(it.y));
            W(b, static_cast<uint16_t>(it.cx));
            W(b, static_cast<uint16_t>(it.cy));
            D(b, it.id);
            if (it.classOrdinal) {
                W(b, 0xFFFF);
                W(b, it.classOrdinal);
            } else {
                S(b, it.className);
            }
            S(b, it.title);
            // The length counts the extra bytes alone, without the padding added before the next
            // item.
            W(b, static_cast<uint16_t>(it.extra.size()));
            b.insert(b.end(), it.extra.begin(), it.extra.end());
        }
        while (b.size() % 4) b.push_back(0);
        return b;
    }

private:
    // Low byte first whatever the host's byte order: 0x1234 becomes 34 12.
    static void W(std::vector<uint8_t>& b, uint16_t v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    }
    static void D(std::vector<uint8_t>& b, uint32_t v) {
        W(b, static_cast<uint16_t>(v));
        W(b, static_cast<uint16_t>(v >> 16));
    }
    // An empty string is just the zero terminator, two bytes that still have to be present.
    static void S(std::vector<uint8_t>& b, const std::u16string& s) {
        for (char16_t c : s) W(b, c);
        W(b, 0);
    }

    uint32_t style_;
    uint32_t exStyle_ = 0;
    int16_t cx_, cy_;
    uint16_t menu_ = 0;
    std::u16string title_;
    uint16_t points_ = 8;
    uint16_t weight_ = 400;
    bool italic_ = false;
    std::u16string face_ = u"MS Shell Dlg";
    std::vector<Item> items_;
};
