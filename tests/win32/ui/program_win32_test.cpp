#include "win32/ui/win32_program_win32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "app/program_start.h"
#include "platform/win32/console_events_win32.h"
#include "scale/config_stage.h"
#include "support/temp_dir.h"
#include "ui/win32/message_dialog_win32.h"
#include "win32/ui/loop_steps_win32.h"

namespace tolvek {
namespace {

RECT windowRect(HWND window) {
    RECT rect{};
    ::GetWindowRect(window, &rect);
    return rect;
}

// Where a child window stands in its parent's client area.
RECT childRect(HWND child) {
    RECT rect = windowRect(child);
    ::MapWindowPoints(nullptr, ::GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// What a window answers to a left click at `hitTest` while it is not active.
LRESULT mouseActivate(HWND window, int hitTest) {
    return ::SendMessageA(window, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(window),
                          MAKELPARAM(hitTest, WM_LBUTTONDOWN));
}

bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The whole program in this process, with its files in a temporary folder and COM1 mapped
// to a device that does not exist (or no port at all when the configuration names none).
class Win32ProgramTest : public ::testing::Test {
  protected:
    std::unique_ptr<Win32Program> start(ShowMode showMode = ShowMode::Normal) {
        Options options;
        options.dir = folder.path().string();
        options.ports = {{"COM1", "TolvekAbsentPort"}};
        options.showMode = showMode;
        return std::make_unique<Win32Program>(options, overflow);
    }
    void configure(const std::string& line) {
        std::filesystem::remove_all(configPath());
        test::writeBytes(configPath(), line + "\r\n");
    }
    // A folder in place of the configuration file: every tick fails with "File access denied."
    void makeConfigurationAFolder() {
        std::filesystem::remove_all(configPath());
        std::filesystem::create_directory(configPath());
    }
    // A step that opens a box of another cause on top of the absent port's: once that box is
    // open, the configuration file becomes a folder. True once both stand open.
    bool secondCauseOpened(Win32Program& program) {
        const std::size_t open = program.boxes().openBoxes().size();
        if (open == 1 && !std::filesystem::is_directory(configPath())) {
            makeConfigurationAFolder();
        }
        return open >= 2;
    }
    // The lines the overflow stream got for the box text `line`, naming `call` when given.
    int overflowLines(const std::string& line, const std::string& call = {}) const {
        const std::string text = overflow.str();
        const std::string wanted = overflowLine(line, call);
        int count = 0;
        for (std::size_t at = text.find(wanted); at != std::string::npos;
             at = text.find(wanted, at + 1)) {
            ++count;
        }
        return count;
    }
    static std::string overflowLine(const std::string& line, const std::string& call = {}) {
        return "Tolvek1s: " + line + (call.empty() ? "" : " [" + call + "]") + "\n";
    }
    std::string configPath() const { return folder.file("ConfigPorta.txt"); }
    // Runs the program with `step` taken inside its loops until the step says it is done;
    // the program must then end by itself. At the deadline the test fails and ends it.
    static int runWith(Win32Program& program, std::function<bool()> step) {
        bool stepDone = false;
        const test::LoopSteps steps(
            [&] {
                stepDone = stepDone || step();
                return false;
            },
            [&program] { program.requestEnd(); });
        return program.run();
    }

    test::TempDir folder;
    std::ostringstream overflow;
};

TEST_F(Win32ProgramTest, WindowOpensWithItsStoredSettings) {
    auto program = start();
    MainWindow& window = program->window();
    const HWND main = window.handle();
    window.showAtStart(ShowMode::Normal);

    EXPECT_EQ(test::windowText(main), "Tolvek1s");
    char className[64];
    ::GetClassNameA(main, className, sizeof className);
    EXPECT_STREQ(className, "TTolvek1s");
    EXPECT_TRUE(windowRect(main) == (RECT{301, 171, 301 + 327, 171 + 126}));
    RECT client{};
    ::GetClientRect(main, &client);
    EXPECT_EQ(client.right, 319);  // Wine's frame metrics
    EXPECT_EQ(client.bottom, 99);
    EXPECT_EQ(program->form().Height(), 126);

    const LONG_PTR style = ::GetWindowLongPtrA(main, GWL_STYLE);
    for (const LONG_PTR bit : {WS_CAPTION, WS_SYSMENU, WS_THICKFRAME, WS_MINIMIZEBOX}) {
        EXPECT_EQ(style & bit, bit) << std::hex << bit;
    }
    EXPECT_EQ(style & WS_MAXIMIZEBOX, 0);
    // Owned by the hidden application window, with a taskbar button of its own.
    EXPECT_EQ(::GetWindow(main, GW_OWNER), program->boxes().applicationWindow());
    EXPECT_EQ(::GetWindowLongPtrA(main, GWL_EXSTYLE) & WS_EX_APPWINDOW, WS_EX_APPWINDOW);
    EXPECT_EQ(::GetClassLongPtrA(main, GCLP_HBRBACKGROUND), COLOR_BTNFACE + 1);
    EXPECT_NE(::GetClassLongPtrA(main, GCLP_HICON), 0);
    LOGFONTA font{};
    ::GetObjectA(window.font(), sizeof font, &font);
    EXPECT_STREQ(font.lfFaceName, "MS Sans Serif");
    EXPECT_EQ(font.lfHeight, -11);  // 8 points at 96 pixels per inch

    EXPECT_EQ(window.labelBounds().left, 8);
    EXPECT_EQ(window.labelBounds().top, 8);
    EXPECT_EQ(window.labelText(), "Label1");
    const HWND memo = window.memo();
    EXPECT_TRUE(childRect(memo) == (RECT{80, 8, 80 + 185, 8 + 65}));
    EXPECT_EQ(test::windowText(memo), "Memo1");
    const LONG_PTR memoStyle = ::GetWindowLongPtrA(memo, GWL_STYLE);
    for (const LONG_PTR bit : {ES_MULTILINE, ES_AUTOVSCROLL, ES_WANTRETURN, WS_TABSTOP}) {
        EXPECT_EQ(memoStyle & bit, bit) << std::hex << bit;
    }
    for (const LONG_PTR bit : {ES_READONLY, ES_AUTOHSCROLL, WS_VSCROLL, WS_HSCROLL}) {
        EXPECT_EQ(memoStyle & bit, 0) << std::hex << bit;  // word wrap, no scroll bars
    }
    EXPECT_EQ(::GetFocus(), memo);

    EXPECT_FALSE(program->ticks().pending());
    EXPECT_TRUE(program->ticks().running());
    EXPECT_EQ(program->ticks().interval(), 1000);
}

TEST_F(Win32ProgramTest, ShowModesThreeAndSeven) {
    auto maximized = start();
    maximized->window().showAtStart(ShowMode::Maximized);
    EXPECT_TRUE(::IsZoomed(maximized->window().handle()));
    const RECT full = windowRect(maximized->window().handle());
    EXPECT_EQ(maximized->form().Height(), full.bottom - full.top);
    EXPECT_GT(maximized->form().Height(), 126);
    maximized.reset();

    auto minimized = start();
    minimized->window().showAtStart(ShowMode::Minimized);
    EXPECT_TRUE(::IsIconic(minimized->window().handle()));
    EXPECT_EQ(minimized->form().Height(), 126);
    EXPECT_TRUE(minimized->ticks().running());
}

// The read count is the outer height now: a resized window gives its new height, and
// minimising keeps the height it had.
TEST_F(Win32ProgramTest, ReadCountFollowsTheResizedWindowAndSurvivesMinimising) {
    auto program = start();
    const HWND main = program->window().handle();
    program->window().showAtStart(ShowMode::Normal);
    ::SetWindowPos(main, nullptr, 0, 0, 327, 60, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(program->form().Height(), 60);
    ::ShowWindow(main, SW_MINIMIZE);
    EXPECT_TRUE(::IsIconic(main));
    EXPECT_EQ(program->form().Height(), 60);
    ::ShowWindow(main, SW_RESTORE);
    EXPECT_EQ(program->form().Height(), 60);
}

// The label draws what DrawText makes of the caption: "&" underlines and is not shown,
// "&&" shows one, line breaks start lines; it grows to fit and keeps its text up to a NUL.
TEST_F(Win32ProgramTest, LabelSizesItselfToTheTextDrawTextShows) {
    auto program = start();
    MainWindow& window = program->window();
    TLabel& label = *program->form().Label1;
    const auto width = [&] { return window.labelBounds().right - window.labelBounds().left; };
    const auto height = [&] { return window.labelBounds().bottom - window.labelBounds().top; };

    label.setCaption("AB");
    const int plainWidth = width();
    const int lineHeight = height();
    label.setCaption("A&B");
    EXPECT_EQ(window.labelText(), "A&B");
    EXPECT_EQ(width(), plainWidth);  // the ampersand is not shown
    label.setCaption("&&");
    const int ampersandWidth = width();
    label.setCaption(" ");
    const int spaceWidth = width();
    label.setCaption("&");
    EXPECT_EQ(width(), spaceWidth) << "a lone ampersand shows nothing and keeps one line";
    label.setCaption("&&&&");
    EXPECT_EQ(width(), 2 * ampersandWidth);

    label.setCaption("E001250\r\nE001260");
    EXPECT_EQ(height(), 2 * lineHeight);
    label.setCaption(
        std::string("E0\0"
                    "01",
                    5));
    EXPECT_EQ(window.labelText(), "E0");
    EXPECT_EQ(height(), lineHeight);
    label.setCaption("");
    EXPECT_EQ(window.labelText(), "");
    EXPECT_EQ(height(), lineHeight);
}

TEST_F(Win32ProgramTest, MemoGivesBackItsBytesAndTakesTheUsersEdits) {
    auto program = start();
    const HWND memoControl = program->window().memo();
    TMemo& memo = *program->form().Memo1;

    memo.setText("01\n45");
    EXPECT_EQ(test::windowText(memoControl), "01\r\n45");
    EXPECT_EQ(memo.Text(), "01\n45");  // not what the control shows

    // Every byte value but NUL and the line breaks, sixteen to a line. (Wine's EDIT control
    // faults laying out one unbroken line of a hundred or more of the bytes 0x80-0xFF.)
    std::string everyByte;
    for (int b = 1; b <= 0xFF; ++b) {
        if (b != '\r' && b != '\n') {
            everyByte.push_back(static_cast<char>(b));
        }
        if (b % 16 == 15) {
            everyByte += "\r\n";
        }
    }
    memo.setText(everyByte);
    EXPECT_EQ(test::windowText(memoControl), everyByte);
    EXPECT_EQ(memo.Text(), everyByte);

    // The user types at the end: the control's text, as bytes, becomes the memo's.
    memo.setText("01\r\n45");
    ::SendMessageA(memoControl, EM_SETSEL, 6, 6);
    ::SendMessageA(memoControl, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("p\xE9\r\n"));
    EXPECT_EQ(memo.Text(), "01\r\n45p\xE9\r\n");
    ::SendMessageA(memoControl, WM_CHAR, 'x', 0);
    EXPECT_EQ(memo.Text(), "01\r\n45p\xE9\r\nx");
}

// A port that cannot be opened fails every tick, but one box stands for it: the ticks run
// nested in its loop and write the failure to the overflow stream. Another failure opens its
// own box on top. Only the topmost box takes input; the main window stays enabled with its
// memo disabled. Once both are answered everything takes input again.
TEST_F(Win32ProgramTest, OneBoxStandsForACauseAndAnotherCauseOpensOnTop) {
    configure("mode:com1,4800,n,8,1");
    auto program = start();
    program->form().Timer1->setInterval(10);
    Win32BoxPresenter& boxes = program->boxes();
    const HWND main = program->window().handle();
    const HWND memo = program->window().memo();
    const std::string portFailure = "Unable to open com port (Error: 2)";
    std::size_t mostBoxesForOneCause = 0;
    std::vector<HWND> seen;
    bool answered = false;

    EXPECT_EQ(runWith(*program,
                      [&] {
                          const std::vector<HWND> open = boxes.openBoxes();
                          if (!std::filesystem::is_directory(configPath())) {
                              mostBoxesForOneCause = std::max(mostBoxesForOneCause, open.size());
                              if (overflowLines(portFailure, "CreateFileA") >= 5) {
                                  makeConfigurationAFolder();
                              }
                              return false;
                          }
                          if (seen.empty()) {
                              if (open.size() < 2 ||
                                  overflowLines("File access denied.", "CreateFileA") < 3) {
                                  return false;
                              }
                              seen = open;
                              EXPECT_EQ(test::controlText(open[0], 0xFFFF), portFailure);
                              EXPECT_EQ(test::controlText(open[1], 0xFFFF), "File access denied.");
                              EXPECT_FALSE(::IsWindowEnabled(open[0]));
                              EXPECT_TRUE(::IsWindowEnabled(open[1]));
                              EXPECT_TRUE(::IsWindowEnabled(main));
                              EXPECT_FALSE(::IsWindowEnabled(memo));
                              // A click in it or on its close box leaves the activation with the
                              // box; the window manager's activation under Wine goes through.
                              EXPECT_EQ(mouseActivate(main, HTCLIENT), MA_NOACTIVATE);
                              EXPECT_EQ(mouseActivate(main, HTCLOSE), MA_NOACTIVATE);
                              EXPECT_EQ(mouseActivate(main, HTMENU), MA_ACTIVATE);
                              // The user answers both; no tick comes to open them again.
                              program->form().Timer1->setEnabled(false);
                          }
                          if (!open.empty()) {
                              ::PostMessageA(::GetDlgItem(open.back(), IDOK), WM_KEYDOWN, VK_RETURN,
                                             0);
                              return false;
                          }
                          // Under a window manager the activation comes back once it has
                          // seen the last box go: wait for it (the deadline fails the test).
                          if (::GetActiveWindow() != main || ::GetFocus() != memo) {
                              return false;
                          }
                          answered = true;
                          EXPECT_TRUE(::IsWindowEnabled(main));
                          EXPECT_TRUE(::IsWindowEnabled(memo));
                          EXPECT_EQ(::GetActiveWindow(), main);
                          EXPECT_EQ(::GetFocus(), memo);
                          EXPECT_EQ(mouseActivate(main, HTCLIENT), MA_ACTIVATE);
                          program->requestEnd();
                          return true;
                      }),
              0);

    EXPECT_EQ(mostBoxesForOneCause, 1u);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_TRUE(answered);
    EXPECT_EQ(overflow.str().rfind(overflowLine(portFailure, "CreateFileA"), 0), 0u);
    EXPECT_TRUE(boxes.openBoxes().empty());
    EXPECT_FALSE(program->formAlive());
}

// With three boxes of three causes open (the configuration message, then the absent port,
// then a folder for the configuration file on top), the main window can still be closed
// however the user does it, also while the topmost box's own loop runs: the program ends
// with 0, every box closes without an answer, the form and its port are gone. Activated (as
// from the taskbar), the main window keeps the activation and raises the boxes above itself,
// so that Alt+F4 closes it.
TEST_F(Win32ProgramTest, ClosingTheMainWindowWithBoxesOpenEndsTheProgram) {
    const auto postToMain = [](UINT message, WPARAM wParam) {
        return [message, wParam](HWND main) { ::PostMessageA(main, message, wParam, 0); };
    };
    const struct {
        const char* name;
        bool activateFirst;
        std::function<void(HWND)> close;
    } cases[] = {
        {"WM_CLOSE", false, postToMain(WM_CLOSE, 0)},
        {"close box", false, postToMain(WM_SYSCOMMAND, SC_CLOSE)},
        {"Alt+F4 once activated", true,
         [](HWND) {
             INPUT keys[4]{};
             const WORD strokes[4][2] = {
                 {VK_MENU, 0}, {VK_F4, 0}, {VK_F4, KEYEVENTF_KEYUP}, {VK_MENU, KEYEVENTF_KEYUP}};
             for (int i = 0; i < 4; ++i) {
                 keys[i].type = INPUT_KEYBOARD;
                 keys[i].ki.wVk = strokes[i][0];
                 keys[i].ki.dwFlags = strokes[i][1];
             }
             ::SendInput(4, keys, sizeof(INPUT));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        configure("");
        auto program = start();
        program->form().Timer1->setInterval(10);
        const HWND main = program->window().handle();
        std::vector<HWND> open;
        std::size_t causes = 1;
        bool activated = !c.activateFirst;
        EXPECT_EQ(runWith(*program,
                          [&] {
                              open = program->boxes().openBoxes();
                              if (open.size() == causes && causes == 1) {
                                  configure("mode:com1,4800,n,8,1");
                                  ++causes;
                              } else if (open.size() == causes && causes == 2) {
                                  makeConfigurationAFolder();
                                  ++causes;
                              }
                              if (open.size() < 3) {
                                  return false;
                              }
                              if (!activated) {
                                  if (::GetActiveWindow() != main) {
                                      // As the taskbar does on Windows: to the top, then active.
                                      ::SetWindowPos(main, HWND_TOP, 0, 0, 0, 0,
                                                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
                                      EXPECT_FALSE(test::isAbove(open.back(), main));
                                      ::SetForegroundWindow(main);
                                      return false;
                                  }
                                  for (const HWND box : open) {
                                      if (!test::isAbove(box, main)) {
                                          return false;
                                      }
                                  }
                                  activated = true;
                              }
                              EXPECT_EQ(test::controlText(open[0], kMessageTextId),
                                        kConfigureMessage);
                              EXPECT_EQ(test::controlText(open[1], 0xFFFF),
                                        "Unable to open com port (Error: 2)");
                              EXPECT_EQ(test::controlText(open[2], 0xFFFF), "File access denied.");
                              EXPECT_FALSE(::IsWindowEnabled(open[0]));
                              EXPECT_FALSE(::IsWindowEnabled(open[1]));
                              EXPECT_TRUE(::IsWindowEnabled(open[2]));
                              EXPECT_TRUE(::IsWindowEnabled(main));
                              EXPECT_FALSE(::IsWindowEnabled(program->window().memo()));
                              c.close(main);
                              return true;
                          }),
                  0);
        EXPECT_TRUE(activated);
        EXPECT_EQ(open.size(), 3u);
        for (const HWND box : open) {
            EXPECT_FALSE(::IsWindow(box));
        }
        EXPECT_TRUE(program->boxes().openBoxes().empty());
        EXPECT_FALSE(program->formAlive());
        EXPECT_TRUE(program->application().terminated());
    }
}

// The configuration message opens once: while it waits, the ticks that find no port write
// the message to the overflow stream. Answering it ends the program.
TEST_F(Win32ProgramTest, TheConfigurationMessageOpensOnceAndAnsweringItEndsTheProgram) {
    configure("");
    auto program = start();
    program->form().Timer1->setInterval(10);
    Win32BoxPresenter& boxes = program->boxes();
    std::size_t mostBoxes = 0;

    EXPECT_EQ(runWith(*program,
                      [&] {
                          const std::vector<HWND> open = boxes.openBoxes();
                          mostBoxes = std::max(mostBoxes, open.size());
                          if (open.empty() || overflowLines(kConfigureMessage) < 5) {
                              return false;
                          }
                          const HWND top = open.back();
                          EXPECT_EQ(test::controlText(top, kMessageTextId), kConfigureMessage);
                          ::PostMessageA(::GetDlgItem(top, IDOK), WM_KEYDOWN, VK_RETURN, 0);
                          return true;
                      }),
              0);
    EXPECT_EQ(mostBoxes, 1u);
    EXPECT_TRUE(boxes.openBoxes().empty());
    EXPECT_FALSE(program->formAlive());
    std::string onlyTheMessage;
    for (int line = overflowLines(kConfigureMessage); line > 0; --line) {
        onlyTheMessage += overflowLine(kConfigureMessage);
    }
    EXPECT_EQ(overflow.str(), onlyTheMessage);
}

// Logging off or shutting down: the session's end is agreed to and the form goes before the
// system may end the process; with boxes open the ticks stop at once and the form goes once
// their loops have returned.
TEST_F(Win32ProgramTest, SessionEndingEndsTheProgram) {
    for (const bool withBoxes : {false, true}) {
        SCOPED_TRACE(withBoxes ? "with two boxes open" : "with no box open");
        configure("mode:com1,4800,n,8,1");
        auto program = start();
        program->form().Timer1->setInterval(withBoxes ? 10 : 100000);
        const HWND main = program->window().handle();
        bool formGoneAtOnce = false;
        bool ticksStoppedAtOnce = false;
        EXPECT_EQ(runWith(*program,
                          [&] {
                              if (withBoxes && !secondCauseOpened(*program)) {
                                  return false;
                              }
                              EXPECT_EQ(::SendMessageA(main, WM_QUERYENDSESSION, 0, 0), TRUE);
                              ::SendMessageA(main, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
                              formGoneAtOnce = !program->formAlive();
                              ticksStoppedAtOnce = !program->ticks().running();
                              return true;
                          }),
                  0);
        EXPECT_EQ(formGoneAtOnce, !withBoxes);
        EXPECT_TRUE(ticksStoppedAtOnce);
        EXPECT_FALSE(program->formAlive());
        EXPECT_TRUE(program->boxes().openBoxes().empty());
    }
}

// Ctrl+C or Ctrl+Break in the console ends the program like closing its window. The console
// closing ends it too; there the system's handler thread waits until the ending is done.
TEST_F(Win32ProgramTest, ConsoleEventsEndTheProgramLikeClosingIt) {
    for (const DWORD event : {CTRL_C_EVENT, CTRL_BREAK_EVENT}) {
        configure("mode:com1,4800,n,8,1");
        auto program = start();
        program->form().Timer1->setInterval(10);
        EXPECT_EQ(runWith(*program,
                          [&] {
                              if (!secondCauseOpened(*program)) {
                                  return false;
                              }
                              EXPECT_TRUE(ConsoleEvents::handler()(event));
                              return true;
                          }),
                  0)
            << event;
        EXPECT_TRUE(program->boxes().openBoxes().empty());
        EXPECT_FALSE(program->formAlive());
    }

    auto program = start();
    std::thread handlerThread;
    bool handled = false;
    EXPECT_EQ(runWith(*program,
                      [&] {
                          handlerThread = std::thread(
                              [&] { handled = ConsoleEvents::handler()(CTRL_CLOSE_EVENT); });
                          return true;
                      }),
              0);
    handlerThread.join();  // returns once the program has ended
    EXPECT_TRUE(handled);
    EXPECT_FALSE(program->formAlive());
}

TEST(StartupFailure, ShowsTheApplicationErrorBoxAndGivesExitCodeOne) {
    std::ostringstream err;
    std::string shown;
    const test::LoopSteps steps(
        [&] {
            const HWND box = test::threadWindowTitled("Application Error");
            if (box == nullptr) {
                return false;
            }
            shown = test::controlText(box, 0xFFFF);
            EXPECT_NE(test::childWithStyle(box, SS_TYPEMASK, SS_ICON), nullptr);
            ::PostMessageA(::GetDlgItem(box, IDOK), WM_KEYDOWN, VK_RETURN, 0);
            return true;
        },
        [] {});
    Win32WindowLayer windows;
    EXPECT_EQ(reportStartupFailure("EOutOfResources", "Not enough timers available", "",
                                   makePlatform()->programFileName(), err, windows),
              1);
    EXPECT_EQ(shown.rfind("Exception EOutOfResources in module ui_win32_tests.exe at ", 0), 0u)
        << shown;
    EXPECT_NE(shown.find(".\nNot enough timers available."), std::string::npos) << shown;
    EXPECT_EQ(err.str(), "Application Error: " + shown + "\n");
}

}  // namespace
}  // namespace tolvek
