/*
 * Derives a bold font from an existing one by reading its description, changing some fields and
 * creating a new font.
 */
#include "framework/gdi_win.h"

HFONT ScaledBoldFont(HFONT font, double factor, bool italic) {
    LOGFONTW lf{};
    if (!font || !GetObjectW(font, sizeof(lf), &lf)) return nullptr;
    lf.lfHeight = static_cast<LONG>(lf.lfHeight * factor);
    lf.lfWeight = FW_BOLD;
    lf.lfItalic = italic ? TRUE : FALSE;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = PROOF_QUALITY;
    return CreateFontIndirectW(&lf);
}
