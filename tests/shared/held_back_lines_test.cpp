// A failure raised by a real failing call of the OS layer reaches standard error with the name
// of that call once its box is held back; the box shows the text alone.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/application.h"
#include "app/timer.h"
#include "platform/serial_backend.h"
#include "platform/text_files.h"
#include "scale/com_port.h"
#include "shared/os_layer.h"
#include "support/temp_dir.h"

namespace tolvek {
namespace {

// Boxes that run the failing tick once more while the first one is open, as ticks do inside a
// box: that second failure of the same cause is held back.
class RepeatingPresenter : public BoxPresenter {
  public:
    std::function<void()> whileOpen;
    std::vector<std::string> shown;

    void showErrorBox(const std::string& text) override {
        shown.push_back(text);
        if (shown.size() == 1 && whileOpen) {
            whileOpen();
        }
    }
    void showMessageDialog(const std::string& text) override { shown.push_back(text); }
    void closeAllBoxes() override {}
};

TEST(HeldBackLines, NameTheFailedCallOfTheOsLayer) {
    const test::OsLayer& os = test::osLayer();
    test::TempDir dir;
    std::filesystem::create_directory(dir.file("folder"));
    const std::unique_ptr<SerialBackend> backend =
        createSerialBackend({{"COM1", os.absentDevice(dir)}});
    TComPort port(*backend);
    port.setPort("COM1");
    const struct {
        const char* what;
        std::function<void()> fail;
        const char* call;
    } cases[] = {
        {"absent port device", [&] { port.Open(); }, os.openCall},
        {"folder read as the configuration file",
         [&] { readFileInBlocks(dir.file("folder"), [](std::string_view) { return true; }); },
         os.folderReadRefusedBy},
        {"folder replaced as the weight file",
         [&] { replaceFileContent(dir.file("folder"), "001250"); }, os.folderReplaceRefusedBy},
    };
    for (const auto& c : cases) {
        RepeatingPresenter boxes;
        std::ostringstream overflow;
        TApplication application(boxes, overflow);
        TTimer timer;
        timer.setOnTimer(c.fail);
        boxes.whileOpen = [&] { application.dispatchTick(timer); };
        application.dispatchTick(timer);
        ASSERT_EQ(boxes.shown.size(), 1u) << c.what;
        const std::string& box = boxes.shown.front();
        EXPECT_EQ(box.find('['), std::string::npos) << c.what << ": " << box;
        EXPECT_EQ(overflow.str(), "Tolvek1s: " + box + " [" + c.call + "]\n") << c.what;
    }
}

}  // namespace
}  // namespace tolvek
