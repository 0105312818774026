/*
 * Joins the title's parts from left to right; the spaces around the admin marker are
 * unconditional, so without it two spaces remain.
 */
#include "framework/title.h"

std::u16string BuildWindowTitle(std::u16string_view nameAndVersion, const TitleFacts& facts) {
    std::u16string title(nameAndVersion);
    title += u" ";
    if (facts.admin) title += u"Admin";
    title += u" ";
    if (facts.process64) {
        title += u"(x64)";
    } else {
        title += u"(x32)";
        if (facts.wow64) title += u"(wow64)";
    }
    if (facts.portable) title += u" Portable";
    return title;
}
