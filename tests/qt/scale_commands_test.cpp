// The main window's menus on Qt's offscreen platform, "Settings..." and the scale commands:
// the window made by the Qt window layer, shown and active with the memo focused, its scale
// command and settings requests recorded.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QStringList>
#include <QTest>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/application.h"
#include "support/qt_app.h"
#include "support/wait_until.h"
#include "ui/qt/main_window.h"
#include "ui/qt/qt_window_layer.h"

namespace tolvek {

// Failures name the command.
static void PrintTo(ScaleCommand command, std::ostream* out) {
    *out << scaleCommandName(command);
}

namespace {

const QString kTareEntry = QStringLiteral("Tare\tCtrl+T");
const QString kZeroEntry = QStringLiteral("Zero\tCtrl+0");
const QString kSettingsEntry = QStringLiteral("&Settings...\tCtrl+S");

QStringList textsOf(const QList<QAction*>& actions) {
    QStringList texts;
    for (const QAction* action : actions) {
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return texts;
}

QStringList textsOf(const std::vector<QAction*>& actions) {
    return textsOf(QList<QAction*>(actions.begin(), actions.end()));
}

// The popup menu open now, or null after a deadline.
QMenu* openPopup() {
    QMenu* menu = nullptr;
    test::waitUntil([&menu] {
        QApplication::processEvents();
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu != nullptr;
    });
    return menu;
}

void closePopups() {
    while (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        QApplication::processEvents();
    }
}

class ScaleCommandWindowTest : public ::testing::Test {
  protected:
    ScaleCommandWindowTest() {
        window_ = layer.makeWindow(application,
                                   WindowRequests{{},
                                                  {},
                                                  [this](ScaleCommand c) { chosen.push_back(c); },
                                                  [this] { ++settingsAsked; }});
    }
    ~ScaleCommandWindowTest() override { closePopups(); }

    MainWindow& window() { return static_cast<MainWindow&>(*window_); }

    // Shown, active, the memo focused: as the user finds it.
    void showActive() {
        window().showAtStart(ShowMode::Normal);
        window().activateWindow();
        QApplication::setActiveWindow(&window());
        window().memo().setFocus();
        ASSERT_TRUE(test::waitUntil([this] {
            QApplication::processEvents();
            return window().isActiveWindow() && window().memo().hasFocus();
        }));
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QTest::keyClick(window().windowHandle(), key, modifiers);
        QApplication::processEvents();
    }
    void rightClick(QWidget& widget, const QPoint& at) {
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, widget.mapToGlobal(at));
        QApplication::sendEvent(&widget, &click);
    }
    // Where the label, the memo and the window stand.
    std::vector<QRect> places() {
        return {window().frameGeometry(), window().geometry(), window().label().geometry(),
                window().memo().geometry()};
    }

    QApplication& qt = test::qtApplication();
    QtWindowLayer layer;
    std::ostringstream overflow;
    TApplication application{layer.boxes(), overflow};
    std::unique_ptr<ProgramWindow> window_;
    std::vector<ScaleCommand> chosen;
    int settingsAsked = 0;
};

// Each offered command is an action of the window; its key, pressed with the memo focused,
// requests it once and leaves the memo's text alone. A key not offered requests nothing.
TEST_F(ScaleCommandWindowTest, OfferedKeysRequestTheirCommandWithTheMemoFocused) {
    const struct {
        const char* name;
        bool tare;
        bool zero;
        QStringList entries;
    } rows[] = {
        {"Both", true, true, {kTareEntry, kZeroEntry}},
        {"TareOnly", true, false, {kTareEntry}},
        {"ZeroOnly", false, true, {kZeroEntry}},
    };
    showActive();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        window().offerScaleCommands(row.tare, row.zero);
        EXPECT_EQ(textsOf(window().scaleCommandActions()), row.entries);
        EXPECT_EQ(textsOf(window().actions()), row.entries);
        window().showMemoText("Memo1");

        chosen.clear();
        press(Qt::Key_T, Qt::ControlModifier);
        EXPECT_EQ(chosen, row.tare ? std::vector{ScaleCommand::Tare} : std::vector<ScaleCommand>{});
        chosen.clear();
        press(Qt::Key_0, Qt::ControlModifier);
        EXPECT_EQ(chosen, row.zero ? std::vector{ScaleCommand::Zero} : std::vector<ScaleCommand>{});
        EXPECT_EQ(window().memo().toPlainText(), "Memo1");
        EXPECT_TRUE(window().memo().hasFocus());
    }
}

// A right-click on the label or the window offers the commands above "Settings..."; one on
// the memo, and Shift+F10 there, its edit menu with those on top. Choosing an entry requests
// it once.
TEST_F(ScaleCommandWindowTest, ContextMenusOfferTheCommands) {
    showActive();
    window().offerScaleCommands(false, true);

    for (QWidget* clicked :
         {static_cast<QWidget*>(&window().label()), static_cast<QWidget*>(&window())}) {
        rightClick(*clicked, QPoint(2, 2));
        QMenu* const menu = openPopup();
        ASSERT_NE(menu, nullptr) << clicked->metaObject()->className();
        EXPECT_EQ(textsOf(menu->actions()), (QStringList{kZeroEntry, "-", kSettingsEntry}));
        closePopups();
    }

    window().offerScaleCommands(true, true);
    QMenu* const standard = window().memo().createStandardContextMenu();
    const QStringList editEntries = textsOf(standard->actions());
    delete standard;
    ASSERT_FALSE(editEntries.isEmpty());
    const QStringList memoEntries =
        QStringList{kTareEntry, kZeroEntry, "-", kSettingsEntry, "-"} + editEntries;

    rightClick(*window().memo().viewport(), QPoint(5, 5));
    QMenu* menu = openPopup();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(textsOf(menu->actions()), memoEntries);
    chosen.clear();
    menu->actions().at(0)->trigger();
    EXPECT_EQ(chosen, std::vector{ScaleCommand::Tare});
    closePopups();

    press(Qt::Key_F10, Qt::ShiftModifier);
    menu = openPopup();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(textsOf(menu->actions()), memoEntries);
    chosen.clear();
    menu->actions().at(1)->trigger();
    EXPECT_EQ(chosen, std::vector{ScaleCommand::Zero});
}

// Without an offer (or offering neither) the window has no such actions or keys, and its
// menus offer "Settings..." alone.
TEST_F(ScaleCommandWindowTest, NothingOfferedLeavesTheWindowAsItWas) {
    showActive();
    const Qt::ContextMenuPolicy memoPolicy = window().memo().contextMenuPolicy();
    for (const char* name : {"NeverOffered", "OfferedNeither"}) {
        SCOPED_TRACE(name);
        if (std::string(name) == "OfferedNeither") {
            window().offerScaleCommands(true, true);
            window().offerScaleCommands(false, false);
        }
        EXPECT_TRUE(window().actions().isEmpty());
        EXPECT_TRUE(window().scaleCommandActions().empty());
        EXPECT_EQ(window().memo().contextMenuPolicy(), memoPolicy);

        press(Qt::Key_T, Qt::ControlModifier);
        press(Qt::Key_0, Qt::ControlModifier);
        EXPECT_TRUE(chosen.empty());

        rightClick(window().label(), QPoint(2, 2));
        QMenu* const menu = openPopup();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(textsOf(menu->actions()), QStringList{kSettingsEntry});
        closePopups();

        QMenu* const standard = window().memo().createStandardContextMenu();
        const QStringList memoEntries =
            QStringList{kSettingsEntry, "-"} + textsOf(standard->actions());
        delete standard;
        press(Qt::Key_F10, Qt::ShiftModifier);
        QMenu* const memoMenu = openPopup();
        ASSERT_NE(memoMenu, nullptr);
        EXPECT_EQ(textsOf(memoMenu->actions()), memoEntries);
        closePopups();
    }
}

// Offering the commands and opening their menus moves and resizes nothing.
TEST_F(ScaleCommandWindowTest, OfferingChangesNeitherSizeNorPlaces) {
    showActive();
    const std::vector<QRect> before = places();
    EXPECT_EQ(before[0], QRect(301, 171, 327, 126));

    window().offerScaleCommands(true, true);
    rightClick(window().label(), QPoint(2, 2));
    ASSERT_NE(openPopup(), nullptr);
    closePopups();
    QApplication::processEvents();

    EXPECT_EQ(places(), before);
    QList<QWidget*> components;
    for (QWidget* child : window().findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isVisible() && !child->isWindow()) {
            components << child;
        }
    }
    EXPECT_EQ(components, (QList<QWidget*>{&window().label(), &window().memo()}));
}

// "Settings..." is always offered: Ctrl+S with the memo focused and the window's menu each
// request it once, once control is back in the event loop; neither moves or resizes anything.
TEST_F(ScaleCommandWindowTest, SettingsIsAlwaysOffered) {
    showActive();
    const std::vector<QRect> before = places();

    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(test::waitUntil([this] {
        QApplication::processEvents();
        return settingsAsked == 1;
    }));
    EXPECT_TRUE(window().memo().toPlainText().isEmpty());

    rightClick(window(), QPoint(2, 2));
    QMenu* const menu = openPopup();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(textsOf(menu->actions()), QStringList{kSettingsEntry});
    menu->actions().at(0)->trigger();
    EXPECT_TRUE(test::waitUntil([this] {
        QApplication::processEvents();
        return settingsAsked == 2;
    }));
    closePopups();
    EXPECT_EQ(places(), before);
}

// A window whose program takes no settings request ignores Ctrl+S.
TEST_F(ScaleCommandWindowTest, SettingsWithoutARequestDoesNothing) {
    window_ = layer.makeWindow(application, WindowRequests{});
    showActive();
    press(Qt::Key_S, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(settingsAsked, 0);
}

}  // namespace
}  // namespace tolvek
