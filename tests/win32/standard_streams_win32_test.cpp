#include "platform/win32/standard_streams_win32.h"

#include <gtest/gtest.h>

#include <string>

#include "app/application.h"
#include "platform/win32/unique_handle_win32.h"

namespace tolvek {
namespace {

// An anonymous pipe: what the stream writes comes out of the read end.
struct Pipe {
    Pipe() {
        HANDLE read = nullptr;
        HANDLE write = nullptr;
        EXPECT_TRUE(::CreatePipe(&read, &write, nullptr, 0));
        readEnd = UniqueHandle(read);
        writeEnd = UniqueHandle(write);
    }
    std::string available() const {
        DWORD queued = 0;
        ::PeekNamedPipe(readEnd.get(), nullptr, 0, nullptr, &queued, nullptr);
        std::string bytes(queued, '\0');
        DWORD got = 0;
        if (queued > 0) {
            ::ReadFile(readEnd.get(), bytes.data(), queued, &got, nullptr);
        }
        bytes.resize(got);
        return bytes;
    }
    UniqueHandle readEnd;
    UniqueHandle writeEnd;
};

TEST(HandleStream, WritesItsBytesUnchangedOnEveryFlush) {
    Pipe pipe;
    HandleStream stream(pipe.writeEnd.get());
    stream << "Tolvek1s: \xE9\r\n" << 42;
    EXPECT_EQ(pipe.available(), "");
    stream << std::endl;
    EXPECT_EQ(pipe.available(), "Tolvek1s: \xE9\r\n42\n");
    EXPECT_TRUE(stream.good());
}

// A program started without a console or redirection has no standard error: the text is
// dropped and the stream stays usable.
TEST(HandleStream, DropsSilentlyWhereTheHandleLeadsNowhere) {
    Pipe gone;
    const HANDLE closedWriteEnd = gone.writeEnd.get();
    gone.readEnd.reset();  // a pipe whose reader has gone: every write fails
    const struct {
        const char* name;
        HANDLE handle;
    } cases[] = {
        {"Null", nullptr},
        {"Invalid", INVALID_HANDLE_VALUE},
        {"ReaderGone", closedWriteEnd},
    };
    for (const auto& c : cases) {
        HandleStream stream(c.handle);
        stream << std::string(100000, 'x') << std::endl;
        stream << "again" << std::endl;
        EXPECT_TRUE(stream.good()) << c.name;
    }
    EXPECT_FALSE(leadsSomewhere(nullptr));
    EXPECT_FALSE(leadsSomewhere(INVALID_HANDLE_VALUE));
}

// A box whose tick fails again while it waits, as a tick nested in a box does: the failure
// of the same cause goes to the overflow stream instead of a second box, here one that leads
// nowhere.
class NestingBoxes : public BoxPresenter {
  public:
    void showErrorBox(const std::string& text) override {
        ++shown;
        application->showException(text);
    }
    void showMessageDialog(const std::string&) override {}
    void closeAllBoxes() override {}
    TApplication* application = nullptr;
    int shown = 0;
};

TEST(HandleStream, OverflowWithoutStandardErrorIsDropped) {
    for (const HANDLE handle : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE}) {
        NestingBoxes boxes;
        HandleStream overflow(handle);
        TApplication application(boxes, overflow);
        boxes.application = &application;
        application.showException("Unable to open com port (Error: 2)");
        EXPECT_EQ(boxes.shown, 1);
        EXPECT_EQ(application.openBoxes(), 0);
        EXPECT_TRUE(overflow.good());
    }
    Pipe pipe;
    NestingBoxes boxes;
    HandleStream overflow(pipe.writeEnd.get());
    TApplication application(boxes, overflow);
    boxes.application = &application;
    application.showException("Unable to open com port (Error: 2)");
    EXPECT_EQ(pipe.available(), "Tolvek1s: Unable to open com port (Error: 2)\n");
}

}  // namespace
}  // namespace tolvek
