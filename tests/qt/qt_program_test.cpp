#include "support/qt_program.h"

#include <signal.h>

#include <gtest/gtest.h>

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTextCursor>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include "app/program_start.h"
#include "scale/config_stage.h"
#include "support/open_descriptors.h"
#include "support/pty_pair.h"
#include "support/pty_watch.h"
#include "support/qt_app.h"
#include "support/temp_dir.h"

namespace tolvek {
namespace {

namespace fs = std::filesystem;

// The whole program on Qt's offscreen platform, with its files in a temporary folder and
// COM1 mapped to a real pseudo-terminal (or to an absent device).
class QtProgramTest : public ::testing::Test {
  protected:
    QtProgramTest() { test::qtApplication(); }

    std::unique_ptr<QtProgram> start(const std::string& com1Device,
                                     ShowMode showMode = ShowMode::Normal) {
        Options options;
        options.dir = dir.path().string();
        options.ports = {{"COM1", com1Device}};
        options.showMode = showMode;
        return std::make_unique<QtProgram>(options, overflow);
    }
    void configure(const std::string& line) {
        test::writeBytes(dir.file("ConfigPorta.txt"), line + "\r\n");
    }
    // Runs `check` every few milliseconds, inside whichever event loop is running, until
    // it returns true; then the program ends the way `end` says. Gives up after a deadline.
    void whileRunning(QtProgram& program, std::function<bool()> check) {
        auto* poll = new QTimer(&program.window());
        QObject::connect(poll, &QTimer::timeout, [poll, check] {
            if (check()) {
                poll->stop();
            }
        });
        poll->start(5);
        QTimer::singleShot(20000, &program.window(), [&program] {
            ADD_FAILURE() << "deadline passed";
            program.requestEnd();
        });
    }

    test::TempDir dir;
    test::PtyPair pty;
    std::ostringstream overflow;
};

TEST_F(QtProgramTest, WindowOpensWithItsStoredSettings) {
    auto program = start(pty.slavePath());
    MainWindow& window = program->window();
    window.showAtStart(ShowMode::Normal);

    EXPECT_EQ(window.windowTitle(), "Tolvek1s");
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), "Tolvek1s");
    EXPECT_EQ(window.frameGeometry(), QRect(301, 171, 327, 126));
    EXPECT_EQ(program->form().Height(), 126);
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_EQ(window.palette().color(QPalette::Window), window.palette().color(QPalette::Button));
    // No icon theme here has "tolvek1s": the window shows the picture compiled in, the blue
    // tile with the white scale, in each of its sizes.
    for (const int size : {16, 32, 48}) {
        const QString name = QStringLiteral(":/icon/tolvek1s-%1.png").arg(size);
        EXPECT_EQ(QImage(name).size(), QSize(size, size)) << size;
        const QImage shown = window.windowIcon().pixmap(size).toImage();
        ASSERT_EQ(shown.size(), QSize(size, size)) << size;
        EXPECT_EQ(shown.pixelColor(size / 2, size / 32), QColor(0x1f, 0x4e, 0x8c)) << size;
        EXPECT_EQ(shown.pixelColor(size / 2, size * 13 / 16), QColor(Qt::white)) << size;
        EXPECT_EQ(shown.pixelColor(0, 0).alpha(), 0) << size;
    }
    EXPECT_EQ(window.font().pixelSize(), 11);

