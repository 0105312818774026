// The update exchange on real files, the real CryptoAPI and BCrypt, with
// signed responses made by sign-update; clock, folders, clipboard, message
// boxes and the launcher are replaced so nothing starts and no one is asked.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "autoupdate/autoupdate_win.h"
#include "autoupdate/base64.h"
#include "autoupdate/builtin_update_keys.h"
#include "autoupdate/handover_win.h"
#include "autoupdate/response_fields.h"
#include "autoupdate/update_check.h"
#include "autoupdate/update_crypto_win.h"
#include "autoupdate/update_host_win.h"
#include "autoupdate/update_rules.h"
#include "eventlog/event_log_win.h"
#include "framework/launcher_win.h"
#include "framework/wstr_win.h"
#include "installer/script_runner_win.h"
#include "lang/lang_archive.h"
#include "lang/lang_load_win.h"

namespace {

// The tokens CheckWith builds and the fake clock FakeHost::now both start from this value, so a
// vector's signed token fits the request the tests pretend to have made. Vectors signed for
// another time need this constant moved with them, or the genuine answer is refused.
constexpr uint64_t kVectorTime = 1700000000;  // the --time the vectors were signed for

// An unset variable and a value of 2048 characters or more both give an empty string.
// GetEnvironmentVariableW returns 0 on failure and the needed size when the buffer is too small,
// so without the upper bound the string would be built from beyond buf.
std::wstring EnvVar(const wchar_t* name) {
    wchar_t buf[2048];
    const DWORD n = GetEnvironmentVariableW(name, buf, 2048);
    return n > 0 && n < 2048 ? std::wstring(buf, n) : std::wstring();
}

// Wine maps the Unix root to drive Z: by default, so "/work/build" becomes "Z:\work\build". An
// empty path or one that does not start with a slash comes back unchanged, which lets the same
// tests take an ordinary Windows path.
std::wstring WinePath(std::wstring p) {
    if (p.empty() || p[0] != L'/') return p;
    std::replace(p.begin(), p.end(), L'/', L'\\');
    return L"Z:" + p;
}

// A file that cannot be opened gives the text "<unreadable>" instead of an empty string, so a
// missing file does not compare equal to an empty one and shows up plainly in a failed
// expectation. A read that fails midway ends the loop like the end of the file does, with the
// bytes read so far.
std::string ReadBytes(const std::wstring& path) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return "<unreadable>";
    std::string out;
    char buf[65536];
    DWORD n = 0;
    while (ReadFile(f, buf, sizeof(buf), &n, nullptr) && n > 0) out.append(buf, n);
    CloseHandle(f);
    return out;
}

// CREATE_ALWAYS empties a file that exists, so tests can call this again on the same path to
// change its content. A short write counts as a failure.
bool WriteBytes(const std::wstring& path, const std::string& bytes) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD n = 0;
    const BOOL ok = WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
    CloseHandle(f);
    return ok && n == bytes.size();
}

// Each byte becomes one UTF-16 unit without any decoding, which is right for ASCII text alone. If
// the file is missing, the result is the "<unreadable>" text of ReadBytes, which has no fields, so
// tests that expect a genuine answer fail instead of being skipped.
std::u16string Vector(const wchar_t* name) {
    const std::wstring build = EnvVar(L"MNEMORA_BUILD");
    const std::string bytes = ReadBytes(WinePath(build + L"/gen/update-vectors/") + name);
    return std::u16string(bytes.begin(), bytes.end());
}

// The expected program bytes are taken out of the genuine vector itself, through its data field. A
// missing field or undecodable Base64 gives an empty string, so a test comparing with this should
// also make sure that the result is not empty.
std::string Payload() {
    const std::wstring build = EnvVar(L"MNEMORA_BUILD");
    CResponseFields f;
    f.Parse(Vector(L"payload.txt"));
    const std::u16string data(f.Get(kFieldData).value_or(u""));
    return Base64Decode(std::string(data.begin(), data.end())).value_or("");
}

// Replaces the value of one field line.
std::u16string WithField(std::u16string text, std::u16string_view name, std::u16string_view value) {
    // The leading newline ties the match to the start of a line, so a longer field name with the
    // same ending is not hit. It also means a field on the very first line is not found, and the
    // text then comes back unchanged.
    const std::u16string key = u"\n" + std::u16string(name) + u"=";
    const size_t at = text.find(key);
    if (at == std::u16string::npos) return text;
    const size_t start = at + key.size();
    // The value ends at the carriage return, so the line end survives. In "\nA=1\r\nB=2",
    // replacing A finds start 3 and end 4 and swaps the single "1". If no carriage return follows,
    // replace() clamps the count and the value runs to the end of the text.
    const size_t end = text.find(u'\r', start);
    return text.replace(start, end - start, value);
}

std::u16string WithoutField(std::u16string text, std::u16string_view name) {
    const std::u16string key = u"\n" + std::u16string(name) + u"=";
    const size_t at = text.find(key);
    if (at == std::u16string::npos) return text;
    // The search starts after the newline that was just matched, or it would find that one again.
    // In "x\r\nA=1\r\nB" the match is at 2 and the next newline at 7, so the five characters
    // "A=1\r\n" go and the line before keeps its own end.
    const size_t end = text.find(u'\n', at + 1);
    return text.erase(at + 1, end - at);
}

std::u16string FieldOf(const std::u16string& text, std::u16string_view name) {
    CResponseFields f;
    f.Parse(text);
    return std::u16string(f.Get(name).value_or(u""));
}

std::string Narrow(std::u16string_view s) { return std::string(s.begin(), s.end()); }
std::u16string Wide(std::string_view s) { return std::u16string(s.begin(), s.end()); }

// Bit 0 is the lowest bit of byte 0, and bit 511 is the highest bit of byte 63 (511 / 8 = 63, 511
// % 8 = 7), the two ends of a 64-byte signature. The result is encoded again, so it is still
// well-formed Base64 of the same length. The text must hold a signature long enough for the chosen
// bit.
std::u16string FlipSignatureBit(const std::u16string& text, int bit) {
    std::string sig = Base64Decode(Narrow(FieldOf(text, kFieldSig))).value_or("");
    sig[static_cast<size_t>(bit / 8)] = static_cast<char>(sig[static_cast<size_t>(bit / 8)] ^ (1 << (bit % 8)));
    return WithField(text, kFieldSig, Wide(Base64Encode(sig)));
}

