#pragma once
// The archive text packed from resources/lang exactly as the build packs it
// (file order, BOM, CR LF); a packing error fails the calling test.
#include <string>

std::u16string ShippedText();
