/*
 * Lets the user edit the settings of a SettingsSession: the constructor fills the controls from
 * one copy of the session's current choice, and choiceFromControls() turns them back into bytes
 * for a port test or a save. The session answers a test, a request or a save with a text; an empty
 * one means no objection, and any other goes to the status line. While the dialog is open and the
 * port is shared, the session also feeds received bytes to the sample pane. That callback points
 * into the dialog, so it is withdrawn on closing and on destruction, and the session must outlive
 * the dialog.
 */
#include "ui/qt/settings_dialog.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLayout>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <initializer_list>
#include <iterator>

#include "app/settings_dialog_texts.h"
#include "ui/qt/shown_text.h"

namespace tolvek {
namespace {

namespace texts = settings_dialog;

constexpr int kSampleLinesKept = 200;
constexpr int kSampleLinesShown = 6;
constexpr int kFieldCharacters = 24;           // the publishing fields' width
// The dash lies outside Latin-1, so this text is decoded with fromUtf8, unlike the other fixed
// texts here.
constexpr char kPortSeparator[] = " \u2014 ";  // between a port's device and its description

QString qtText(std::string_view latin1) {
    return QString::fromLatin1(latin1.data(), static_cast<qsizetype>(latin1.size()));
}

// A label's text as a field's name: "Change &log file:" -> "Change log file".
QString fieldName(const char* label) {
    QString name = QString::fromLatin1(label).remove(QLatin1Char('&'));
    if (name.endsWith(QLatin1Char(':'))) {
        name.chop(1);
    }
    return name;
}

// The first character of `text` the code page lacks (a surrogate pair whole), or "".
QString firstCharacterWithoutByte(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A '?' from windows1252Byte() stands for "no byte", so a '?' that was really typed has to
        // be let through first.
        if (text[i] != QLatin1Char('?') && windows1252Byte(text[i].unicode()) == '?') {
            const bool pair = text[i].isHighSurrogate() && i + 1 < text.size();
            return text.mid(i, pair ? 2 : 1);
        }
    }
    return {};
}

template <std::size_t n>
void addChoices(QComboBox& box, const std::array<std::string_view, n>& choices) {
    for (const std::string_view choice : choices) {
        box.addItem(qtText(choice));
    }
}

// Selects `value` in a list of fixed choices: the same text, else the first choice with the
// same initial letter ignoring case ("n" for "None"), else `value` added as a choice of its
// own, so that opening and saving never changes it unseen.
void selectChoice(QComboBox& box, const QString& value) {
    // Gives -1 when no choice has exactly this text, which is what lets the loop below look for a
    // matching initial.
    int index = box.findText(value, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    for (int i = 0; index < 0 && !value.isEmpty() && i < box.count(); ++i) {
        if (box.itemText(i).front().toCaseFolded() == value.front().toCaseFolded()) {
            index = i;
        }
    }
    if (index < 0 && !value.isEmpty()) {
        box.addItem(value);
        index = box.count() - 1;
    }
    // An empty value skips both steps above and arrives as -1, so the first choice is selected.
    box.setCurrentIndex(std::max(index, 0));
}

QLabel* buddyLabel(const char* text, QWidget& buddy) {
    auto* label = new QLabel(QString::fromLatin1(text));
    // With a buddy set, the letter after '&' in the label's text becomes a shortcut that moves the
    // focus to that control.
    label->setBuddy(&buddy);
    return label;
}

// A button that Enter does not press: Enter is OK's wherever the focus is.
QPushButton* sideButton(const char* text) {
    auto* button = new QPushButton(QString::fromLatin1(text));
    // Push buttons in a dialog are auto-default, so without this the one holding the focus would
    // take Enter from OK.
    button->setAutoDefault(false);
    return button;
}

// An editable list whose typed text stays as typed: no completion, nothing added.
QComboBox* editableBox() {
    auto* box = new QComboBox;
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setCompleter(nullptr);
    return box;
}

// Of `candidates`, the one `box` lays out first.
QWidget* firstButton(const QDialogButtonBox& box, std::initializer_list<QWidget*> candidates) {
    // The button box orders its buttons by the desktop's convention, so either OK or Cancel may
    // come first. Stretches in the layout have a null widget, which matches no candidate.
    for (int i = 0; i < box.layout()->count(); ++i) {
        QWidget* const laidOut = box.layout()->itemAt(i)->widget();
        if (std::find(candidates.begin(), candidates.end(), laidOut) != candidates.end()) {
            return laidOut;
        }
    }
    return *candidates.begin();
}

}  // namespace

// Keeps a reference to the session, which the destructor may still call. The ports are not listed
// here but when the dialog is first shown.
SettingsDialog::SettingsDialog(SettingsSession& session, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      session_(session) {
    setWindowTitle(QString::fromLatin1(texts::kTitle));
    const SettingsChoice current = session_.current();

    auto* layout = new QVBoxLayout(this);
    QString notes = shownText(session_.notes());
    // Done before the test for emptiness, so notes made of nothing but carriage returns add no
    // label.
    notes.remove(QLatin1Char('\r'));
    if (!notes.isEmpty()) {
        auto* notesLabel = new QLabel(notes);
        notesLabel->setTextFormat(Qt::PlainText);
        notesLabel->setWordWrap(true);
        layout->addWidget(notesLabel);
    }
    auto* groups = new QHBoxLayout;
    groups->addWidget(makePortGroup(current));
    groups->addWidget(makePublishGroup(current));
    layout->addLayout(groups);

    status_ = new QLabel;
    // The status line can quote typed characters and session texts, so a '<' in them must not be
    // read as markup.
    status_->setTextFormat(Qt::PlainText);
    status_->setWordWrap(true);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(status_);

    layout->addWidget(makeSampleGroup());

    auto* buttons = new QDialogButtonBox;
    QPushButton* ok =
        buttons->addButton(QString::fromLatin1(texts::kOk), QDialogButtonBox::AcceptRole);
    QPushButton* cancel =
        buttons->addButton(QString::fromLatin1(texts::kCancel), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    // OK leads to save(), not straight to accept(), so the dialog stays open when a value is
    // refused.
    connect(buttons, &QDialogButtonBox::accepted, this, &SettingsDialog::save);
    connect(buttons, &QDialogButtonBox::rejected, this, &SettingsDialog::reject);
    layout->addWidget(buttons);

    // Tab follows the fields as they read: the port's group, the publishing group, the
    // sample pane, then the buttons in the order the box lays them out and chains them.
    const std::array<QWidget*, 17> order = {port_,
                                            refresh_,
                                            rate_,
                                            parity_,
                                            dataBits_,
                                            stopBits_,
                                            testPort_,
                                            profile_,
                                            live_,
                                            stableOnly_,
                                            dashAfter_,
                                            log_,
                                            serve_,
                                            allowOrigin_,
                                            sample_,
                                            sendRequest_,
                                            firstButton(*buttons, {ok, cancel})};
    // Links neighbours in pairs, port_ to refresh_, then refresh_ to rate_ and so on, stopping
    // when the last widget has no successor. Qt links only widgets of the same window, so this has
    // to follow the adding of all groups and buttons to the layout.
    for (auto it = order.begin(); std::next(it) != order.end(); ++it) {
        setTabOrder(*it, *std::next(it));
    }
    port_->setFocus();
}

SettingsDialog::~SettingsDialog() {
    // Covers a dialog destroyed without passing through done(); otherwise the session would keep a
    // callback into a dead object.
    stopWatching();
}

QWidget* SettingsDialog::makePortGroup(const SettingsChoice& current) {
    auto* group = new QGroupBox(QString::fromLatin1(texts::kPortGroup));
    auto* form = new QFormLayout(group);

    port_ = editableBox();
    // The box is sized for 20 characters rather than for its longest entry, so a long port
    // description does not widen the dialog. refreshPorts() widens the drop-down list separately.
    port_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    port_->setMinimumContentsLength(20);
    port_->setEditText(shownText(current.device));
    connect(port_, &QComboBox::currentIndexChanged, this, &SettingsDialog::choosePort);
    refresh_ = sideButton(texts::kRefresh);
    connect(refresh_, &QPushButton::clicked, this, &SettingsDialog::refreshPorts);
    auto* portRow = new QHBoxLayout;
    portRow->addWidget(port_, 1);
    portRow->addWidget(refresh_);
    form->addRow(buddyLabel(texts::kPort, *port_), portRow);

    rate_ = editableBox();
    addChoices(*rate_, texts::kCommonRates);
    // Adding the first rate to the empty box selects it and puts it in the edit line, so the
    // current rate has to be written after the choices.
    rate_->setEditText(shownText(current.rate));
    form->addRow(buddyLabel(texts::kRate, *rate_), rate_);

    parity_ = new QComboBox;
    addChoices(*parity_, texts::kParities);
    selectChoice(*parity_, shownText(current.parity));
    form->addRow(buddyLabel(texts::kParity, *parity_), parity_);

    dataBits_ = new QComboBox;
    addChoices(*dataBits_, texts::kDataBitsChoices);
    selectChoice(*dataBits_, shownText(current.dataBits));
    form->addRow(buddyLabel(texts::kDataBits, *dataBits_), dataBits_);

    stopBits_ = new QComboBox;
    addChoices(*stopBits_, texts::kStopBitsChoices);
    selectChoice(*stopBits_, shownText(current.stopBits));
    form->addRow(buddyLabel(texts::kStopBits, *stopBits_), stopBits_);

    testPort_ = sideButton(texts::kTryPort);
    connect(testPort_, &QPushButton::clicked, this, &SettingsDialog::testPort);
    // The empty label keeps the button in the column of the fields.
    form->addRow(QString(), testPort_);

    profile_ = new QComboBox;
    fillProfiles(current.profile);
    form->addRow(buddyLabel(texts::kProfile, *profile_), profile_);
    return group;
}

QWidget* SettingsDialog::makePublishGroup(const SettingsChoice& current) {
    auto* group = new QGroupBox(QString::fromLatin1(texts::kPublishGroup));
    auto* form = new QFormLayout(group);

    live_ = new QCheckBox(QString::fromLatin1(texts::kLive));
    live_->setChecked(current.live);
    form->addRow(live_);
    stableOnly_ = new QCheckBox(QString::fromLatin1(texts::kStableOnly));
    stableOnly_->setChecked(current.stableOnly);
    form->addRow(stableOnly_);

    // Adds a labelled line to the form, which takes ownership of it, and returns it for the member
    // to keep. The minimum width follows the font: at an average of 7 pixels a character it is 7 *
    // 24 = 168 pixels.
    const auto addField = [form](const char* label, const std::string& value) {
        auto* field = new QLineEdit(shownText(value));
        field->setMinimumWidth(field->fontMetrics().averageCharWidth() * kFieldCharacters);
        form->addRow(buddyLabel(label, *field), field);
        return field;
    };
    dashAfter_ = addField(texts::kDashAfter, current.dashAfter);
    log_ = addField(texts::kLog, current.log);
    serve_ = addField(texts::kServe, current.serve);
    allowOrigin_ = addField(texts::kAllowOrigin, current.allowOrigin);
    return group;
}

QWidget* SettingsDialog::makeSampleGroup() {
    auto* group = new QGroupBox(QString::fromLatin1(texts::kSampleGroup));
    auto* layout = new QVBoxLayout(group);

    sample_ = new QPlainTextEdit;
    sample_->setReadOnly(true);
    sample_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Without this, Tab would stay in the pane and break the tab chain the constructor sets up.
    sample_->setTabChangesFocus(true);
    sample_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    sample_->setMaximumBlockCount(kSampleLinesKept);  // drops the oldest lines
    const QFontMetrics metrics(sample_->font());
    // Room for the shown lines plus frame and document margin above and below: with a line spacing
    // of 16, a frame of 1 and a margin of 4 this is 16 * 6 + 2 * (1 + 4) = 106 pixels.
    sample_->setFixedHeight(metrics.lineSpacing() * kSampleLinesShown +
                            2 * (sample_->frameWidth() + sample_->document()->documentMargin()));
    layout->addWidget(sample_);

    sendRequest_ = sideButton(texts::kSendRequest);
    connect(sendRequest_, &QPushButton::clicked, this, &SettingsDialog::sendRequest);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(sendRequest_);
    layout->addLayout(row);

    const bool shares = session_.sharesPort();
    // A request needs both a shared port and a session that offers one. The state is set once here
    // and does not follow later changes in the controls.
    sendRequest_->setEnabled(shares && session_.offersRequest());
    if (shares) {
        sample_->setLineWrapMode(QPlainTextEdit::NoWrap);
    } else {
        // Without a shared port showEvent() registers no callback, so this explanation stays in
        // the pane, wrapped to its width.
        sample_->setPlainText(QString::fromLatin1(texts::kNotSharedSample));
    }
    return group;
}

// The default frames first, standing for profile "" whether or not the session lists them.
void SettingsDialog::fillProfiles(const std::string& current) {
    std::vector<std::string> names = session_.profiles();
    if (!names.empty() && (names.front().empty() || names.front() == texts::kDefaultProfile)) {
        names.erase(names.begin());
    }
    profile_->addItem(QString::fromLatin1(texts::kDefaultProfile));
    // profileNames_ runs parallel to the entries of profile_: entry i shows a text, and
    // profileNames_[i] is the value saved for it. Both must grow together. With the session
    // listing "" and "A" and a current "B", the leading "" is dropped above and the names become
    // "", "A", "B", with index 2 selected.
    profileNames_ = {""};
    for (const std::string& name : names) {
        profile_->addItem(shownText(name));
        profileNames_.push_back(name);
    }
    auto found = std::find(profileNames_.begin(), profileNames_.end(), current);
    if (found == profileNames_.end()) {  // kept as it is, for save() to judge
        profile_->addItem(shownText(current));
        profileNames_.push_back(current);
        found = std::prev(profileNames_.end());
    }
    profile_->setCurrentIndex(static_cast<int>(found - profileNames_.begin()));
}

void SettingsDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) {  // shown again after being minimised
        return;
    }
    refreshPorts();
    // The flag keeps a second showing of the same dialog from registering the callback again.
    if (session_.sharesPort() && !watching_) {
        watching_ = true;
        // The callback writes to a widget, so the session has to call it on the GUI thread.
        session_.watchBytes([this](std::string_view bytes) { showSample(bytes); });
    }
}

void SettingsDialog::done(int result) {
    // QDialog's accept() and reject() both end in done(), so saving and cancelling alike stop the
    // samples here, before the dialog is hidden.
    stopWatching();
    QDialog::done(result);
}

void SettingsDialog::reject() {
    // Cancel, Escape and the window's close button all arrive here, as does the window layer when
    // it finds the dialog still visible after its loop, so the session hears of each of them.
    session_.cancel();
    QDialog::reject();
}

void SettingsDialog::stopWatching() {
    if (watching_) {
        // Closing and destruction both come here; clearing the flag makes the second call do
        // nothing. The empty function takes the place of the callback.
        watching_ = false;
        session_.watchBytes({});
    }
}

// Lists the system's ports anew, keeping the text typed or chosen.
void SettingsDialog::refreshPorts() {
    const QString typed = port_->currentText();
    // Clearing and refilling change the current index, and choosePort() would answer by
    // overwriting the edit line, so the box's signals are held until the function returns.
    const QSignalBlocker quiet(port_);
    port_->clear();
    for (const SystemPort& port : session_.systemPorts()) {
        const QString device = shownText(port.device);
        const QString shown =
            port.description.empty()
                ? device
                : device + QString::fromUtf8(kPortSeparator) + shownText(port.description);
        port_->addItem(shown, device);
    }
    // Makes the drop-down list wide enough for its longest entry, since the box itself keeps its
    // narrow width.
    port_->view()->setMinimumWidth(port_->view()->sizeHintForColumn(0));
    // Looks the typed text up among the devices, not the shown texts; an unlisted one gives -1 and
    // no selection.
    port_->setCurrentIndex(port_->findData(typed));
    // Has to come last: selecting an entry writes its whole shown text, device and description,
    // into the edit line, and this puts the bare device back.
    port_->setEditText(typed);
}

// A listed port chosen: its device alone is the port's text.
void SettingsDialog::choosePort(int index) {
    // The index is -1 when nothing is selected, and the typed text then stays.
    if (index >= 0) {
        port_->setEditText(port_->itemData(index).toString());
    }
}

void SettingsDialog::testPort() {
    // Without a choice there is nothing to add, as choiceFromControls() has already put the reason
    // in the status line.
    if (const std::optional<SettingsChoice> choice = choiceFromControls()) {
        const std::string answer = session_.tryPort(*choice);
        // An empty answer is a success and gets a text of its own, so that the user sees the test
        // has run.
        showStatus(answer.empty() ? std::string(texts::kPortTookSettings) : answer);
    }
}

void SettingsDialog::sendRequest() {
    const std::string answer = session_.sendRequest();
    // An empty answer leaves the status line as it was; unlike a port test, no success is
    // announced.
    if (!answer.empty()) {
        showStatus(answer);
    }
}

void SettingsDialog::save() {
    if (const std::optional<SettingsChoice> choice = choiceFromControls()) {
        const std::string answer = session_.save(*choice);
        if (answer.empty()) {
            // Closes the dialog as accepted, which runSettingsDialog() reports as true.
            accept();
        } else {
            showStatus(answer);
        }
    }
}

void SettingsDialog::showSample(std::string_view bytes) {
    // Each delivery of bytes becomes an entry of its own, however the scale's output was split.
    sample_->appendPlainText(shownText(texts::sampleLine(bytes)));
}

void SettingsDialog::showStatus(const std::string& message) {
    status_->setText(shownText(message));
}

// The controls' values as bytes; nothing, with the reason in the status line and the focus
// on the field, when a typed character has no byte.
std::optional<SettingsChoice> SettingsDialog::choiceFromControls() {
    SettingsChoice choice;
    // Ties each text to its label, its control and its place in `choice`. The pointers lead into
    // the local `choice`, so the table must not outlive this call.
    const struct {
        QString text;
        const char* label;
        QWidget* field;
        std::string* bytes;
    } typed[] = {
        {port_->currentText(), texts::kPort, port_, &choice.device},
        {rate_->currentText(), texts::kRate, rate_, &choice.rate},
        {parity_->currentText(), texts::kParity, parity_, &choice.parity},
        {dataBits_->currentText(), texts::kDataBits, dataBits_, &choice.dataBits},
        {stopBits_->currentText(), texts::kStopBits, stopBits_, &choice.stopBits},
        {dashAfter_->text(), texts::kDashAfter, dashAfter_, &choice.dashAfter},
        {log_->text(), texts::kLog, log_, &choice.log},
        {serve_->text(), texts::kServe, serve_, &choice.serve},
        {allowOrigin_->text(), texts::kAllowOrigin, allowOrigin_, &choice.allowOrigin},
    };
    for (const auto& field : typed) {
        const QString lacking = firstCharacterWithoutByte(field.text);
        if (!lacking.isEmpty()) {
            status_->setText(QStringLiteral("%1: \"%2\" is not a character the settings can "
                                            "hold (they are Windows-1252 text).")
                                 .arg(fieldName(field.label), lacking));
            field.field->setFocus(Qt::OtherFocusReason);
            return std::nullopt;
        }
        *field.bytes = bytesOf(field.text);
    }
    // Taken by position, not from the shown text, so the first entry gives "" rather than its
    // label. fillProfiles() leaves an entry selected; an index of -1 would make at() throw.
    choice.profile = profileNames_.at(static_cast<std::size_t>(profile_->currentIndex()));
    choice.live = live_->isChecked();
    choice.stableOnly = stableOnly_->isChecked();
    return choice;
}

}  // namespace tolvek
