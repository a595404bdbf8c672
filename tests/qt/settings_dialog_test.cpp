// The settings dialog on Qt's offscreen platform, run by the Qt window layer as the program
// runs it (no main window), driven by keys on the focused widget, over a session that records
// what the dialog asks of it.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings_dialog_texts.h"
#include "qt/settings_dialog_driver.h"
#include "support/qt_app.h"
#include "support/recording_settings_session.h"
#include "support/wait_until.h"
#include "ui/qt/qt_window_layer.h"
#include "ui/qt/settings_dialog.h"

namespace tolvek {

// Failures show the whole choice.
static void PrintTo(const SettingsChoice& c, std::ostream* out) {
    *out << '{' << c.device << ", " << c.rate << ", " << c.parity << ", " << c.dataBits << ", "
         << c.stopBits << ", profile " << c.profile << ", live " << c.live << ", stable "
         << c.stableOnly << ", dash " << c.dashAfter << ", log " << c.log << ", serve " << c.serve
         << ", origins " << c.allowOrigin << '}';
}

namespace {

namespace texts = settings_dialog;
using test::buttonNamed;
using test::focusedText;
using test::openDialog;
using test::press;
using test::type;

const std::string kFtdiDevice = "/dev/serial/by-id/usb-FTDI-if00-port0";

// The session the dialog is shown over, with the ports and profiles these cases choose from.
class RecordingSession final : public test::RecordingSession {
  public:
    RecordingSession() {
        opensWith = {"COM1", "9600", "None", "8", "1", "", false, false, "", "", "", ""};
        ports = {{"/dev/ttyUSB0", ""}, {kFtdiDevice, "FTDI (ttyUSB0)"}};
        profileNames = {"stream-status", "ask-SI"};
    }
};

class SettingsDialogTest : public ::testing::Test {
  protected:
    bool run(const std::function<void(SettingsDialog&)>& steps) {
        return test::runDialog(layer, session, steps);
    }

