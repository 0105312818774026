#pragma once
// Why the user counts as busy (a full-screen program, a presentation, or a
// program on the "pause while running" list), and that list as the INI holds it.
#include <string>
#include <string_view>
#include <vector>

enum class BusyKind {
    None,
    FullScreen,     // a full-screen program or game (the shell's "busy")
    Direct3D,       // a Direct3D exclusive full-screen program
    Presentation,   // presentation mode
    PausedProgram,  // a program on the pause list runs; `program` names it
};

struct BusyReason {
    BusyKind kind = BusyKind::None;
    std::u16string program;
    bool Busy() const { return kind != BusyKind::None; }
    bool operator==(const BusyReason&) const = default;
};

// "game.exe; Other.EXE ,player" -> {"game.exe", "other.exe", "player.exe"}:
// separated by ';' or ',', blanks and quotes trimmed, folded to lower case,
// ".exe" added where no extension is given, duplicates dropped.
std::vector<std::u16string> ParsePauseList(std::u16string_view text);

// The first of `running` (image names, any case) on the list, or empty.
std::u16string FirstListedProgram(const std::vector<std::u16string>& list,
                                  const std::vector<std::u16string>& running);

// ASCII and Latin-1 lower case, enough for exe names compared by the user's list.
std::u16string FoldName(std::u16string_view name);
