// The settings dialog on Win32 under Wine, shown by the window layer over a recording session,
// driven by keys (win32/ui/settings_dialog_driver_win32.h).

#include "ui/win32/settings_dialog_win32.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings_dialog_texts.h"
#include "support/recording_settings_session.h"
#include "ui/win32/dialog_controls_win32.h"
#include "ui/win32/port_arrivals_win32.h"
#include "ui/win32/settings_dialog_layout_win32.h"
#include "ui/win32/tick_pump_win32.h"
#include "ui/win32/win32_window_layer.h"
#include "win32/ui/loop_steps_win32.h"
#include "win32/ui/main_window_fixture_win32.h"
#include "win32/ui/settings_dialog_driver_win32.h"

namespace tolvek {
namespace {

namespace texts = settings_dialog;

// The session the dialog is shown over, with the ports and profile these cases choose from.
class RecordingSession final : public test::RecordingSession {
  public:
    RecordingSession() {
        opensWith = {"COM3", "9600", "N", "8", "1", "", false, false, "", "", "", ""};
        ports = {{"COM3", ""}, {"COM12", "USB Serial Port (COM12)"}};
        profileNames = {"ask-weight"};
    }
};

using test::act;
using test::focusedControl;
using test::focusOn;
using test::press;
using test::pressAlt;
using test::runDialog;
using test::Step;
using test::textIs;
using test::type;

std::vector<std::string> listEntries(HWND dialog, int id) {
    const HWND list = ::GetDlgItem(dialog, id);
    std::vector<std::string> entries;
    const auto count = ::SendMessageA(list, CB_GETCOUNT, 0, 0);
    for (WPARAM i = 0; i < static_cast<WPARAM>(count); ++i) {
        char text[128] = {};
        ::SendMessageA(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        entries.emplace_back(text);
    }
    return entries;
}

const std::vector<bool> kWatchedThenStopped{true, false};

class SettingsDialogTest : public ::testing::Test {
  protected:
    SettingsDialogTest() { layer.start("tolvek1s", {}); }

    Win32WindowLayer layer;
    RecordingSession session;
};

// Down twice in the port's box chooses COM12 from the list and leaves its device alone in the
// box; Alt+A goes to the rate, typed over; Enter saves that choice and closes the dialog.
TEST_F(SettingsDialogTest, EnterSavesTheChosenPortAndTypedRate) {
    const bool saved =
        runDialog(layer, session,
                  {focusOn(kPortId), act([](HWND) { press(VK_DOWN); }), textIs(kPortId, "COM3"),
                   act([](HWND) { press(VK_DOWN); }), textIs(kPortId, "COM12"),
                   act([](HWND) { pressAlt('a'); }), focusOn(kRateId), act([](HWND) {
                       ::SendMessageA(::GetFocus(), EM_SETSEL, 0, -1);
                       type("19200");
                   }),
                   textIs(kRateId, "19200"), act([](HWND) { press(VK_RETURN); })});
    EXPECT_TRUE(saved);
    SettingsChoice expected = session.opensWith;
    expected.device = "COM12";
    expected.rate = "19200";
    expected.parity = "None";
    EXPECT_EQ(session.saved, std::vector{expected});
    EXPECT_EQ(session.cancels, 0);
    EXPECT_EQ(session.watches, kWatchedThenStopped);
}

// The dialog opens with the session's choice and OK saves it as it came, but for a parity
// given by its initial; values the lists lack pass through unchanged.
TEST_F(SettingsDialogTest, OkSavesTheCurrentChoiceAsItOpened) {
    const struct {
        const char* name;
        SettingsChoice given;
        std::string shownParity;
        std::string savedParity;
    } rows[] = {
        {"LetterParityUnlistedPortEverythingSet",
         {"COM7", "4800", "e", "7", "2", "ask-weight", true, true, "5", "c:\\weight\\changes.log",
          "127.0.0.1:8080", "http://erp.local *"},
         "Even",
         "Even"},
        {"NamedParityDefaultProfile",
         {"tcp://10.0.0.5:4001", "19200", "sPACE", "8", "1.5", "", false, false, "", "", "", ""},
         "Space",
         "Space"},
        {"ValuesTheListsLack",
         {"COM3", "12345", "Weird", "9", "3", "gone", false, true, "x", "", "", ""},
         "",
         "Weird"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        session.opensWith = row.given;
        session.saved.clear();
        const bool saved = runDialog(
            layer, session,
            {textIs(kPortId, row.given.device), textIs(kRateId, row.given.rate),
             textIs(kParityId, row.shownParity),
             textIs(kProfileId, row.given.profile.empty()     ? texts::kDefaultProfile
                                : row.given.profile == "gone" ? ""
                                                              : row.given.profile),
             act([](HWND dialog) { ::PostMessageA(::GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0); })});
        EXPECT_TRUE(saved);
        SettingsChoice expected = row.given;
        expected.parity = row.savedParity;
        EXPECT_EQ(session.saved, std::vector{expected});
    }
}

// Esc, the close box and Cancel cancel the session, save nothing and stop the watch.
TEST_F(SettingsDialogTest, EscCloseBoxAndCancelSaveNothing) {
    const struct {
        const char* name;
        std::function<void(HWND)> close;
    } rows[] = {
        {"Esc", [](HWND) { press(VK_ESCAPE); }},
        {"CloseBox", [](HWND dialog) { ::PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }},
        {"CancelButton",
         [](HWND dialog) { ::PostMessageA(::GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingSession fresh;
        EXPECT_FALSE(runDialog(layer, fresh, {focusOn(kPortId), act(row.close)}));
        EXPECT_TRUE(fresh.saved.empty());
        EXPECT_EQ(fresh.cancels, 1);
        EXPECT_EQ(fresh.watches, kWatchedThenStopped);
        EXPECT_FALSE(fresh.onBytes);
    }
}

// A save the session refuses leaves the dialog open with the reason in the status line; the
// next Enter saves again. Data bits are chosen with Alt+D and Home (the first entry, 5).
TEST_F(SettingsDialogTest, RefusedSaveStaysOpenShowingWhy) {
    session.saveAnswers = {"Cannot set 5 data bits (Error: 87)"};
    const bool saved =
        runDialog(layer, session,
                  {focusOn(kPortId), act([](HWND) { pressAlt('d'); }), focusOn(kDataBitsId),
                   act([](HWND) { press(VK_HOME); }), textIs(kDataBitsId, "5"),
                   act([](HWND) { press(VK_RETURN); }), textIs(kStatusId, session.saveAnswers[0]),
                   [this](HWND dialog) {
                       EXPECT_TRUE(::IsWindowVisible(dialog));
                       EXPECT_EQ(session.saved.size(), 1u);
                       EXPECT_TRUE(session.watches == std::vector{true});
                       return true;
                   },
                   act([](HWND) { press(VK_RETURN); })});
    EXPECT_TRUE(saved);
    ASSERT_EQ(session.saved.size(), 2u);
    EXPECT_EQ(session.saved[0].dataBits, "5");
    EXPECT_EQ(session.saved[1], session.saved[0]);
    EXPECT_EQ(session.cancels, 0);
    EXPECT_EQ(session.watches, kWatchedThenStopped);
}

// Refresh lists the system's ports again and keeps the text typed in the box, which is saved
// as it was typed.
TEST_F(SettingsDialogTest, RefreshListsThePortsAgainKeepingTheTypedText) {
    const std::string typed = "tcp://10.0.0.5:4001";
    const bool saved = runDialog(
        layer, session,
        {focusOn(kPortId),
         [](HWND dialog) {
             EXPECT_EQ(listEntries(dialog, kPortId),
                       (std::vector<std::string>{"COM3", "COM12 - USB Serial Port (COM12)"}));
             return true;
         },
         act([&](HWND) {
             ::SendMessageA(::GetFocus(), EM_SETSEL, 0, -1);
             type(typed);
         }),
         textIs(kPortId, typed), act([this](HWND dialog) {
             session.ports.push_back({"COM20", "Standard Serial over Bluetooth link (COM20)"});
             ::PostMessageA(::GetDlgItem(dialog, kRefreshId), BM_CLICK, 0, 0);
         }),
         [this](HWND) { return session.portListings == 2; },
         [&](HWND dialog) {
             EXPECT_EQ(
                 listEntries(dialog, kPortId),
                 (std::vector<std::string>{"COM3", "COM12 - USB Serial Port (COM12)",
                                           "COM20 - Standard Serial over Bluetooth link (COM20)"}));
             EXPECT_EQ(test::controlText(dialog, kPortId), typed);
             return true;
         },
         act([](HWND dialog) { ::PostMessageA(::GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0); })});
    EXPECT_TRUE(saved);
    ASSERT_EQ(session.saved.size(), 1u);
    EXPECT_EQ(session.saved[0].device, typed);
}

// "Test port" tries the choice on the dialog and "Send request" asks for a reading; their
// answers show in the status line ("Send request" says nothing when it went out).
TEST_F(SettingsDialogTest, TestPortAndSendRequestAnswerInTheStatusLine) {
    session.requestOffered = true;
    const auto click = [](int id) {
        return act([id](HWND dialog) { ::PostMessageA(::GetDlgItem(dialog, id), BM_CLICK, 0, 0); });
    };
    runDialog(layer, session,
              {click(kTryPortId), textIs(kStatusId, texts::kPortTookSettings),
               act([this](HWND) { session.tryAnswer = "Cannot open COM3 (Error: 2)"; }),
               click(kTryPortId), textIs(kStatusId, "Cannot open COM3 (Error: 2)"),
               click(kSendRequestId), [this](HWND) { return session.requests == 1; },
               textIs(kStatusId, "Cannot open COM3 (Error: 2)"),
               act([this](HWND) { session.requestAnswer = "The port is not open"; }),
               click(kSendRequestId), textIs(kStatusId, "The port is not open"),
               act([](HWND) { press(VK_ESCAPE); })});
    ASSERT_EQ(session.tried.size(), 2u);
    SettingsChoice opened = session.opensWith;
    opened.parity = "None";
    EXPECT_EQ(session.tried[0], opened);
    EXPECT_EQ(session.requests, 2);
    EXPECT_EQ(session.cancels, 1);
}

// The sample pane's lines, one per delivery.
std::vector<std::string> sampleLines(HWND dialog) {
    const std::string text = textOf(::GetDlgItem(dialog, kSampleId));
    std::vector<std::string> lines;
    for (std::size_t start = 0, end = 0; (end = text.find("\r\n", start)) != std::string::npos;
         start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

// Each delivery of bytes shows as its sample line, the latest last; the pane keeps at least
// the last 200 and drops the oldest beyond its slack.
TEST_F(SettingsDialogTest, SamplePaneShowsEachDeliveryAndKeepsTheLatest) {
    std::vector<std::string> delivered{"P+001.20\r\n", std::string("\x02W\x80 12.5kg\0", 11)};
    std::vector<std::string> expected;
    for (const std::string& bytes : delivered) {
        expected.push_back(texts::sampleLine(bytes));
    }
    std::vector<Step> steps{act([&](HWND) {
                                for (const std::string& bytes : delivered) {
                                    session.onBytes(bytes);
                                }
                            }),
                            [&](HWND dialog) { return sampleLines(dialog) == expected; }};
    // Three bursts of 100, each shown before the next comes.
    for (int burst = 0; burst < 3; ++burst) {
        steps.push_back(act([&, burst](HWND) {
            for (int i = 0; i < 100; ++i) {
                delivered.push_back(std::to_string(burst * 100 + i));
                session.onBytes(delivered.back());
            }
        }));
        steps.push_back([&, burst](HWND dialog) {
            const std::vector<std::string> lines = sampleLines(dialog);
            return !lines.empty() &&
                   lines.back() == texts::sampleLine(std::to_string(burst * 100 + 99));
        });
    }
    steps.push_back([&](HWND dialog) {
        const std::vector<std::string> lines = sampleLines(dialog);
        EXPECT_GE(lines.size(), static_cast<std::size_t>(kSampleLines));
        EXPECT_LE(lines.size(), static_cast<std::size_t>(kSampleLines + kSampleSlack));
        std::vector<std::string> latest;
        for (std::size_t i = delivered.size() - lines.size(); i < delivered.size(); ++i) {
            latest.push_back(texts::sampleLine(delivered[i]));
        }
        EXPECT_EQ(lines, latest);
        return true;
    });
    steps.push_back(act([](HWND) { press(VK_ESCAPE); }));
    runDialog(layer, session, std::move(steps));
    EXPECT_EQ(session.watches, kWatchedThenStopped);
    EXPECT_FALSE(session.onBytes);
}

// "Send request" is there only when the profile has a request and the port is shared; when
// another copy holds the port the pane says so and nothing is watched.
TEST_F(SettingsDialogTest, RequestAndSampleFollowWhatTheSessionOffers) {
    const struct {
        const char* name;
        bool request;
        bool shared;
        bool requestEnabled;
        std::vector<bool> watches;
    } rows[] = {
        {"RequestShared", true, true, true, kWatchedThenStopped},
        {"NoRequest", false, true, false, kWatchedThenStopped},
        {"NotShared", true, false, false, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingSession fresh;
        fresh.requestOffered = row.request;
        fresh.shared = row.shared;
        runDialog(layer, fresh,
                  {[&](HWND dialog) {
                       EXPECT_EQ(::IsWindowEnabled(::GetDlgItem(dialog, kSendRequestId)) != FALSE,
                                 row.requestEnabled);
                       EXPECT_EQ(test::controlText(dialog, kSampleId),
                                 row.shared ? "" : texts::kNotSharedSample);
                       return true;
                   },
                   act([](HWND) { press(VK_ESCAPE); })});
        EXPECT_EQ(fresh.watches, row.watches);
    }
}

// Tab visits every control that takes the focus, in the order of the dialog; each label's
// Alt+letter goes to its control.
TEST_F(SettingsDialogTest, TabOrderAndMnemonics) {
    session.requestOffered = true;
    const std::vector<int> order{kPortId,     kRefreshId,     kRateId,      kParityId,
                                 kDataBitsId, kStopBitsId,    kTryPortId,   kProfileId,
                                 kLiveId,     kStableOnlyId,  kDashAfterId, kLogId,
                                 kServeId,    kAllowOriginId, kSampleId,    kSendRequestId,
                                 IDOK,        IDCANCEL,       kPortId};
    std::vector<int> visited;
    const struct {
        char letter;
        int id;
    } mnemonics[] = {{'a', kRateId},     {'p', kPortId}, {'t', kStopBitsId}, {'f', kProfileId},
                     {'d', kDataBitsId}, {'l', kLogId},  {'w', kServeId},    {'v', kLiveId}};
    std::vector<Step> steps{focusOn(kPortId)};
    for (std::size_t i = 0; i + 1 < order.size(); ++i) {
        steps.push_back(act([&visited](HWND dialog) {
            visited.push_back(::GetDlgCtrlID(focusedControl()));
            (void)dialog;
            press(VK_TAB);
        }));
        steps.push_back(focusOn(order[i + 1]));
    }
    for (const auto& mnemonic : mnemonics) {
        steps.push_back(act([letter = mnemonic.letter](HWND) { pressAlt(letter); }));
        steps.push_back(focusOn(mnemonic.id));
    }
    steps.push_back(act([](HWND) { press(VK_ESCAPE); }));
    runDialog(layer, session, std::move(steps));
    EXPECT_EQ(visited, std::vector<int>(order.begin(), order.end() - 1));
}

// The dialog fits a 1024 by 768 screen with every control inside it; the notes show at the top
// when there are any. Without a main window it is owned by none.
TEST_F(SettingsDialogTest, FitsTheScreenWithNotesWhenThereAreAny) {
    for (const std::string notes : {"",
                                    "Line 3 of tolvek1s.ini is not a setting\nThe web "
                                    "service changes at the next start"}) {
        SCOPED_TRACE(notes.empty() ? "NoNotes" : "Notes");
        RecordingSession fresh;
        fresh.notesText = notes;
        runDialog(
            layer, fresh,
            {[&](HWND dialog) {
                 const RECT frame = test::windowRect(dialog);
                 EXPECT_LE(frame.right - frame.left, 1024);
                 EXPECT_LE(frame.bottom - frame.top, 768 - 40);
                 EXPECT_EQ(::GetWindow(dialog, GW_OWNER), nullptr);
                 EXPECT_EQ(test::windowText(dialog), texts::kTitle);
                 RECT client{};
                 ::GetClientRect(dialog, &client);
                 for (HWND child = ::GetWindow(dialog, GW_CHILD); child != nullptr;
                      child = ::GetWindow(child, GW_HWNDNEXT)) {
                     RECT place = test::windowRect(child);
                     ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
                     if (::GetDlgCtrlID(child) == kPortId || ::GetDlgCtrlID(child) == kRateId) {
                         continue;  // combo boxes' rectangles
                     }
                     EXPECT_GE(place.left, 0) << ::GetDlgCtrlID(child);
                     EXPECT_GE(place.top, 0) << ::GetDlgCtrlID(child);
                     EXPECT_LE(place.right, client.right) << ::GetDlgCtrlID(child);
                     EXPECT_LE(place.bottom, client.bottom) << ::GetDlgCtrlID(child);
                 }
                 const HWND notesPane = ::GetDlgItem(dialog, kNotesId);
                 EXPECT_EQ(notesPane != nullptr, !notes.empty());
                 if (notesPane != nullptr) {
                     EXPECT_EQ(test::windowText(notesPane),
                               "Line 3 of tolvek1s.ini is not a setting\r\nThe web "
                               "service changes at the next start");
                 }
                 return true;
             },
             act([](HWND) { press(VK_ESCAPE); })});
    }
}

// Ticks and waits on handles go on while the dialog is open: they come through its loop.
TEST_F(SettingsDialogTest, TicksAndHandleWaitsGoOnWhileOpen) {
    int ticks = 0;
    int signalled = 0;
    const auto ticker = layer.makeTicks([&ticks] { ++ticks; });
    const auto watch = layer.makeWatch([&signalled] { ++signalled; });
    const HANDLE event = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    watch->watch(reinterpret_cast<std::intptr_t>(event));
    runDialog(
        layer, session,
        {act([&](HWND) {
             ticks = 0;
             ticker->startTicks(5);
             ::SetEvent(event);
         }),
         [&](HWND) { return ticks >= 3 && signalled >= 1; }, act([](HWND) { press(VK_ESCAPE); })});
    ticker->stopTicks();
    watch->unwatch();
    ::CloseHandle(event);
    EXPECT_GE(ticks, 3);
    EXPECT_GE(signalled, 1);
}

using SettingsDialogOwnerTest = test::MainWindowFixture;

// With a main window the dialog is owned by it, which is disabled while it is open.
TEST_F(SettingsDialogOwnerTest, IsTheMainWindowWhileThereIsOne) {
    RecordingSession session;
    const HWND main = window().handle();
    runDialog(layer, session,
              {[main](HWND dialog) {
                   EXPECT_EQ(::GetWindow(dialog, GW_OWNER), main);
                   EXPECT_FALSE(::IsWindowEnabled(main));
                   return true;
               },
               act([](HWND) { press(VK_ESCAPE); })});
    EXPECT_TRUE(::IsWindowEnabled(main));
}

}  // namespace
}  // namespace tolvek
