#pragma once
// Drives the settings dialog as a user does: keys to the focused widget, the dialog run by the
// Qt window layer as the program runs it, steps played inside its loop once it is shown.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <functional>

#include "ui/qt/qt_window_layer.h"
#include "ui/qt/settings_dialog.h"

namespace tolvek::test {

inline SettingsDialog* openDialog() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<SettingsDialog*>(window); dialog && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

// Keys go where the user's keys go: to the focused widget.
inline void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    QApplication::processEvents();
}

inline void type(const QString& text) {
    for (const QChar character : text) {
        QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown,
                            QString(character), Qt::NoModifier);
    }
    QApplication::processEvents();
}

inline QAbstractButton* buttonNamed(const QWidget& dialog, const char* text) {
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        if (button->text() == QLatin1String(text)) {
            return button;
        }
    }
    return nullptr;
}

// What the focused field shows: a line edit's or an editable list's text.
inline QString focusedText() {
    QWidget* focused = QApplication::focusWidget();
    if (auto* box = qobject_cast<QComboBox*>(focused)) {
        return box->currentText();
    }
    if (auto* line = qobject_cast<QLineEdit*>(focused)) {
        return line->text();
    }
    return {};
}

// Runs the dialog over `session` through `layer`, playing `steps` inside its loop once it is
// shown and active; a dialog still open after a deadline fails the test and is cancelled.
// Whether it was accepted.
inline bool runDialog(QtWindowLayer& layer, SettingsSession& session,
                      const std::function<void(SettingsDialog&)>& steps) {
    bool played = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        SettingsDialog* const dialog = openDialog();
        if (!played && dialog != nullptr && dialog->isActiveWindow()) {
            played = true;
            steps(*dialog);
        }
    });
    poll.start(5);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [] {
        if (SettingsDialog* const dialog = openDialog()) {
            ADD_FAILURE() << "the dialog was still open";
            dialog->reject();
        }
    });
    deadline.start(20000);
    const bool accepted = layer.runSettingsDialog(session);
    EXPECT_TRUE(played) << "the dialog closed before it was shown";
    return accepted;
}

}  // namespace tolvek::test