    QApplication& qt = test::qtApplication();
    QtWindowLayer layer;
    RecordingSession session;
};

// The user picks the FTDI adapter from the list and types a rate that is not listed: Enter
// saves exactly that, with the port's device alone, and closes the dialog.
TEST_F(SettingsDialogTest, EnterSavesAListedPortAndATypedRate) {
    const bool accepted = run([](SettingsDialog&) {
        press(Qt::Key_P, Qt::AltModifier);
        press(Qt::Key_Down);
        press(Qt::Key_Down);
        EXPECT_EQ(focusedText(), QString::fromStdString(kFtdiDevice));
        press(Qt::Key_A, Qt::AltModifier);
        type("19200");
        press(Qt::Key_Return);
    });

    EXPECT_TRUE(accepted);
    SettingsChoice expected = session.opensWith;
    expected.device = kFtdiDevice;
    expected.rate = "19200";
    EXPECT_EQ(session.saved, std::vector{expected});
    EXPECT_EQ(session.cancels, 0);
    EXPECT_EQ(openDialog(), nullptr);
}

// Opened and saved unchanged, every value comes back as it was; a parity given by its initial
// letter is the choice it stands for, a port the system does not list is kept as typed.
TEST_F(SettingsDialogTest, SavingUnchangedKeepsTheCurrentValues) {
    session.opensWith = {"tcp://10.0.0.5:4001",
                         "2400",
                         "e",
                         "7",
                         "2",
                         "ask-SI",
                         true,
                         true,
                         "5",
                         "peso.log",
                         "127.0.0.1:8080",
                         "http://a http://b"};
    session.notesText = "Line 3 of the settings file is not understood.\nLive starts next time.";
    EXPECT_TRUE(run([](SettingsDialog&) { press(Qt::Key_Return); }));

    SettingsChoice expected = session.opensWith;
    expected.parity = "Even";
    EXPECT_EQ(session.saved, std::vector{expected});
}

// The first scale profile entry is the default frames, profile "", whether or not the
// session lists the default itself.
TEST_F(SettingsDialogTest, TheFirstProfileEntryIsTheDefaultFrames) {
    const struct {
        const char* name;
        std::vector<std::string> profiles;
    } rows[] = {
        {"DefaultNotListed", {"stream-status", "ask-SI"}},
        {"DefaultListedFirst", {texts::kDefaultProfile, "stream-status", "ask-SI"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        session.profileNames = row.profiles;
        session.opensWith.profile = "ask-SI";
        session.saved.clear();
        run([](SettingsDialog&) {
            press(Qt::Key_F, Qt::AltModifier);
            auto* const box = qobject_cast<QComboBox*>(QApplication::focusWidget());
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->count(), 3);
            EXPECT_EQ(box->currentText(), "ask-SI");
            press(Qt::Key_Home);
            EXPECT_EQ(box->currentText(), texts::kDefaultProfile);
            press(Qt::Key_Return);
        });
        ASSERT_EQ(session.saved.size(), 1u);
        EXPECT_EQ(session.saved[0].profile, "");
    }
}

// A list opens and takes keys while the dialog holds the program's other windows' input.
TEST_F(SettingsDialogTest, ListsOpenAndTakeKeys) {
    run([](SettingsDialog&) {
        press(Qt::Key_T, Qt::AltModifier);
        press(Qt::Key_Down, Qt::AltModifier);
        ASSERT_TRUE(test::waitUntil([] {
            QApplication::processEvents();
            return QApplication::activePopupWidget() != nullptr;
        }));
        press(Qt::Key_End);
        press(Qt::Key_Return);
        ASSERT_TRUE(test::waitUntil([] {
            QApplication::processEvents();
            return QApplication::activePopupWidget() == nullptr;
        }));
        press(Qt::Key_Return);
    });
    ASSERT_EQ(session.saved.size(), 1u);
    EXPECT_EQ(session.saved[0].stopBits, "2");
}

// Esc cancels and saves nothing.
TEST_F(SettingsDialogTest, EscCancels) {
    const bool accepted = run([](SettingsDialog&) {
        press(Qt::Key_L, Qt::AltModifier);
        type("changed.log");
        press(Qt::Key_Escape);
    });
    EXPECT_FALSE(accepted);
    EXPECT_EQ(session.cancels, 1);
    EXPECT_TRUE(session.saved.empty());
}

// A save the session refuses leaves the dialog open with the reason; the user can then go.
TEST_F(SettingsDialogTest, RefusedSaveStaysOpenWithTheReason) {
    session.saveAnswers = {"Cannot set 5 data bits (Error: 22)"};
    run([this](SettingsDialog& dialog) {
        press(Qt::Key_D, Qt::AltModifier);
        press(Qt::Key_Home);
        press(Qt::Key_Return);
        ASSERT_EQ(session.saved.size(), 1u);
        EXPECT_EQ(session.saved[0].dataBits, "5");
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.statusText(), "Cannot set 5 data bits (Error: 22)");
        press(Qt::Key_Escape);
    });
    EXPECT_EQ(session.cancels, 1);
}

// "Test port" tries the choice and says what came of it.
TEST_F(SettingsDialogTest, TestPortShowsTheAnswer) {
    const struct {
        const char* name;
        std::string answer;
        QString shown;
    } rows[] = {
        {"Took", "", "The port took these settings."},
        {"Refused", "Cannot open /dev/ttyUSB0 (open: Permission denied)",
         "Cannot open /dev/ttyUSB0 (open: Permission denied)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        session.tryAnswer = row.answer;
        session.tried.clear();
        run([&row, this](SettingsDialog& dialog) {
            press(Qt::Key_E, Qt::AltModifier);
            ASSERT_TRUE(test::waitUntil([this] {
                QApplication::processEvents();
                return !session.tried.empty();
            }));
            EXPECT_EQ(session.tried, std::vector{session.opensWith});
            EXPECT_EQ(dialog.statusText(), row.shown);
            press(Qt::Key_Escape);
        });
    }
}

// Refresh lists the system's ports again and keeps what the user typed.
TEST_F(SettingsDialogTest, RefreshListsThePortsAgainKeepingTheTypedText) {
    run([this](SettingsDialog&) {
        EXPECT_EQ(session.portListings, 1);
        press(Qt::Key_P, Qt::AltModifier);
        type("tcp://10.0.0.5:4001");
        session.ports.push_back({"/dev/ttyACM0", "Scale"});
        auto* const box = qobject_cast<QComboBox*>(QApplication::focusWidget());
        ASSERT_NE(box, nullptr);
        press(Qt::Key_Tab);  // to Refresh
        press(Qt::Key_Space);
        EXPECT_EQ(session.portListings, 2);
        EXPECT_EQ(box->count(), 3);
        EXPECT_EQ(box->itemText(2), QString::fromUtf8("/dev/ttyACM0 \u2014 Scale"));
        EXPECT_EQ(box->currentText(), "tcp://10.0.0.5:4001");
        press(Qt::Key_Return);
    });
    ASSERT_EQ(session.saved.size(), 1u);
    EXPECT_EQ(session.saved[0].device, "tcp://10.0.0.5:4001");
}

// The port's bytes show one sample line per delivery, the newest 200 kept.
TEST_F(SettingsDialogTest, WatchedBytesShowAsSampleLines) {
    run([this](SettingsDialog& dialog) {
        ASSERT_TRUE(session.onBytes);
        session.onBytes("P+001.20\r\n");
        EXPECT_EQ(dialog.samplePane().toPlainText(),
                  QString::fromLatin1(texts::sampleLine("P+001.20\r\n")));
        for (int i = 0; i < 250; ++i) {
            session.onBytes(std::to_string(i));
        }
        const QTextDocument& shown = *dialog.samplePane().document();
        EXPECT_EQ(shown.blockCount(), 200);
        EXPECT_EQ(shown.lastBlock().text(), QString::fromLatin1(texts::sampleLine("249")));
        press(Qt::Key_Escape);
    });
}

// Where another copy holds the port no bytes come: the pane says so and asks nothing.
TEST_F(SettingsDialogTest, PortHeldElsewhereShowsWhyNothingComes) {
    session.shared = false;
    session.requestOffered = true;
    run([](SettingsDialog& dialog) {
        EXPECT_EQ(dialog.samplePane().toPlainText(), texts::kNotSharedSample);
        QAbstractButton* const sendRequest = buttonNamed(dialog, texts::kSendRequest);
        ASSERT_NE(sendRequest, nullptr);
        EXPECT_FALSE(sendRequest->isEnabled());
        press(Qt::Key_Escape);
    });
    EXPECT_TRUE(session.watches.empty());
}

// "Send request" sends the profile's request and shows an answer that is not "".
TEST_F(SettingsDialogTest, SendRequestShowsItsAnswer) {
    session.requestOffered = true;
    session.requestAnswer = "The port is not open.";
    run([this](SettingsDialog& dialog) {
        press(Qt::Key_Q, Qt::AltModifier);
        ASSERT_TRUE(test::waitUntil([this] {
            QApplication::processEvents();
            return session.requests == 1;
        }));
        EXPECT_EQ(dialog.statusText(), "The port is not open.");
        press(Qt::Key_Escape);
    });
}

// Watching begins when the dialog shows and ends on every way out; every way but OK cancels.
TEST_F(SettingsDialogTest, WatchingEndsOnEveryWayOut) {
    const struct {
        const char* name;
        std::function<void(QtWindowLayer&, SettingsDialog&)> leave;
        bool accepted;
    } rows[] = {
        {"Ok", [](QtWindowLayer&, SettingsDialog&) { press(Qt::Key_Return); }, true},
        {"Esc", [](QtWindowLayer&, SettingsDialog&) { press(Qt::Key_Escape); }, false},
        {"CancelButton",
         [](QtWindowLayer&, SettingsDialog& dialog) {
             QAbstractButton* const cancel = buttonNamed(dialog, texts::kCancel);
             for (int i = 0; i < 40 && QApplication::focusWidget() != cancel; ++i) {
                 press(Qt::Key_Tab);
             }
             press(Qt::Key_Space);
         },
         false},
        {"WindowClosed", [](QtWindowLayer&, SettingsDialog& dialog) { dialog.close(); }, false},
        {"ProgramEnds",
         [](QtWindowLayer& layer, SettingsDialog&) { layer.boxes().closeAllBoxes(); }, false},
        {"LoopsQuit", [](QtWindowLayer& layer, SettingsDialog&) { layer.quitLoop(); }, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        session.watches.clear();
        session.cancels = 0;
        const bool accepted =
            run([this, &row](SettingsDialog& dialog) { row.leave(layer, dialog); });
        EXPECT_EQ(accepted, row.accepted);
        EXPECT_EQ(session.watches, (std::vector<bool>{true, false}));
        EXPECT_FALSE(session.onBytes);
        EXPECT_EQ(session.cancels, row.accepted ? 0 : 1);
        EXPECT_EQ(openDialog(), nullptr);
    }
    // After a quit Qt runs no new loop until its main loop has run, as the program's end does.
    QTimer::singleShot(0, &qt, [this] { layer.quitLoop(); });
    layer.runLoop([] { return false; });
}

// A character Windows-1252 lacks is refused, naming its field, and nothing is saved; one it
// has is saved as its byte.
TEST_F(SettingsDialogTest, CharacterOutsideTheCodePageIsRefusedNamingTheField) {
    run([this](SettingsDialog& dialog) {
        press(Qt::Key_L, Qt::AltModifier);
        type(QString::fromUtf8("wag\u0142.log"));
        press(Qt::Key_Return);
        EXPECT_TRUE(session.saved.empty());
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(dialog.statusText().startsWith("Change log file:"))
            << dialog.statusText().toStdString();
        EXPECT_TRUE(dialog.statusText().contains(QString::fromUtf8("\u0142")));
        EXPECT_EQ(focusedText(), QString::fromUtf8("wag\u0142.log"));

        press(Qt::Key_A, Qt::ControlModifier);
        type(QString::fromUtf8("\u20ac.log"));
        press(Qt::Key_Return);
    });
    ASSERT_EQ(session.saved.size(), 1u);
    EXPECT_EQ(session.saved[0].log, "\x80.log");
}

// Tab reaches every control that takes the focus, and comes back round.
TEST_F(SettingsDialogTest, TabReachesEveryControl) {
    session.requestOffered = true;
    run([](SettingsDialog& dialog) {
        std::set<QWidget*> focusable;
        for (QWidget* widget : dialog.findChildren<QWidget*>()) {
            if (widget->isVisibleTo(&dialog) && widget->isEnabled() &&
                (widget->focusPolicy() & Qt::TabFocus) != 0 && widget->focusProxy() == nullptr) {
                focusable.insert(widget);
            }
        }
        QWidget* const first = QApplication::focusWidget();
        std::set<QWidget*> reached = {first};
        for (std::size_t i = 0; i < 2 * focusable.size(); ++i) {
            press(Qt::Key_Tab);
            if (QApplication::focusWidget() == first) {
                break;
            }
            reached.insert(QApplication::focusWidget());
        }
        EXPECT_EQ(QApplication::focusWidget(), first);
        EXPECT_EQ(reached, focusable);
        EXPECT_GE(focusable.size(), 18u);
        press(Qt::Key_Escape);
    });
}

// With notes and long port names the dialog still fits a 1024 by 768 screen, frame included.
TEST_F(SettingsDialogTest, FitsA1024By768Screen) {
    session.notesText =
        "Line 3 of tolvek1s.ini is not understood: \"rate=fast\".\n"
        "Line 7 of tolvek1s.ini is not understood: \"stop=3\".\n"
        "Publishing each frame as it arrives takes effect at the next start.";
    session.ports.push_back(
        {"/dev/serial/by-id/usb-Prolific_Technology_Inc._USB-Serial_"
         "Controller_D-if00-port0",
         "Prolific Technology Inc. USB-Serial Controller D"});
    run([](SettingsDialog& dialog) {
        EXPECT_LE(dialog.width(), 900);
        EXPECT_LE(dialog.height(), 650);
        press(Qt::Key_Escape);
    });
}

}  // namespace
}  // namespace tolvek