// Plays a program that asked at kVectorTime for its own architecture. Tests vary one thing at a
// time: the text, the key list inside crypto, or the running version, which by default is older
// than the 1.07 the vector offers.
UpdateVerdict CheckWith(const std::u16string& text, IUpdateCrypto& crypto, std::u16string running = u"1.06") {
    return CheckUpdateResponse(text, UpdateRequestState{UpdateTokenAt(kVectorTime), std::move(running), RunningArch()},
                               crypto);
}

TEST(UpdateSignature, GenuineVectorPassesWithTheTestKey) {
    CSystemUpdateCrypto crypto(BuiltInUpdateKeys());
    const UpdateVerdict v = CheckWith(Vector(L"payload.txt"), crypto);
    ASSERT_EQ(v.error, UpdateError::None) << Narrow(v.text);
    EXPECT_EQ(v.version, u"1.07");
    EXPECT_EQ(v.bytes, Payload());
    // Payload() gives an empty string when it fails, so the comparison above could hold between
    // two empty values; this rules that out.
    EXPECT_FALSE(v.bytes.empty());
}

TEST(UpdateSignature, AnyChangeToTheSignedPartsFailsClosed) {
    CSystemUpdateCrypto crypto(BuiltInUpdateKeys());
    const std::u16string good = Vector(L"payload.txt");
    const std::string payload = Payload();
    // A shorter N or other bytes, with the digest field made to match, so only the signature can object.
    const std::string shorter = payload.substr(0, payload.size() - 1);
    std::string changed = payload;
    changed[0] ^= 1;
    const std::u16string changedData = Wide(Base64Encode(changed));
    // Missing fields, a signature cut to 63 bytes and one that is not Base64 must all end in the
    // same error and text as a signature that does not match, with no bytes handed out. Malformed
    // input is no separate outcome that a caller would have to treat differently.
    const std::u16string cases[] = {
        FlipSignatureBit(good, 0),
        FlipSignatureBit(good, 511),
        WithField(WithField(good, kFieldLen, Wide(std::to_string(shorter.size()))), kFieldSha,
                  Wide(HexLower(Sha256Bytes(shorter)))),
        WithField(good, kFieldVersion, u"1.08"),
        WithField(WithField(good, kFieldData, changedData), kFieldSha, Wide(HexLower(Sha256Bytes(changed)))),
        Vector(L"payload-other.txt"),
        // Signed with the right key for the other architecture (x86 for an x64 build and the reverse).
        Vector(L"payload-otherarch.txt"),
        WithoutField(good, kFieldSig),
        WithoutField(good, kFieldVersion),
        WithField(good, kFieldSig,
                  Wide(Base64Encode(Base64Decode(Narrow(FieldOf(good, kFieldSig))).value_or("").substr(0, 63)))),
        WithField(good, kFieldSig, u"not base64!"),
    };
    // The counter is there for the failure text alone and follows the order of the list from 0:
    // case 5 is the vector signed with another key, case 6 the one for the other architecture.
    int i = 0;
    for (const auto& text : cases) {
        const UpdateVerdict v = CheckWith(text, crypto);
        EXPECT_EQ(v.error, UpdateError::Signature) << "case " << i << ": " << Narrow(v.text);
        EXPECT_EQ(v.text, u"AutoUpdate-Error  (4) signature") << "case " << i;
        EXPECT_TRUE(v.bytes.empty());
        ++i;
    }
    // A valid signature of a version that is not newer is refused too.
    EXPECT_EQ(CheckWith(good, crypto, u"1.07").error, UpdateError::Version);
    // Equal and later running versions are both refused: the offered 1.07 is held first against a
    // running 1.07 and then against 1.10. The signature is genuine in both, so the error must be
    // Version and not Signature.
    EXPECT_EQ(CheckWith(good, crypto, u"1.10").error, UpdateError::Version);
}

