// The Windows side of the platform layer, built with mingw-w64 and run under
// Wine. Plain C++ without Qt; prints one line per check and a closing count.
#include "platform/desktop_open.h"
#include "platform/message_box_style.h"
#include "platform/notice.h"
#include "platform/process_query.h"
#include "platform/shell_launch.h"
#include "platform/utf16.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

namespace {

int passed = 0;
int failed = 0;

void check(bool ok, const char* what)
{
    std::printf("%s: %s\n", ok ? "PASS" : "FAIL", what);
    std::fflush(stdout);
    ok ? ++passed : ++failed;
}

struct BoxSeen
{
    bool found = false;
    std::wstring text;
};

BOOL CALLBACK collectText(HWND child, LPARAM param)
{
    wchar_t cls[32] = {};
    GetClassNameW(child, cls, 32);
    if (std::wstring(cls) == L"Static") {
        wchar_t text[512] = {};
        GetWindowTextW(child, text, 512);
        if (text[0])
            reinterpret_cast<BoxSeen*>(param)->text = text;
    }
    return TRUE;
}

// Finds the box by its title from a second thread, reads it, then answers it
// with `command` (IDOK, IDCANCEL or WM_CLOSE as 0).
std::thread answerBox(const std::wstring& title, WPARAM command, BoxSeen& seen)
{
    return std::thread([title, command, &seen] {
        HWND box = nullptr;
        for (int i = 0; i < 400 && !box; ++i) {
            box = FindWindowW(nullptr, title.c_str());
            if (!box)
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        if (!box)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        seen.found = true;
        EnumChildWindows(box, collectText, reinterpret_cast<LPARAM>(&seen));
        if (command == 0)
            PostMessageW(box, WM_CLOSE, 0, 0);
        else
            PostMessageW(box, WM_COMMAND, command, 0);
    });
}

std::string ownImageName()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring p(path);
    const size_t slash = p.find_last_of(L"\\/");
    const std::wstring name = slash == std::wstring::npos ? p : p.substr(slash + 1);
    return std::string(name.begin(), name.end()); // ASCII
}

bool fileExists(const char* name)
{
    return GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

int main()
{
    // Notices: OK pressed, Cancel pressed, the box closed.
    {
        const std::string title = "提示信息 OK";
        const std::string text = "提示信息：检测到发票金额可能有误！是否仍要进行报销操作";
        BoxSeen seen;
        std::thread t = answerBox(platform::widen(title), IDOK, seen);
        const bool ok =
            platform::showNotice({title, text, platform::NoticeButtons::OkCancel, true});
        t.join();
        check(seen.found, "notice: the box is found by its title");
        check(ok, "notice: OK answers true");
        // Wine does not raise an MB_TOPMOST box's WS_EX_TOPMOST, so the style asked for is checked.
        check(platform::messageBoxStyle({title, text, platform::NoticeButtons::OkCancel, true}) ==
                  (MB_OKCANCEL | MB_TOPMOST),
              "notice: a top-most OK/Cancel notice asks for MB_OKCANCEL | MB_TOPMOST");
        check(platform::messageBoxStyle({title, text, platform::NoticeButtons::Ok, false}) == MB_OK,
              "notice: a plain notice asks for MB_OK alone");
        check(platform::messageBoxStyle({title, text, platform::NoticeButtons::Doubt, true}) ==
                  (MB_OKCANCEL | MB_DEFBUTTON2 | MB_TOPMOST),
              "notice: a doubt asks for MB_OKCANCEL with Cancel as the default");
        check(seen.text == platform::widen(text), "notice: Chinese text read back exactly");
    }
    {
        const std::string title = "提醒 cancel";
        BoxSeen seen;
        std::thread t = answerBox(platform::widen(title), IDCANCEL, seen);
        const bool ok = platform::showNotice(
            {title, "确认退出程序！", platform::NoticeButtons::OkCancel, false});
        t.join();
        check(seen.found && !ok, "notice: Cancel answers false");
    }
    {
        const std::string title = "closed box";
        BoxSeen seen;
        std::thread t = answerBox(platform::widen(title), 0, seen);
        const bool ok = platform::showNotice({title, "x", platform::NoticeButtons::OkCancel, true});
        t.join();
        check(seen.found && !ok, "notice: closing an OK/Cancel box answers false");
    }
    {
        const std::string title = "ok only";
        BoxSeen seen;
        std::thread t = answerBox(platform::widen(title), IDOK, seen);
        const bool ok =
            platform::showNotice({title, "程序已经运行！", platform::NoticeButtons::Ok, false});
        t.join();
        check(seen.found && ok, "notice: OK box answers true");
    }

    // The process query.
    const auto self = platform::countProcesses(ownImageName());
    // The runner names this program with a quote in it, as a file name may be.
    check(self && *self == 1, ("process query: counts itself once as " + ownImageName()).c_str());
    check(ownImageName().find('\'') != std::string::npos, "process query: own name holds a quote");
    const auto none = platform::countProcesses("no-such-program.exe");
    check(none && *none == 0, "process query: 0 for a name that does not run");
    const auto quoted = platform::countProcesses("x' OR Name LIKE '%");
    const auto everything = platform::countProcesses("%");
    check(everything && *everything == 0, "process query: a wildcard is a plain character");
    check(quoted && *quoted == 0, "process query: a quote in the name cannot widen the query");
    const auto backslash = platform::countProcesses("a\\\" OR Name LIKE \"%");
    check(backslash && *backslash == 0,
          "process query: a backslash or double quote cannot end the literal");

    // The shell launch: update.exe beside us writes a marker and lots of output.
    DeleteFileA("update-marker.txt");
    const bool ran = platform::runThroughShell(".\\update.exe");
    check(ran, "shell launch: update.exe reported as run");
    check(fileExists("update-marker.txt"), "shell launch: returns only after update.exe ended");
    check(!platform::runThroughShell(".\\no-such-updater.exe"),
          "shell launch: a missing program is reported");

    // Opening a kept file: a file that is not there starts nothing, and says so.
    check(!platform::openWithDesktop("no-such-original.pdf"),
          "desktop open: a missing file is reported");

    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
