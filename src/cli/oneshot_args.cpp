/*
 * Reads the one-shot command line in one pass over the tokens, each a key with an optional value
 * after a colon. An error does not stop the pass: the first one is kept with the text it concerns,
 * and later tokens are still read, so the settings path and the command are known when the error
 * is shown. Rules between options wait until the loop is over, since options may come in any
 * order. The exit code of a clean is worked out here too, from the statuses of its rows.
 */
#include "cli/oneshot_args.h"

#include "app/cmdline.h"

namespace {

bool IsKey(std::u16string_view key, std::u16string_view name) { return EqualsIgnoreAsciiCase(key, name); }

// Tokens of the window's command line; flags in any case, value keys exact.
bool IsExistingToken(std::u16string_view key) {
    for (std::u16string_view flag : {u"-bg", u"hide", u"forall", u"-?install", u"-?uninstall", u"-?portable_install"})
        if (IsKey(key, flag)) return true;
    // An "-INI" in capitals does not match here, so ParseOneShot reports it as an unknown option.
    return key == u"-ini" || key == u"m_lang_id" || key == u"-?UNPATH";
}

// Each byte becomes one UTF-16 unit, which is right for ASCII text only.
std::u16string Widen(std::string_view s) { return std::u16string(s.begin(), s.end()); }

// Decimal digits only, at most `max`; absent otherwise.
std::optional<uint64_t> Number(std::u16string_view s, uint64_t max) {
    // Twelve digits keep the sum below 10^12, so it cannot overflow before it is compared with the
    // maximum. Leading zeros count towards the twelve.
    if (s.empty() || s.size() > 12) return std::nullopt;
    uint64_t v = 0;
    for (char16_t c : s) {
        if (c < u'0' || c > u'9') return std::nullopt;
        v = v * 10 + static_cast<uint64_t>(c - u'0');
    }
    if (v > max) return std::nullopt;
    return v;
}

}  // namespace

bool IsOneShotLine(std::u16string_view commandLine) {
    if (commandLine.empty()) return false;
    CmdLineArgs args;
    args.Tokenize(commandLine, u':');
    return args.HasFlag(u"-clean", true) || args.HasFlag(u"-help", true) || args.HasFlag(u"-memtest", true);
}

// Bits are joined by OR, so a repeated name changes nothing: "ws,ws" equals "ws". Empty pieces are
// skipped, so ",ws," is accepted too. When no name is left at all, the result is absent and
// unknownName stays empty, by which ParseOneShot tells an empty list from an unknown area.
std::optional<AreaMask> ParseAreaArgument(std::u16string_view list, std::u16string* unknownName) {
    if (unknownName) unknownName->clear();
    AreaMask mask = 0;
    bool any = false;
    while (!list.empty()) {
        const size_t comma = list.find(u',');
        const std::u16string_view name = list.substr(0, comma);
        // The last name has no comma after it and must empty the list by itself: npos + 1 wraps to
        // 0, so a plain substr would return the same list without end.
        list = comma == std::u16string_view::npos ? std::u16string_view{} : list.substr(comma + 1);
        if (name.empty()) continue;
        any = true;
        if (IsKey(name, u"all")) {
            mask |= kAllAreas;
            continue;
        }
        if (IsKey(name, u"default")) {
            mask |= DefaultAreas();
            continue;
        }
        bool found = false;
        for (const AreaInfo& a : AllAreas())
            if (IsKey(name, Widen(a.shortName))) {
                mask |= AreaBit(a.id);
                found = true;
            }
        if (!found) {
            if (unknownName) unknownName->assign(name);
            return std::nullopt;
        }
    }
    if (!any) return std::nullopt;
    return mask;
}