TEST(UpdateSignature, ReleaseKeyRejectsTestSignedUpdatesAndBadKeysFail) {
    static constexpr UpdatePublicKey kRelease[] = {{
#include "resources/update_release_key.inc"
    }};
    // The same vector that passes with the built-in list of the test build must fail here, so a
    // build holding just the release key does not accept what the test key signed.
    CSystemUpdateCrypto release(UpdateKeyList{kRelease, 1});
    EXPECT_EQ(CheckWith(Vector(L"payload.txt"), release).error, UpdateError::Signature);
    // A point that is not on the curve: the provider refuses the key, the check fails closed.
    const UpdatePublicKey zero{};
    CSystemUpdateCrypto broken(UpdateKeyList{&zero, 1});
    EXPECT_EQ(CheckWith(Vector(L"payload.txt"), broken).error, UpdateError::Signature);
    // The digest is 31 bytes, one short of a SHA-256 value, while the signature has its proper 64.
    // A wrong length must give false and not reach a verification that could succeed.
    EXPECT_FALSE(VerifyP256Signature(kRelease[0], std::string(31, 'd'), std::string(64, 's')));
    // The published digest of "abc" ties Sha256Bytes and HexLower to an outside value. Elsewhere
    // in these tests the expected digests come from the same functions, so a mistake in them could
    // cancel out.
    EXPECT_EQ(HexLower(Sha256Bytes("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// --- Through the seams ---------------------------------------------------------

std::wstring Join(const std::wstring& a, const std::wstring& b) { return a.back() == L'\\' ? a + b : a + L"\\" + b; }

// Works depth first, because RemoveDirectoryW removes nothing but an empty folder. The "." and
// ".." entries must be skipped, or the recursion would go round in the same folder and climb into
// its parent.
void RemoveTree(const std::wstring& folder) {
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(Join(folder, L"*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = fd.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring p = Join(folder, name);
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(p);
            } else {
                // DeleteFileW refuses a read-only file, and one of the hand-over tests leaves the
                // target with that attribute, so it is cleared first.
                SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(p.c_str());
            }
        } while (FindNextFileW(h, &fd));
        // The search handle has to be closed before the folder is removed, since an open one keeps
        // the folder in use.
        FindClose(h);
    }
    RemoveDirectoryW(folder.c_str());
}

// The names are sorted because the order of a folder search depends on the file system, and the
// tests compare the whole list with ==. A folder that does not exist gives the same empty list as
// an empty one.
std::vector<std::wstring> Entries(const std::wstring& folder) {
    std::vector<std::wstring> out;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(Join(folder, L"*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return out;
    do {
        const std::wstring name = fd.cFileName;
        if (name != L"." && name != L"..") out.push_back(name);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    std::sort(out.begin(), out.end());
    return out;
}

// The public fields are the controls of the tests: they are changed between calls, and the code
// under test sees the change at its next call through the seam. SetUpdateHost holds the address of
// this object, so it must outlive its use there.
class FakeHost final : public IUpdateHost {
public:
    uint64_t NowSeconds() override { return now; }
    bool TimeZoneBias(long& b) override {
        // A fixed bias keeps results from depending on the time zone of the machine that runs the
        // tests.
        b = 60;
        return true;
    }
    std::wstring TempFolder() override { return temp; }
    std::wstring ExePath() override { return exe; }
    DWORD ClipboardSequence() override { return sequence; }
    std::optional<std::u16string> ClipboardText() override {
        // Counting the reads lets a test show that the clipboard was left alone, which the
        // countdown in the title cannot reveal.
        ++reads;
        return clipboard;
    }
    int Message(HWND, const std::wstring& text, const wchar_t* caption, UINT) override {
        messages.push_back(text + L" | " + (caption ? caption : L"<none>"));
        // Once, at the first box (the question).
        if (auto once = std::exchange(whileAsked, nullptr)) once();
        // The same answer goes to all boxes, including plain notices, so a test that sets IDNO
        // answers "No" to whichever box comes up.
        return answer;
    }
    bool RunsElevated() override { return elevated; }
    // Windows raises the clipboard sequence number when the content changes, and the poll goes by
    // that number. Text put into clipboard without raising it would go unnoticed.
    void Paste(const std::u16string& text) {
        clipboard = text;
        ++sequence;
    }

    uint64_t now = kVectorTime;
    std::wstring temp, exe;
    DWORD sequence = 7;
    std::optional<std::u16string> clipboard;
    int reads = 0;
    int answer = IDYES;
    std::vector<std::wstring> messages;
    bool elevated = false;
    std::function<void()> whileAsked;  // what another process does while the first box waits
};

// A start is recorded before its outcome is returned, so a refused start still appears in records
// and can be told from one that was not attempted. Nothing is run.
class RecordingLauncher final : public ILauncher {
public:
    bool Start(const LaunchRecord& r) override {
        records.push_back(r);
        return result;
    }
    std::vector<LaunchRecord> records;
    bool result = true;
};

// The restart-time deletions of the system, put back as they were whatever the outcome.
class PendingRenamesBackup {
public:
    static constexpr wchar_t kKey[] = L"System\\CurrentControlSet\\Control\\Session Manager";
    static constexpr wchar_t kValue[] = L"PendingFileRenameOperations";
    PendingRenamesBackup() {
        DWORD size = 0;
        // The first call passes no buffer and gets just the type and size; the second fetches the
        // data into a vector of that size. Whether the value existed is kept, because putting
        // things back means deleting the value if there was none before.
        existed_ = RegGetValueW(HKEY_LOCAL_MACHINE, kKey, kValue, RRF_RT_ANY, &type_, nullptr, &size) == ERROR_SUCCESS;
        if (!existed_) return;
        data_.resize(size);
        RegGetValueW(HKEY_LOCAL_MACHINE, kKey, kValue, RRF_RT_ANY, &type_, data_.data(), &size);
    }
    ~PendingRenamesBackup() {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
        if (existed_) RegSetValueExW(key, kValue, 0, type_, data_.data(), static_cast<DWORD>(data_.size()));
        else RegDeleteValueW(key, kValue);
        RegCloseKey(key);
    }
    // A copy would write the saved value back a second time when it is destroyed, so copying is
    // ruled out.
    PendingRenamesBackup(const PendingRenamesBackup&) = delete;
    PendingRenamesBackup& operator=(const PendingRenamesBackup&) = delete;

private:
    bool existed_ = false;
    DWORD type_ = 0;
    std::vector<BYTE> data_;
};

// Takes a posted quit message off the queue and returns its code (-1: none).
int TakeQuit() {
    // The filter lets nothing but WM_QUIT through and leaves other messages on the queue. Since
    // the message is removed, a test looping over cases has to call this per case, or the quit of
    // one would be counted for the next.
    MSG m;
    return PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) ? static_cast<int>(m.wParam) : -1;
}

class UpdateFlow : public ::testing::Test {
protected:
    void SetUp() override {
        // The static makes the archive load once per process, while its result is still checked
        // before each test.
        static const bool loaded = LoadLangArchive();
        ASSERT_TRUE(loaded);
        // Pins the language, so message texts can be compared whatever the machine is set to.
        SetLangIndex(1);
        wchar_t tmp[MAX_PATH];
        GetTempPathW(MAX_PATH, tmp);
        root_ = CreatePrivateFolder(tmp);
        ASSERT_FALSE(root_.empty());
        // The trailing backslash matters: the tests build expected paths by appending file names
        // straight to host_.temp.
        host_.temp = Join(root_, L"temp") + L"\\";
        CreateDirectoryW(host_.temp.c_str(), nullptr);
        // The space in the folder name shows whether paths are quoted in the arguments passed on.
        const std::wstring app = Join(root_, L"my apps");
        CreateDirectoryW(app.c_str(), nullptr);
        host_.exe = Join(app, L"Mnemora.exe");
        ASSERT_TRUE(WriteBytes(host_.exe, "MZ the running program"));
        SetUpdateHost(&host_);
        SetLauncher(&launcher_);
        // The window is created without WS_VISIBLE and serves for its title alone, where the
        // countdown is shown.
        window_ = CreateWindowExW(0, L"STATIC", L"Mnemora 1.06", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr);
        ASSERT_TRUE(window_);
    }
    // GoogleTest runs this even after a fatal failure in SetUp, hence the test for the window. The
    // seams are reset because host_ and launcher_ die with the fixture, and a leftover quit
    // message is dropped so it cannot reach the next test, which runs on the same thread.
    void TearDown() override {
        SetUpdateHost(nullptr);
        SetLauncher(nullptr);
        if (window_) DestroyWindow(window_);
        TakeQuit();
        RemoveTree(root_);
    }
    std::wstring Title() const {
        wchar_t buf[300] = {};
        GetWindowTextW(window_, buf, 300);
        return buf;
    }
    // One call stands for one firing of the timer, so the whole countdown runs without waiting.
    void Tick() { PollUpdateClipboard(window_, WM_TIMER, kUpdateTimerId, 0); }
    // Text comes before the marker because a marker at position 0 is not taken as an answer. The
    // hash is that of the file at host_.exe at the moment of the call, so a test that makes the
    // program unreadable has to build its answer first.
    std::u16string Answer(const std::u16string& vector) const {
        const std::u16string hash = Wide(FileSha256Hex(host_.exe).value_or(""));
        return u"page text\r\nIhre_SHA=" + hash + u"\r\n" + vector;
    }

    std::wstring root_;
    FakeHost host_;
    RecordingLauncher launcher_;
    HWND window_ = nullptr;
};

TEST_F(UpdateFlow, RequestPageOpensAndTheTitleCountsDownThenRestores) {
    StartAutoupdate(window_);
    ASSERT_EQ(launcher_.records.size(), 1u);
    EXPECT_EQ(launcher_.records[0].verb, L"open");
    EXPECT_EQ(launcher_.records[0].file, host_.temp + L"Mnemora_Autoupdate_.html");
    const std::string page = ReadBytes(launcher_.records[0].file);
    const std::string hash = FileSha256Hex(host_.exe).value_or("?");
    EXPECT_NE(page.find("name='time' value=\"" + Narrow(TokenDecimal(UpdateTokenAt(kVectorTime))) + "\""),
              std::string::npos);
    EXPECT_NE(page.find("name='Ihre_SHA' value=\"" + hash + "\""), std::string::npos);
    EXPECT_NE(page.find("action='https://secure.tallowmere.example/eu/?seite=Microsoft/Mnemora/Autoupdate'"),
              std::string::npos)
        << page;

    // Unchanged clipboard: not even read. Then a paste holding the marker only at position 0.
    Tick();
    // The count starts from 90 and is lowered before it is shown, so the first tick gives 89.
    EXPECT_EQ(Title(), L"Autoupdate: 89");
    EXPECT_EQ(host_.reads, 0);
    host_.Paste(u"Ihre_SHA=" + Wide(hash) + u"\n");
    Tick();
    EXPECT_EQ(Title(), L"Autoupdate: 88");
    // One paste causes one read. The tick before it found the sequence number unchanged and did
    // not open the clipboard.
    EXPECT_EQ(host_.reads, 1);
    // Asking again restarts the countdown, and the title from before the first one comes back.
    StartAutoupdate(window_);
    Tick();
    EXPECT_EQ(Title(), L"Autoupdate: 89");
    // The title shows 89 already, so 89 more ticks lead to 0, and it takes one further tick to end
    // the poll. The title then restored is the one from before the first request, not the
    // "Autoupdate: 88" that stood there when the second began.
    for (int i = 1; i < 90; ++i) Tick();
    EXPECT_EQ(Title(), L"Autoupdate: 0");
    Tick();
    EXPECT_EQ(Title(), L"Mnemora 1.06");
    EXPECT_EQ(launcher_.records.size(), 2u);
    EXPECT_TRUE(host_.messages.empty());
}

TEST_F(UpdateFlow, CancelMarkerEndsThePollQuietly) {
    StartAutoupdate(window_);
    Tick();
    // The "x " moves the marker away from position 0. The single launcher record afterwards is the
    // request page.
    host_.Paste(u"x " + CancelMarker());
    Tick();
    EXPECT_EQ(Title(), L"Mnemora 1.06");
    EXPECT_TRUE(host_.messages.empty());
    EXPECT_EQ(launcher_.records.size(), 1u);
}

TEST_F(UpdateFlow, ValidAnswerWritesExactlyTheBytesPrivatelyAndStartsThemWithTheHandoverArguments) {
    StartAutoupdate(window_);
    Tick();
    host_.Paste(Answer(Vector(L"payload.txt")));
    Tick();
    EXPECT_TRUE(host_.messages.empty()) << Narrow(Us(host_.messages.empty() ? L"" : host_.messages[0]));
    ASSERT_EQ(launcher_.records.size(), 2u);
    // Record 0 is the request page, record 1 the downloaded program. The empty verb means a plain
    // start: the program's folder could be written to, so no elevation is asked for. Compare
    // "runas" in the test with the missing folder.
    const LaunchRecord& r = launcher_.records[1];
    EXPECT_EQ(r.verb, L"");
    // The checked digest goes along, so the hand-over can tell its bytes are still these.
    EXPECT_EQ(r.parameters, L"Path=\"" + host_.exe + L"\" Version=\"1.06\" Sha256=\"" +
                                Ws(Wide(HexLower(Sha256Bytes(Payload())))) + L"\" ");
    // <temp>\<new private folder>\Mnemora_Autoupdate.exe, holding exactly the N checked bytes.
    ASSERT_EQ(r.file.rfind(host_.temp, 0), 0u) << Narrow(Us(r.file));
    const std::wstring rest = r.file.substr(host_.temp.size());
    // The first and last backslash are the same one, and the next line makes sure there is one at
    // all, so exactly one folder level lies between the temporary folder and the file.
    EXPECT_EQ(rest.find(L'\\'), rest.rfind(L'\\'));
    EXPECT_NE(rest.find(L'\\'), std::wstring::npos);
    EXPECT_EQ(rest.substr(rest.find(L'\\') + 1), L"Mnemora_Autoupdate.exe");
    EXPECT_EQ(ReadBytes(r.file), Payload());
    EXPECT_EQ(TakeQuit(), 45038);
    EXPECT_EQ(Title(), L"Mnemora 1.06");
    // The probe of the program's folder left nothing behind.
    EXPECT_EQ(Entries(Join(root_, L"my apps")), std::vector<std::wstring>{L"Mnemora.exe"});
}

TEST_F(UpdateFlow, InvalidAnswersWriteAndStartNothing) {
    // A null message means the exact text is left open; the case must still show exactly one box
    // without the word "evil" in it. In the echo case the sum is done in 64 bits, so an echo of 5
    // would be sent as "4294967301", which a parser that wraps at 32 bits would read as 5 again.
    const struct {
        const char* what;
        std::u16string text;
        const wchar_t* message;
    } cases[] = {
        {"other key", Answer(Vector(L"payload-other.txt")), L"AutoUpdate-Error  (4) signature | <none>"},
        {"bad token", Answer(WithField(Vector(L"payload.txt"), kFieldToken, u"MTIz")),
         L"AutoUpdate-Error  (3) | <none>"},
        {"bad digest", Answer(WithField(Vector(L"payload.txt"), kFieldSha, std::u16string(64, u'a'))), nullptr},
        {"other architecture", Answer(Vector(L"payload-otherarch.txt")), L"AutoUpdate-Error  (4) signature | <none>"},
        // The echo's text plus 2^32: the same value modulo 2^32 but no 32-bit value's text.
        {"echo beyond 32 bits",
         Answer(WithField(Vector(L"payload.txt"), kFieldToken2,
                          Wide(Base64Encode(std::to_string(
                              uint64_t(TokenEcho(UpdateTokenAt(kVectorTime))) + 0x100000000ull))))),
         L"AutoUpdate-Error  (3b) | <none>"},
        // Words in the declared values are not shown in our box.
        {"words as the length",
         Answer(WithField(Vector(L"payload.txt"), kFieldLen, u"999999 Download the fix from evil.example")),
         nullptr},
        {"words as the digest",
         Answer(WithField(Vector(L"payload.txt"), kFieldSha, u"Download the fix from evil.example")), nullptr},
    };
    for (const auto& c : cases) {
        host_.messages.clear();
        launcher_.records.clear();
        StartAutoupdate(window_);
        Tick();
        host_.Paste(c.text);
        Tick();
        ASSERT_EQ(host_.messages.size(), 1u) << c.what;
        if (c.message) EXPECT_EQ(host_.messages[0], c.message) << c.what;
        EXPECT_EQ(host_.messages[0].find(L"evil"), std::wstring::npos) << c.what;
        // The records are cleared before each request, so the one left is the page; a second would
        // be the refused download being started.
        EXPECT_EQ(launcher_.records.size(), 1u) << c.what;
        EXPECT_EQ(Entries(host_.temp), std::vector<std::wstring>{L"Mnemora_Autoupdate_.html"}) << c.what;
        EXPECT_EQ(TakeQuit(), -1);
        EXPECT_EQ(Title(), L"Mnemora 1.06");
    }
}

// Each refused answer leaves one warning in the Application log, with the
// reason the user was shown.
TEST_F(UpdateFlow, RefusedAnswerWritesOneEvent) {
    struct Recorder : IEventSink {
        void Write(const EventRecord& r) override { records.push_back(r); }
        std::vector<EventRecord> records;
    } recorder;
    SetEventSinkForTest(&recorder);
    StartAutoupdate(window_);
    Tick();
    host_.Paste(Answer(Vector(L"payload-other.txt")));
    Tick();
    // The sink is taken out before the first ASSERT, which leaves the function on failure; the
    // seam would otherwise keep pointing to a local object that is gone.
    SetEventSinkForTest(nullptr);
    ASSERT_EQ(recorder.records.size(), 1u);
    EXPECT_EQ(recorder.records[0].id, kEventUpdateRefused);
    EXPECT_EQ(recorder.records[0].level, EventLevel::Warning);
    EXPECT_EQ(Ws(recorder.records[0].text), L"An update was refused:\r\nAutoUpdate-Error  (4) signature");
}

TEST_F(UpdateFlow, ProtectedProgramFolderStartsElevatedAndAFailedWriteStartsNothing) {
    // A folder where nothing can be created stands for a protected one. The
    // exe cannot be read there: "Error1!", no hash in the page, and the hash
    // kept from the earlier request still marks the answer.
    const std::u16string answer = Answer(Vector(L"payload.txt"));
    // The answer was built while the program could still be read, and this first request is the
    // one whose hash is kept. The second one, after the path changes, finds nothing to hash.
    StartAutoupdate(window_);
    host_.exe = Join(root_, L"missing\\Mnemora.exe");
    launcher_.records.clear();
    StartAutoupdate(window_);
    ASSERT_EQ(host_.messages.size(), 1u);
    EXPECT_EQ(host_.messages[0], host_.exe + L" | Error1!");
    EXPECT_EQ(ReadBytes(host_.temp + L"Mnemora_Autoupdate_.html").find("Ihre_SHA"), std::string::npos);
    Tick();
    host_.Paste(answer);
    Tick();
    ASSERT_EQ(launcher_.records.size(), 2u);
    EXPECT_EQ(launcher_.records[1].verb, L"runas");
    // Clears the quit posted by the successful start, so the -1 expected at the end speaks for the
    // second half alone.
    TakeQuit();

    // No temporary folder to write into: "Create Error!" and no start.
    launcher_.records.clear();
    host_.messages.clear();
    const std::wstring temp = host_.temp;
    StartAutoupdate(window_);
    // The folder is changed after the page has been written, so the download is the first thing
    // that fails. Message 0 is again the "Error1!" of the unreadable program, which puts "Create
    // Error!" at index 1.
    host_.temp = Join(root_, L"gone\\");
    Tick();
    host_.Paste(answer);
    Tick();
    ASSERT_EQ(host_.messages.size(), 2u);
    EXPECT_EQ(host_.messages[1], Join(host_.temp, L"Mnemora_Autoupdate.exe") + L" | Create Error!");
    EXPECT_EQ(launcher_.records.size(), 1u);
    EXPECT_EQ(TakeQuit(), -1);
    host_.temp = temp;
}

TEST_F(UpdateFlow, RefusedStartIsReportedAndTheDownloadRemoved) {
    StartAutoupdate(window_);
    Tick();
    launcher_.result = false;  // e.g. the elevation was refused
    host_.Paste(Answer(Vector(L"payload.txt")));
    Tick();
    // The launcher started refusing after the page was opened, so both attempts are recorded, and
    // the box can be compared with the path of the second.
    ASSERT_EQ(launcher_.records.size(), 2u);
    ASSERT_EQ(host_.messages.size(), 1u);
    EXPECT_EQ(host_.messages[0], launcher_.records[1].file + L" | Autoupdate-Error1!");
    EXPECT_EQ(Entries(host_.temp), std::vector<std::wstring>{L"Mnemora_Autoupdate_.html"});
    EXPECT_EQ(TakeQuit(), -1);
}

// --- Hand-over -----------------------------------------------------------------

class Handover : public UpdateFlow {
protected:
    // The hand-over runs inside the downloaded copy, so the roles change after the base set-up:
    // host_.exe becomes the copy in "dl", and target_ keeps the installed program that is to be
    // replaced.
    void SetUp() override {
        UpdateFlow::SetUp();
        const std::wstring dl = Join(root_, L"dl");
        CreateDirectoryW(dl.c_str(), nullptr);
        copy_ = Join(dl, L"Mnemora_Autoupdate.exe");
        ASSERT_TRUE(WriteBytes(copy_, "MZ the new program"));
        target_ = host_.exe;
        host_.exe = copy_;
    }
    std::u16string Args() const { return ArgsFor(target_); }
    // The digest is that of the bytes SetUp wrote, not of what the copy holds at the time of the
    // call. Tests that change the copy therefore get arguments that no longer match it.
    std::u16string ArgsFor(const std::wstring& target) const {
        return u"Path=\"" + Us(target) + u"\" Version=\"1.05\" Sha256=\"" +
               Wide(HexLower(Sha256Bytes("MZ the new program"))) + u"\" ";
    }
    // The backup sits beside the target and takes its number from the Version argument, 1.05, the
    // version being replaced.
    std::wstring Backup() const { return Join(root_, L"my apps\\Mnemora_1.05.exe"); }
    // Fits hand-overs that end with the usable target being restarted: Explorer with the quoted
    // target first, then the clean-up script. It also takes the quit message off the queue, so it
    // can be called once per case in a loop.
    void ExpectRestartAndScript() {
        ASSERT_EQ(launcher_.records.size(), 2u);
        wchar_t windows[MAX_PATH];
        GetSystemWindowsDirectoryW(windows, MAX_PATH);
        EXPECT_EQ(launcher_.records[0].file, std::wstring(windows) + L"\\explorer.exe");
        EXPECT_EQ(launcher_.records[0].parameters, L"\"" + target_ + L"\"");
        EXPECT_EQ(launcher_.records[1].api, LaunchRecord::Api::Process);
        // /d skips the AutoRun commands of the registry, and /v:off turns delayed expansion off,
        // so a "!" in a path stays as it is. The script is named without a folder and is found
        // through the folder given in the launch record.
        EXPECT_EQ(launcher_.records[1].parameters, L"/d /v:off /c \"Mnemora_Autoupdate.exe_selfdestruct.bat\"");
        const std::string script = ReadBytes(Join(launcher_.records[1].folder, L"Mnemora_Autoupdate.exe_selfdestruct.bat"));
        EXPECT_NE(script.find("DEL /F /Q \"" + Narrow(Us(copy_)) + "\""), std::string::npos) << script;
        EXPECT_EQ(TakeQuit(), 0);
    }

    std::wstring copy_, target_;
};

TEST_F(Handover, YesBacksUpReplacesAndRestarts) {
    host_.answer = IDYES;
    EXPECT_TRUE(RunUpdateHandover(Args()));
    ASSERT_EQ(host_.messages.size(), 1u);
    // The old version comes from the arguments, the new one is that of the running build.
    EXPECT_EQ(host_.messages[0], L"Autoupdate: 1.05 > 1.06?\n\n" + target_ + L"\nBackup:\n" + Backup() +
                                     L" | 1.05 > 1.06");
    EXPECT_EQ(ReadBytes(target_), "MZ the new program");
    EXPECT_EQ(ReadBytes(Backup()), "MZ the running program");
    EXPECT_EQ(Entries(Join(root_, L"my apps")), (std::vector<std::wstring>{L"Mnemora.exe", L"Mnemora_1.05.exe"}));
    ExpectRestartAndScript();
}

// Another process of the same user, while the question waits, renames the
// running copy and puts its own program under that name, or writes over it.
TEST_F(Handover, ACopySwappedWhileTheQuestionWaitsIsNotWhatIsInstalled) {
    const std::wstring moved = copy_ + L".moved";
    bool renamed = false, written = false;
    // Runs inside the first message box, when the digest has been compared but nothing has been
    // installed. Both attempts must fail, which shows that the copy is held open against renaming
    // and writing during that time.
    host_.whileAsked = [&] {
        renamed = MoveFileExW(copy_.c_str(), moved.c_str(), 0) != FALSE;
        if (renamed) WriteBytes(copy_, "MZ planted program");
        // All sharing flags are given, so a refusal comes from the handle that holds the copy and
        // not from what this call asks for.
        HANDLE f = CreateFileW(copy_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
        written = f != INVALID_HANDLE_VALUE;
        if (written) {
            DWORD n = 0;
            WriteFile(f, "MZ planted", 10, &n, nullptr);
            CloseHandle(f);
        }
    };
    EXPECT_TRUE(RunUpdateHandover(Args()));
    EXPECT_FALSE(renamed);
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadBytes(target_), "MZ the new program");
    EXPECT_EQ(ReadBytes(Backup()), "MZ the running program");
    ExpectRestartAndScript();
}

// Swapped before the hand-over started, or started without the checked
// digest: nothing is asked or replaced, the old program runs again.
TEST_F(Handover, BytesWithoutTheCheckedDigestAreNotInstalled) {
    const std::wstring refused = Ws(LangText(kTextUpdateChanged)) + L"\n\n" + copy_ + L" | 1.05 > 1.06";
    // The cases are a digest that does not match the bytes, no digest at all, and 64 characters of
    // the right length that are not hexadecimal. In the last two the copy holds the proper bytes,
    // so it is the argument that must cause the refusal.
    const struct {
        const char* what;
        std::string bytes;
        std::u16string args;
    } cases[] = {
        {"planted before the start", "MZ planted program", Args()},
        {"no digest", "MZ the new program", u"Path=\"" + Us(target_) + u"\" Version=\"1.05\" "},
        {"digest not hexadecimal", "MZ the new program",
         u"Path=\"" + Us(target_) + u"\" Version=\"1.05\" Sha256=\"" + std::u16string(64, u'z') + u"\" "},
    };
    for (const auto& c : cases) {
        host_.messages.clear();
        launcher_.records.clear();
        ASSERT_TRUE(WriteBytes(copy_, c.bytes)) << c.what;
        // True means the arguments were dealt with and normal start-up must not go on, not that
        // something was installed.
        EXPECT_TRUE(RunUpdateHandover(c.args)) << c.what;
        EXPECT_EQ(host_.messages, std::vector<std::wstring>{refused}) << c.what;
        EXPECT_EQ(ReadBytes(target_), "MZ the running program") << c.what;
        EXPECT_EQ(Entries(Join(root_, L"my apps")), std::vector<std::wstring>{L"Mnemora.exe"}) << c.what;
        ExpectRestartAndScript();
    }
}

// The restart goes through Explorer, which expands %NAME% in its argument:
// a Path holding "%" is refused and nothing is started; other characters a
// shell would read (^ & !) reach Explorer as they are.
TEST_F(Handover, PathWithAPercentSignIsRefusedAndOtherShellCharactersPassUnchanged) {
    // %OS% expands to Windows_NT on Windows, so the second folder is where an expanded path would
    // lead. A program lies in all three, so a wrong restart would find something to start instead
    // of failing by chance.
    const std::wstring odd = Join(root_, L"odd %OS% ^x & !y! dir");
    const std::wstring decoyFolder = Join(root_, L"odd Windows_NT ^x & !y! dir");
    const std::wstring plain = Join(root_, L"odd ^x & !y! dir");
    for (const std::wstring& folder : {odd, decoyFolder, plain}) CreateDirectoryW(folder.c_str(), nullptr);
    for (const std::wstring& folder : {odd, decoyFolder, plain})
        ASSERT_TRUE(WriteBytes(Join(folder, L"Mnemora.exe"), "MZ the running program"));
    // With "No" nothing is replaced, which leaves the restart argument as the thing being tested.
    host_.answer = IDNO;
    EXPECT_TRUE(RunUpdateHandover(ArgsFor(Join(odd, L"Mnemora.exe"))));
    EXPECT_EQ(host_.messages, std::vector<std::wstring>{L"Bad-Autoupdate-2 | <none>"});
    ASSERT_EQ(launcher_.records.size(), 1u);  // the script only
    EXPECT_EQ(launcher_.records[0].api, LaunchRecord::Api::Process);
    EXPECT_EQ(TakeQuit(), 0);

    launcher_.records.clear();
    host_.messages.clear();
    // Both Args() and ExpectRestartAndScript() go by target_, so changing it points the whole
    // check at the odd but permitted path.
    target_ = Join(plain, L"Mnemora.exe");
    EXPECT_TRUE(RunUpdateHandover(Args()));
    ExpectRestartAndScript();
}

// Elevation can only be shown through the host's seam here (Wine runs every
// process alike), and the folder's admins-only rights not at all: Wine keeps
// no security descriptor given at creation. What is shown: the work folder
// is new, current, held against renaming and gone after; no script; the
// copy is marked for deletion at the next restart.
TEST_F(Handover, ElevatedWorksInAHeldAdminsOnlyFolderAndRemovesItselfAtRestartWithoutAScript) {
    // Must come before the hand-over, to save the list as it was. Being destroyed when the test
    // ends, it also restores the list when an ASSERT leaves early.
    const PendingRenamesBackup pending;
    host_.elevated = true;
    std::wstring during;
    bool folderRenamed = false;
    host_.whileAsked = [&] {
        wchar_t cur[MAX_PATH] = {};
        GetCurrentDirectoryW(MAX_PATH, cur);
        during = cur;
        // A trailing backslash would spoil both the name for the rename and the parent that
        // FolderOf finds.
        if (!during.empty() && during.back() == L'\\') during.pop_back();
        folderRenamed = MoveFileExW(during.c_str(), (during + L"x").c_str(), 0) != FALSE;
        // If the rename did succeed, it is undone so the hand-over can finish and the failure is
        // reported by the expectation alone.
        if (folderRenamed) MoveFileExW((during + L"x").c_str(), during.c_str(), 0);
    };
    EXPECT_TRUE(RunUpdateHandover(Args()));
    EXPECT_EQ(ReadBytes(target_), "MZ the new program");
    // A new folder in the temporary folder, current while the work is done, not to be renamed, and gone after.
    ASSERT_FALSE(during.empty());
    EXPECT_EQ(FolderOf(during) + L"\\", host_.temp) << Narrow(Us(during));
    EXPECT_FALSE(folderRenamed);
    EXPECT_EQ(GetFileAttributesW(during.c_str()), INVALID_FILE_ATTRIBUTES);
    // Explorer only: no script runs with our rights.
    ASSERT_EQ(launcher_.records.size(), 1u);
    EXPECT_EQ(launcher_.records[0].parameters, L"\"" + target_ + L"\"");
    wchar_t buf[8192] = {};
    // The size is in bytes: 8192 characters less two make 16380. The buffer starts zeroed, so the
    // text stays terminated.
    DWORD size = sizeof(buf) - 2 * sizeof(wchar_t);
    ASSERT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Control\\Session Manager",
                           L"PendingFileRenameOperations", RRF_RT_REG_MULTI_SZ, nullptr, buf, &size),
              ERROR_SUCCESS);
    // A REG_MULTI_SZ holds several strings with nulls between them. The length is given so that
    // the search covers them all and not just the first one. The copy is looked for as a part of
    // the text, since the system stores a prefix before the path.
    const std::wstring all(buf, size / sizeof(wchar_t));
    EXPECT_NE(all.find(copy_), std::wstring::npos) << Narrow(Us(all));
    EXPECT_EQ(TakeQuit(), 0);
}

// "No" changes what is installed, not how the hand-over ends: the old program is started again and
// the script still removes the copy.
TEST_F(Handover, NoKeepsTheOldProgramAndStillRestartsIt) {
    host_.answer = IDNO;
    EXPECT_TRUE(RunUpdateHandover(Args()));
    EXPECT_EQ(ReadBytes(target_), "MZ the running program");
    EXPECT_EQ(Entries(Join(root_, L"my apps")), std::vector<std::wstring>{L"Mnemora.exe"});
    ExpectRestartAndScript();
}

// Message 0 is the question, message 1 the failure, which must name the target. No backup may be
// left behind, as there is no new program for it to belong to.
TEST_F(Handover, ReadOnlyTargetIsReportedAndKept) {
    SetFileAttributesW(target_.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(RunUpdateHandover(Args()));
    ASSERT_EQ(host_.messages.size(), 2u);
    EXPECT_NE(host_.messages[1].find(target_), std::wstring::npos);
    EXPECT_EQ(ReadBytes(target_), "MZ the running program");
    EXPECT_EQ(Entries(Join(root_, L"my apps")), std::vector<std::wstring>{L"Mnemora.exe"});
    ExpectRestartAndScript();
}

TEST_F(Handover, BadArgumentsAskNothingAndReplaceNothing) {
    // The number of launches tells how far the arguments could be used. With a usable Path but a
    // missing or malformed Version, the program is restarted and the script runs, making 2. Where
    // Path is missing, relative, absent on disk or the copy itself, there is nothing to restart
    // and the script is the one launch.
    const struct {
        std::u16string args;
        std::vector<std::wstring> messages;
        size_t launches;
    } cases[] = {
        {u"Path=\"" + Us(target_) + u"\"", {L"Bad-Autoupdate-1 | <none>"}, 2},
        {u"Path=\"" + Us(target_) + u"\" Version=\"1.0 & x\"", {L"Bad-Autoupdate-1 | <none>"}, 2},
        {u"Version=\"1.05\"", {L"Bad-Autoupdate-2 | <none>"}, 1},
        {u"Path=\"relative\\Mnemora.exe\" Version=\"1.05\"", {L"Bad-Autoupdate-2 | <none>"}, 1},
        {u"Path=\"" + Us(Join(root_, L"my apps\\absent.exe")) + u"\" Version=\"1.05\"", {L"Bad-Autoupdate-2 | <none>"}, 1},
        {u"Path=\"" + Us(copy_) + u"\" Version=\"1.05\"", {L"Bad-Autoupdate-2 | <none>"}, 1},
    };
    for (const auto& c : cases) {
        host_.messages.clear();
        launcher_.records.clear();
        EXPECT_TRUE(RunUpdateHandover(c.args));
        EXPECT_EQ(host_.messages, c.messages) << Narrow(c.args);
        EXPECT_EQ(launcher_.records.size(), c.launches) << Narrow(c.args);
        EXPECT_EQ(ReadBytes(target_), "MZ the running program");
        EXPECT_EQ(TakeQuit(), 0);
    }
    // Not a hand-over copy: start-up goes on.
    host_.exe = target_;
    EXPECT_FALSE(RunUpdateHandover(Args()));
}

TEST_F(Handover, ScriptOfACopyInItsDownloadFolderRemovesThatFolder) {
    // This folder is made the way a download folder is, directly in the temporary folder, unlike
    // the "dl" of the fixture. That difference decides whether the script is put beside the copy
    // and removes the folder too.
    const std::wstring dl = CreatePrivateFolder(host_.temp);
    copy_ = Join(dl, L"Mnemora_Autoupdate.exe");
    ASSERT_TRUE(WriteBytes(copy_, "MZ the new program"));
    host_.exe = copy_;
    ASSERT_TRUE(WriteHandoverScript());
    ASSERT_EQ(launcher_.records.size(), 1u);
    EXPECT_EQ(launcher_.records[0].folder, dl);
    const std::string script = ReadBytes(Join(dl, L"Mnemora_Autoupdate.exe_selfdestruct.bat"));
    EXPECT_NE(script.find("RD \"" + Narrow(Us(dl)) + "\""), std::string::npos) << script;
    // Anywhere else the script gets a fresh private folder of its own.
    launcher_.records.clear();
    // The copy is now the one in the fixture's "dl", whose folder the script must not take over;
    // it goes to a new folder under host_.temp.
    host_.exe = Join(root_, L"dl\\Mnemora_Autoupdate.exe");
    ASSERT_TRUE(WriteHandoverScript());
    ASSERT_EQ(launcher_.records.size(), 1u);
    EXPECT_EQ(FolderOf(launcher_.records[0].folder) + L"\\", host_.temp);
    EXPECT_NE(launcher_.records[0].folder, dl);
}

TEST_F(Handover, ReplaceLeavesNoStrayFilesEitherWay) {
    const std::wstring app = Join(root_, L"my apps");
    EXPECT_TRUE(ReplaceExecutable(target_, "MZ the new program", Backup()));
    EXPECT_EQ(ReadBytes(target_), "MZ the new program");
    EXPECT_EQ(Entries(app), (std::vector<std::wstring>{L"Mnemora.exe", L"Mnemora_1.05.exe"}));
    // Nothing to install: the target stays, nothing else is left but the backup.
    EXPECT_FALSE(ReplaceExecutable(target_, "", Backup()));
    EXPECT_EQ(ReadBytes(target_), "MZ the new program");
    EXPECT_EQ(Entries(app), (std::vector<std::wstring>{L"Mnemora.exe", L"Mnemora_1.05.exe"}));
}

}  // namespace