    EXPECT_EQ(window.label().pos(), QPoint(8, 8));
    EXPECT_EQ(window.label().text(), "Label1");
    EXPECT_EQ(window.memo().geometry(), QRect(80, 8, 185, 65));
    EXPECT_EQ(window.memo().toPlainText(), "Memo1");
    EXPECT_FALSE(window.memo().isReadOnly());
    EXPECT_EQ(window.memo().verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(window.memo().horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_NE(window.memo().lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_FALSE(program->ticks().pending());
    EXPECT_TRUE(program->ticks().running());
    EXPECT_EQ(program->ticks().interval(), 1000);
}

TEST_F(QtProgramTest, ShowModesThreeAndSeven) {
    auto maximized = start(pty.slavePath(), ShowMode::Maximized);
    maximized->window().showAtStart(ShowMode::Maximized);
    EXPECT_TRUE(maximized->window().isMaximized());
    EXPECT_EQ(maximized->form().Height(), maximized->window().frameGeometry().height());
    EXPECT_GT(maximized->form().Height(), 126);
    maximized.reset();

    auto minimized = start(pty.slavePath(), ShowMode::Minimized);
    minimized->window().showAtStart(ShowMode::Minimized);
    EXPECT_TRUE(minimized->window().isMinimized());
    EXPECT_EQ(minimized->form().Height(), 126);
}

TEST_F(QtProgramTest, LabelGrowsForLinesAndShowsAmpersandsAsUnderlines) {
    auto program = start(pty.slavePath());
    MainWindow& window = program->window();
    window.showAtStart(ShowMode::Normal);
    TLabel& label = *program->form().Label1;

    label.setCaption("E001250");
    const QSize oneLine = window.label().size();
    label.setCaption("E001250\r\nE001260");
    EXPECT_EQ(window.label().text(), "E001250\nE001260");
    EXPECT_GT(window.label().height(), oneLine.height() * 3 / 2);

    label.setCaption("A&B&&C\tD \xE9");
    EXPECT_EQ(window.label().text(), QString::fromUtf8("AB&C    D \u00e9"));
    const LabelLine shown{{"A", false}, {"B", true}, {"&C    D \xE9", false}};
    EXPECT_EQ(window.label().lines(), std::vector<LabelLine>{shown});
    EXPECT_GT(window.label().width(), oneLine.width());
}

TEST_F(QtProgramTest, MemoGivesBackItsBytesAndTakesTheUsersEdits) {
    auto program = start(pty.slavePath());
    MainWindow& window = program->window();
    TMemo& memo = *program->form().Memo1;

    memo.setText("01\r\n45");
    EXPECT_EQ(window.memo().toPlainText(), "01\n45");
    EXPECT_EQ(memo.Text(), "01\r\n45");

    QTextCursor cursor = window.memo().textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QString::fromUtf8("p\u00e9\n"));
    EXPECT_EQ(memo.Text(), "01\r\n45p\xE9\r\n");
}

// Setting the memo leaves the caret at the start, nothing selected and no undo history,
// whatever the user did before; an unchanged memo in that state is not set again.
TEST_F(QtProgramTest, SettingTheMemoAgainLeavesItAsSettingItDoes) {
    auto program = start(pty.slavePath());
    QPlainTextEdit& widget = program->window().memo();
    TMemo& memo = *program->form().Memo1;
    int textChanges = 0;
    QObject::connect(&widget, &QPlainTextEdit::textChanged, [&] { ++textChanges; });

    struct UserAction {
        const char* name;
        std::function<void()> act;
        bool setAgain;
    };
    const auto moveCaret = [&](QTextCursor::MoveOperation move, QTextCursor::MoveMode mode) {
        QTextCursor caret = widget.textCursor();
        caret.movePosition(move, mode);
        widget.setTextCursor(caret);
    };
    const auto type = [&](const char* text) {
        QTextCursor caret = widget.textCursor();
        caret.movePosition(QTextCursor::End);
        caret.insertText(QString::fromLatin1(text));
    };
    const std::vector<UserAction> actions = {
        {"Nothing", [] {}, false},
        {"CaretMovedToTheEnd", [&] { moveCaret(QTextCursor::End, QTextCursor::MoveAnchor); }, true},
        {"TextSelected", [&] { moveCaret(QTextCursor::End, QTextCursor::KeepAnchor); }, true},
        {"Typed", [&] { type("7"); }, true},
        {"TypedThenUndone",
         [&] {
             type("7");
             widget.undo();
         },
         true},
    };
    for (const UserAction& action : actions) {
        SCOPED_TRACE(action.name);
        memo.setText("001250");
        action.act();
        const int changesBefore = textChanges;
        memo.setText("001250");
        EXPECT_EQ(textChanges > changesBefore, action.setAgain);
        EXPECT_EQ(widget.toPlainText(), "001250");
        EXPECT_EQ(memo.Text(), "001250");
        EXPECT_EQ(widget.textCursor().position(), 0);
        EXPECT_FALSE(widget.textCursor().hasSelection());
        EXPECT_FALSE(widget.document()->isUndoAvailable());
        EXPECT_FALSE(widget.document()->isRedoAvailable());
    }
}

TEST_F(QtProgramTest, ReadCountFollowsTheResizedWindow) {
    configure("mode:com1,4800,n,8,1");
    test::PtyWatch watch(pty.slavePath());
    auto program = start(pty.slavePath());
    MainWindow& window = program->window();
    window.showAtStart(ShowMode::Normal);
    TTolvek1s& form = program->form();

    program->application().dispatchTick(*form.Timer1);
    ASSERT_TRUE(form.ComPort1->Connected());
    // The user drags the frame's bottom edge until the window is 60 pixels tall.
    const int frameHeight = window.frameGeometry().height() - window.height();
    window.resize(window.width(), 60 - frameHeight);
    EXPECT_EQ(form.Height(), 60);

    pty.write(std::string(200, 'x'));
    ASSERT_TRUE(watch.waitQueued(200));
    program->application().dispatchTick(*form.Timer1);
    EXPECT_EQ(form.Label1->Caption(), std::string(60, 'x'));
}

// How many times standard error got `line`.
std::size_t linesOf(const std::ostringstream& err, const std::string& line) {
    const std::string text = err.str();
    std::size_t count = 0;
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
        ++count;
    }
    return count;
}

// An absent port keeps one box open while each further tick writes its line to standard
// error; the box takes the input, the main window none. Another cause opens a second box on
// top; closing the main window then ends the program with both boxes open.
TEST_F(QtProgramTest, OneBoxForEachCauseAndClosingEndsTheProgramWithBoxesOpen) {
    configure("mode:com1,4800,n,8,1");
    auto program = start((dir.path() / "absent").string());
    program->window().showAtStart(ShowMode::Normal);
    program->form().Timer1->setInterval(10);
    QtBoxPresenter& boxes = program->boxes();
    const std::string absentLine = "Tolvek1s: Unable to open com port (Error: 2) [open]\n";

    std::vector<QDialog*> seen;
    bool secondCause = false;
    whileRunning(*program, [&] {
        if (!secondCause) {
            if (linesOf(overflow, absentLine) < 3) {
                return false;
            }
            EXPECT_EQ(boxes.openBoxes().size(), 1u);
            auto* box = qobject_cast<QMessageBox*>(boxes.openBoxes().back());
            EXPECT_NE(box, nullptr);
            if (box != nullptr) {
                EXPECT_EQ(box->windowTitle(), "Tolvek1s");
                EXPECT_EQ(box->text(), "Unable to open com port (Error: 2)");
                EXPECT_EQ(box->icon(), QMessageBox::Critical);
                EXPECT_EQ(box->buttons().size(), 1);
            }
            // Typing into the memo while the box waits changes nothing.
            QWidget* memo = program->window().focusWidget();
            EXPECT_NE(memo, nullptr);
            if (memo != nullptr) {
                QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
                QCoreApplication::sendEvent(memo, &key);
            }
            EXPECT_EQ(program->form().Memo1->Text(), "Memo1");
            // Another cause: a folder where the configuration file was.
            fs::remove(dir.file("ConfigPorta.txt"));
            fs::create_directory(dir.file("ConfigPorta.txt"));
            secondCause = true;
            return false;
        }
        if (boxes.openBoxes().size() < 2) {
            return false;
        }
        seen = boxes.openBoxes();
        auto* top = qobject_cast<QMessageBox*>(seen.back());
        EXPECT_TRUE(top != nullptr && top->text() == "File access denied.");
        program->window().close();
        return true;
    });
    EXPECT_EQ(program->run(), 0);

    EXPECT_EQ(seen.size(), 2u);
    EXPECT_TRUE(boxes.openBoxes().empty());
    EXPECT_FALSE(program->formAlive());
}

// The configuration message opens once: further ticks write it to standard error while it
// waits, and once the file names the port again those nested cycles publish the weight.
// Answering the message ends the program and closes the port.
TEST_F(QtProgramTest, ConfigurationMessageOpensOnceWhileNestedCyclesGoOnPublishing) {
    configure("mode:com1,4800,n,8,1");
    auto program = start(pty.slavePath());
    program->form().Timer1->setInterval(10);
    QtBoxPresenter& boxes = program->boxes();
    const std::string messageLine = std::string("Tolvek1s: ") + kConfigureMessage + "\n";
    bool portWasOpen = false;
    bool corrected = false;

    whileRunning(*program, [&] {
        if (!portWasOpen) {
            if (program->form().ComPort1->Connected()) {
                portWasOpen = true;
                pty.closeSlave();  // the program's descriptor is the only one left
                configure("");     // no port name: the message
            }
            return false;
        }
        if (!corrected) {
            if (linesOf(overflow, messageLine) < 2) {
                return false;
            }
            EXPECT_EQ(boxes.openBoxes().size(), 1u);
            configure("mode:com1,4800,n,8,1");
            pty.write("E001250\r\n");
            corrected = true;
            return false;
        }
        if (test::readBytes(dir.file("Peso.txt")) != "001250") {
            return false;
        }
        EXPECT_EQ(boxes.openBoxes().size(), 1u);
        QDialog* message = boxes.openBoxes().back();
        EXPECT_EQ(qobject_cast<QMessageBox*>(message), nullptr);
        EXPECT_EQ(message->windowTitle(), "Tolvek1s");
        const QLabel* text = message->findChild<QLabel*>();
        EXPECT_TRUE(text != nullptr && text->text() == QString::fromLatin1(kConfigureMessage));
        EXPECT_TRUE(text != nullptr && text->wordWrap());
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect frame = message->frameGeometry();
        EXPECT_LE(std::abs(frame.left() - screen.left() - (screen.right() - frame.right())), 1);
        EXPECT_LE(std::abs(frame.top() - screen.top() - (screen.bottom() - frame.bottom())), 1);
        message->accept();  // the user dismisses it: its cycle closes the window
        return true;
    });
    EXPECT_EQ(program->run(), 0);

    EXPECT_TRUE(portWasOpen);
    EXPECT_TRUE(boxes.openBoxes().empty());
    EXPECT_EQ(test::descriptorsOpenOn(pty.slavePath()), 0);
}

TEST_F(QtProgramTest, TerminationSignalEndsTheProgramLikeClosingIt) {
    configure("mode:com1,4800,n,8,1");
    auto program = start((dir.path() / "absent").string());
    program->form().Timer1->setInterval(10);
    for (const int signal : {SIGTERM, SIGINT}) {
        whileRunning(*program, [&] {
            if (program->boxes().openBoxes().size() == 1) {
                ::raise(signal);
                return true;
            }
            return false;
        });
        EXPECT_EQ(program->run(), 0) << signal;
        EXPECT_TRUE(program->boxes().openBoxes().empty());
        if (signal == SIGTERM) {
            program = start((dir.path() / "absent").string());
            program->form().Timer1->setInterval(10);
        }
    }
}

TEST(StartupFailure, ReportsKindModulePlaceAndMessageAndGivesExitCodeOne) {
    test::qtApplication();
    std::ostringstream err;
    QtWindowLayer windows;
    EXPECT_EQ(reportStartupFailure("EOSError", "pipe2 failed: Too many open files (24)", "pipe2",
                                   makePlatform()->programFileName(), err, windows),
              1);
    const std::string text = err.str();
    EXPECT_EQ(text.rfind("Application Error: Exception EOSError in module qt_tests at ", 0), 0u)
        << text;
    // The call that failed reaches standard error, not the box.
    EXPECT_NE(text.find(".\npipe2 failed: Too many open files (24) [pipe2]\n"), std::string::npos)
        << text;
}

}  // namespace
}  // namespace tolvek

namespace tolvek {
namespace {

// Bytes 0x80-0x9F show as the Windows-1252 code page shows them, in the label, the memo and
// the boxes' texts; what the user types comes back as the same bytes.
TEST_F(QtProgramTest, HighBytesShowAsWindows1252AndComeBackUnchanged) {
    auto program = start(pty.slavePath());
    MainWindow& window = program->window();
    program->form().Label1->setCaption("\x80 \x93x\x94 \x81");
    EXPECT_EQ(window.label().text(), QString::fromUtf8("\u20AC \u201Cx\u201D \u0081"));

    TMemo& memo = *program->form().Memo1;
    memo.setText("\x80\x96\xE9");
    EXPECT_EQ(window.memo().toPlainText(), QString::fromUtf8("\u20AC\u2013\u00E9"));
    QTextCursor cursor = window.memo().textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QString::fromUtf8("\u2122\u4E2D"));
    EXPECT_EQ(memo.Text(), "\x80\x96\xE9\x99?");
}

}  // namespace
}  // namespace tolvek