OneShotArgs ParseOneShot(std::u16string_view commandLine) {
    OneShotArgs out;
    CmdLineArgs args;
    args.Tokenize(commandLine, u':');
    auto fail = [&](OneShotError e, std::u16string_view what) {
        if (out.error != OneShotError::None) return;  // the first error is the one reported
        out.error = e;
        out.offending.assign(what);
    };
    bool iniSeen = false;
    std::u16string memtestOnly;  // the first of the memory test's own options
    for (size_t i = 0; i < args.Count(); ++i) {
        const std::u16string_view key = args.Key(i);
        const std::optional<std::u16string_view> value = args.Value(i);
        if (IsKey(key, u"-clean")) {
            std::optional<AreaMask> areas;
            if (value) {
                std::u16string bad;
                areas = ParseAreaArgument(*value, &bad);
                if (!areas) {
                    fail(bad.empty() ? OneShotError::EmptyAreaList : OneShotError::UnknownArea, bad.empty() ? *value : bad);
                    // The command stays as it was, so an earlier "-memtest" still decides the exit
                    // code of this error.
                    continue;
                }
            }
            // The masks are compared, not the texts. "-clean:ws -clean:ws,ws" passes, but "-clean
            // -clean:ws" is two commands, because an absent mask differs from any present one.
            if (out.command == OneShotCommand::Help || out.command == OneShotCommand::MemTest ||
                (out.command == OneShotCommand::Clean && out.areas != areas))
                fail(OneShotError::TwoCommands, key);
            out.command = OneShotCommand::Clean;
            out.areas = areas;
        } else if (IsKey(key, u"-help")) {
            if (out.command == OneShotCommand::Clean || out.command == OneShotCommand::MemTest)
                fail(OneShotError::TwoCommands, key);
            out.command = OneShotCommand::Help;
        } else if (IsKey(key, u"-memtest")) {
            if (out.command != OneShotCommand::None && out.command != OneShotCommand::MemTest)
                fail(OneShotError::TwoCommands, key);
            // Set even when the line has just failed, so the last command stands: "-clean
            // -memtest" is an error that exits with the memory test's code for bad arguments.
            out.command = OneShotCommand::MemTest;
            if (value) {
                const std::optional<uint64_t> mb = Number(*value, uint64_t{1} << 32);
                // A typed 0 is refused because mb == 0 in the result already means the default
                // size.
                if (!mb || *mb == 0) fail(OneShotError::BadValue, std::u16string(key) + u":" + std::u16string(*value));
                else out.memtest.mb = *mb;
            }
        } else if (IsKey(key, u"-set") && value) {
            // A "-set" without a value matches no branch of this chain and ends as an unknown
            // option. "-json:x" ends the same way for the opposite reason, a value where none
            // belongs.
            memtestOnly = memtestOnly.empty() ? std::u16string(key) : memtestOnly;
            if (IsKey(*value, u"quick")) out.memtest.set = MemTestSet::Quick;
            else if (IsKey(*value, u"standard")) out.memtest.set = MemTestSet::Standard;
            else if (IsKey(*value, u"full")) out.memtest.set = MemTestSet::Full;
            else fail(OneShotError::BadValue, std::u16string(key) + u":" + std::u16string(*value));
        } else if (IsKey(key, u"-passes") && value) {
            memtestOnly = memtestOnly.empty() ? std::u16string(key) : memtestOnly;
            const std::optional<uint64_t> n = Number(*value, 100);
            if (!n || *n == 0) fail(OneShotError::BadValue, std::u16string(key) + u":" + std::u16string(*value));
            else out.memtest.passes = static_cast<unsigned>(*n);
        } else if (IsKey(key, u"-stop-on-error") && !value) {
            memtestOnly = memtestOnly.empty() ? std::u16string(key) : memtestOnly;
            out.memtest.stopOnError = true;
        } else if (IsKey(key, u"-json") && !value) {
            out.json = true;
        } else if (IsKey(key, u"-wait-rebound") && !value) {
            out.waitRebound = true;
        } else if (IsKey(key, u"-report")) {
            // "-report" and "-report:" both fail. When several paths are given, the last one is
            // used.
            if (!value || value->empty()) fail(OneShotError::BadReportPath, key);
            else out.reportPath = std::u16string(*value);
        } else if (IsExistingToken(key)) {
            // Same rule as the window's run: the first "-ini" entry decides.
            if (key == u"-ini" && !iniSeen) {
                // Marked before the value is looked at, so a first "-ini" without a value also
                // shuts out a later "-ini:FILE".
                iniSeen = true;
                if (value) out.iniPath.assign(*value);
            }
        } else {
            fail(OneShotError::UnknownOption, key);
        }
    }
    // The memory test's options mean nothing to the other commands, and the
    // rebound wait nothing to the test.
    if (!memtestOnly.empty() && out.command != OneShotCommand::MemTest) fail(OneShotError::UnknownOption, memtestOnly);
    if (out.command == OneShotCommand::MemTest && out.waitRebound) fail(OneShotError::UnknownOption, u"-wait-rebound");
    return out;
}

// The code only rises. A refusal lifts 0 to 1 but leaves 3 alone, and a failure sets 3 for good:
// not permitted, failed, not supported gives 1, 3, 3. A report without rows gives 0.
int CleanExitCode(const CleanReport& report) {
    int code = kExitDone;
    for (const CleanRow& row : report.rows) {
        switch (row.result.status) {
        case AreaStatus::Done: break;
        case AreaStatus::NotPermitted:
        case AreaStatus::NotSupported:
            if (code == kExitDone) code = kExitPartly;
            break;
        case AreaStatus::Failed: code = kExitFailure; break;
        }
    }
    return code;
}
