/*
 * Shows a SettingsForm as a modal dialog and keeps the two in step. Each control starts from the
 * form's values, and each click or move goes straight back into them, so the form in memory is the
 * single state that OK saves and the other ways out drop. Key events take a second path: the
 * preview installed at the end of Build hands them to KeyEvent, which tracks the held keys and
 * lets the form bind them to a row once a capture has begun. The order in Build matters, as
 * pictures must be loaded before the controls that use them and controls must exist before they
 * are lit or watched.
 */
#include "launcher/forms/settings_window.h"

#include "launcher/key_input.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QSlider>
#include <QTableWidget>

namespace launcher_forms {

namespace {

// The window's size in the units that Px turns into pixels. Most child positions below are plain
// pixels instead, so changing these two does not move or scale the controls.
constexpr int kWidth = 9600;
constexpr int kHeight = 7200;

// The caption lines, hints and values of the eight switches, in the form's order.
struct SwitchSpec {
    // The first two strings become Qt object names, not visible text. captionLine picks the text
    // from the caption lines, hint is an index into the form's hints, and value says which setting
    // the switch edits.
    const char* picture;
    const char* caption;
    int captionLine;
    int hint;
    int launcher::Settings::*value;
};
// A row's position is also the switch's index in switches_ and its place on the window, so
// reordering rows moves switches and changes what Switch(i) returns.
constexpr SwitchSpec kSwitchSpecs[SettingsWindow::kSwitches] = {
    {"cbLight", "lLight", 19, 7, &launcher::Settings::lightMap},
    {"cbTextures", "lTextures", 20, 8, &launcher::Settings::detailTextures},
    {"cbBit32", "lBit32", 21, 11, &launcher::Settings::textures32},
    {"cbModelShadow", "lModelShadow", 22, 9, &launcher::Settings::modelShadow},
    {"cbDepth", "lDepth", 23, 10, &launcher::Settings::depth32},
    {"cbMusic", "lMusic", 25, 12, &launcher::Settings::music},
    {"cbInvMouse", "lInvMouse", 34, 14, &launcher::Settings::invertMouse},
    {"cbGSheet", "lGSheet", 35, 15, &launcher::Settings::graphicSheet},
};

// The position in this list is the stored value: resolution 2 means "1280 x 1024". A new entry in
// the middle would change the meaning of profiles already saved.
constexpr const char* kResolutions[] = {"800 x 600", "1024 x 768", "1280 x 1024"};

QPalette LightText(QPalette colours) {
    colours.setColor(QPalette::WindowText, QColor(204, 204, 204));
    return colours;
}

}  // namespace

// Goes from X key code to input code to scan code: 38 gives 30 and stays 30 for the A key, while
// 105 gives 97, which becomes 157 for the right control. A result of 0 means the key has no known
// code, and KeyEvent does not record it as held.
int ScanCodeOfKeyEvent(const QKeyEvent& event) {
    const auto native = static_cast<int>(event.nativeScanCode());
    if (native != 0) return launcher::ScanCodeOfInputCode(launcher::InputCodeOfX11Keycode(native));
    return event.key() == Qt::Key_Escape ? 1 : 0;
}

// codepage_ is made from form_, so form_ must stay declared before it in the class. The message
// box is held by reference and has to outlive the window.
SettingsWindow::SettingsWindow(launcher::ProgramFolder folder, const std::string& profile,
                               launcher::MessageBox& messages, QWidget* owner)
    : QDialog(owner, Qt::FramelessWindowHint | Qt::Dialog),
      form_(folder, profile),
      messages_(messages),
      codepage_(form_.CharacterSet()) {
    Build(folder);
}

void SettingsWindow::Build(const launcher::ProgramFolder& folder) {
    setWindowTitle(QStringLiteral("LithTech"));
    setModal(true);
    setFixedSize(Px(kWidth), Px(kHeight));
    SetBackground(this, SettingsPicture(folder, "options.bmp"));
    // AddPicture hands both pictures to every check button, so they are loaded before the first
    // radio is built.
    off_ = SettingsPicture(folder, "cb.bmp");
    on_ = SettingsPicture(folder, "cb_h.bmp");

    BuildRadios();
    BuildResolution();
    BuildMouseSlider();
    BuildSwitches();
    BuildHints();
    BuildKeyTable();
    BuildButtons();
    ShowRadio(difficulty_, 3, form_.Values().difficulty);
    ShowRadio(effects_, 4, form_.Values().effects);

    // Comes after the parts are built, so that the children to be watched exist. With the preview
    // in place KeyEvent sees a key before the control that has the focus.
    auto* preview = new KeyPreview(
        this, [this](QKeyEvent* event, bool pressed) { return KeyEvent(event, pressed); });
    preview->WatchChildren();
    // Without a screen the window stays where it is. The fixed size set above is already in
    // rect(), so its centre is the final one.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

HoverLabel* SettingsWindow::AddCaption(int line, const char* name, QRect where, int hint) {
    auto* label = new HoverLabel(codepage_.Decode(form_.CaptionLines().Line(line)), this);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(FormFont(10));
    label->setPalette(LightText(label->palette()));
    label->setGeometry(where);
    // The handler reads hints_ when the mouse enters, not now: BuildHints runs after the captions
    // are made, and the pointer is still null at this point.
    if (hint >= 0)
        label->onEnter = [this, hint] {
            hints_->setText(codepage_.Decode(form_.Hints()[static_cast<size_t>(hint)]));
        };
    return label;
}

PictureButton* SettingsWindow::AddPicture(const QString& name, QRect where) {
    auto* button = new PictureButton(off_, on_, this);
    button->setObjectName(name);
    button->setGeometry(where);
    return button;
}

LabelButton* SettingsWindow::AddButton(int line, const char* name, QRect where) {
    auto* button = new LabelButton(codepage_.Decode(form_.CaptionLines().Line(line)), this);
    button->setObjectName(QString::fromLatin1(name));
    button->setFont(FormFont(10));
    button->setGeometry(where);
    return button;
}

void SettingsWindow::BuildRadios() {
    // Difficulty and effects: radios with captions under their headings.
    AddCaption(10, "Frame2", QRect(20, 16, 150, 20), -1);
    for (int i = 0; i < 3; ++i) {
        difficulty_[i] =
            AddPicture(QStringLiteral("cdGameLevel%1").arg(i), QRect(24, 42 + 24 * i, 16, 16));
        AddCaption(11 + i, "lGameLevel", QRect(46, 40 + 24 * i, 120, 20), i);
        difficulty_[i]->onClick = [this, i] {
            form_.Values().difficulty = i;
            ShowRadio(difficulty_, 3, i);
        };
    }
    AddCaption(14, "Frame1", QRect(20, 120, 150, 20), -1);
    for (int i = 0; i < 4; ++i) {
        effects_[i] = AddPicture(QStringLiteral("cbFX%1").arg(i), QRect(24, 146 + 24 * i, 16, 16));
        AddCaption(15 + i, "lFX", QRect(46, 144 + 24 * i, 120, 20), 3 + i);
        effects_[i]->onClick = [this, i] {
            form_.Values().effects = i;
            ShowRadio(effects_, 4, i);
        };
    }
}

void SettingsWindow::BuildResolution() {
    AddCaption(9, "Label2", QRect(20, 250, 150, 20), -1);
    resolution_ = new QComboBox(this);
    resolution_->setObjectName(QStringLiteral("cResolution"));
    for (const char* entry : kResolutions)
        resolution_->addItem(QString::fromLatin1(entry));
    resolution_->setGeometry(20, 274, 150, 24);
    // Set before the signal is connected, so showing the stored value does not count as a choice
    // by the player.
    resolution_->setCurrentIndex(form_.Values().resolution);
    connect(resolution_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) {
                // Qt reports -1 when no entry is chosen; the stored resolution is then kept.
                if (index >= 0) form_.Values().resolution = index;
            });
}

void SettingsWindow::BuildMouseSlider() {
    AddCaption(26, "lMouse", QRect(20, 318, 160, 20), 13);
    mouse_ = new QSlider(Qt::Horizontal, this);
    mouse_->setObjectName(QStringLiteral("hsMouse"));
    // The range must be set before the value, since a slider clamps to the range it has. Later
    // values are clamped too: setting 12 gives 9 and setting 0 gives 1.
    mouse_->setRange(1, 9);
    mouse_->setPageStep(1);
    mouse_->setTickPosition(QSlider::TicksBelow);
    mouse_->setGeometry(20, 342, 150, 24);
    mouse_->setValue(form_.Values().mouseSpeed);
    connect(mouse_, &QSlider::valueChanged, this,
            [this](int value) { form_.Values().mouseSpeed = launcher::SliderPosition(value); });
    AddCaption(27, "lMouseLeft", QRect(20, 368, 70, 18), -1);
    AddCaption(28, "lMouseRight", QRect(120, 368, 60, 18), -1)->setAlignment(Qt::AlignRight);
}

void SettingsWindow::BuildSwitches() {
    for (int i = 0; i < kSwitches; ++i) {
        const SwitchSpec& spec = kSwitchSpecs[i];
        SwitchParts& parts = switches_[i];
        parts.picture =
            AddPicture(QString::fromLatin1(spec.picture), QRect(178, 18 + 24 * i, 16, 16));
        parts.caption =
            AddCaption(spec.captionLine, spec.caption, QRect(198, 16 + 24 * i, 138, 20), spec.hint);
        // Replaces the size 10 font that AddCaption has just set.
        parts.caption->setFont(FormFont(9));
        if (i + 1 == kSwitches) {
            // The last caption may take a second line.
            parts.caption->setWordWrap(true);
            parts.caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            // The last row starts at y 16 + 24 * 7 = 184, so a height of 40 ends it at 224, just
            // above the hints at 230.
            parts.caption->resize(parts.caption->width(), 40);
        }
        parts.picture->onClick = [this, i] {
            // The lambda keeps only the index and looks the setting up again through the table,
            // then relights the picture from the new value.
            launcher::SettingsForm::Toggle(form_.Values().*kSwitchSpecs[i].value);
            ShowSwitch(i);
        };
        ShowSwitch(i);
    }
}

void SettingsWindow::BuildHints() {
    hints_ = new QLabel(this);
    hints_->setObjectName(QStringLiteral("lHints"));
    hints_->setWordWrap(true);
    hints_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    hints_->setFont(FormFont(10));
    hints_->setPalette(LightText(hints_->palette()));
    hints_->setGeometry(178, 230, 150, 170);
}

void SettingsWindow::BuildKeyTable() {
    launcher::KeyTable& table = form_.Keys();
    keys_ = new QTableWidget(table.Rows(), 3, this);
    keys_->setObjectName(QStringLiteral("gKeys"));
    keys_->horizontalHeader()->hide();
    keys_->verticalHeader()->hide();
    keys_->setColumnWidth(0, Px(2000));
    keys_->setColumnWidth(1, Px(1600));
    keys_->setColumnWidth(2, Px(600));
    keys_->verticalHeader()->setDefaultSectionSize(18);
    keys_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    keys_->setSelectionBehavior(QAbstractItemView::SelectRows);
    keys_->setSelectionMode(QAbstractItemView::SingleSelection);
    keys_->setFont(FormFont(8.25));
    QPalette grid = keys_->palette();
    grid.setColor(QPalette::Base, QColor(58, 58, 58));
    grid.setColor(QPalette::Text, QColor(204, 204, 204));
    keys_->setPalette(grid);
    // The width follows the three columns set above; a change to one of them has to be made here
    // as well.
    keys_->setGeometry(338, 16, Px(2000 + 1600 + 600) + 20, 380);
    for (int row = 0; row < table.Rows(); ++row) {
        keys_->setItem(row, 0, new QTableWidgetItem(codepage_.Decode(table.Action(row))));
        // Columns 1 and 2 need their items before ShowKeyRow runs, because item() returns null for
        // an empty cell. Column 0 is filled once, as a binding changes only the key's name and
        // code.
        keys_->setItem(row, 1, new QTableWidgetItem());
        keys_->setItem(row, 2, new QTableWidgetItem());
        ShowKeyRow(row);
    }
    connect(keys_, &QTableWidget::cellClicked, this,
            [this](int row, int) { form_.BeginCapture(row); });
}

void SettingsWindow::BuildButtons() {
    newKey_ = AddButton(24, "bNewKey", QRect(338, 404, 100, 26));
    // currentRow() is -1 while no row is current; the capture then goes to row 0.
    newKey_->onClick = [this] { form_.BeginCapture(std::max(keys_->currentRow(), 0)); };
    ok_ = AddButton(8, "bOK", QRect(420, 440, 90, 26));
    ok_->onClick = [this] { Ok(); };
    cancel_ = AddButton(7, "bCancel", QRect(525, 440, 90, 26));
    cancel_->onClick = [this] { reject(); };
    keyNumber_ = new QLabel(this);
    keyNumber_->setObjectName(QStringLiteral("lKeyNumber"));
    keyNumber_->hide();
}

// The count is passed because both groups have four slots but difficulty fills only three; its
// fourth pointer stays null and must not be touched. A chosen value outside the group leaves all
// its radios dark.
void SettingsWindow::ShowRadio(std::array<PictureButton*, 4>& group, int count, int chosen) {
    for (int i = 0; i < count; ++i)
        group[i]->SetLit(i == chosen);
}

int SettingsWindow::SwitchValue(int index) const {
    return form_.Values().*kSwitchSpecs[index].value;
}

void SettingsWindow::ShowSwitch(int index) {
    // Only the value 1 lights the picture; any other number in the settings shows as off.
    switches_[index].picture->SetLit(SwitchValue(index) == 1);
}

void SettingsWindow::ShowKeyRow(int row) {
    const launcher::KeyTable& table = form_.Keys();
    keys_->item(row, 1)->setText(codepage_.Decode(table.KeyNameOf(row)));
    keys_->item(row, 2)->setText(QString::fromStdString(table.Code(row)));
}

void SettingsWindow::Ok() {
    // An empty string from Save means success, and only then does the dialog close as accepted.
    const std::string problem = form_.Save();
    if (!problem.empty()) {
        // Nothing is lost: the form stays open, and Cancel leaves the files as they were.
        messages_.Show(problem, "0", launcher::Encoding::kSystem);
        return;
    }
    accept();
}

bool SettingsWindow::event(QEvent* event) {
    // A left alt (56) still counted as held would win over an A (30) pressed at the next capture,
    // since the higher scan code is the one bound.
    if (event->type() == QEvent::WindowDeactivate) pressed_.clear();
    return QDialog::event(event);
}

// True means the key is used up here, false lets it go on to the control. Releases only update
// pressed_ and are passed on.
bool SettingsWindow::KeyEvent(QKeyEvent* event, bool pressed) {
    const int code = ScanCodeOfKeyEvent(*event);
    if (!pressed) {
        // A held key that repeats can send releases although it is still down, so those do not
        // remove it.
        if (!event->isAutoRepeat() && code > 0) pressed_.erase(code);
        return false;
    }
    // Added before the state is built, so that the form sees the new key together with those
    // already held.
    if (code > 0) pressed_.insert(code);

    // One byte for each scan code, with 0x80 for a key that is down; codes of 256 and above have
    // no place in it and are left out.
    unsigned char state[256] = {};
    for (int down : pressed_)
        if (down < 256) state[down] = 0x80;
    // Read before KeyPressed, which ends the capture when it binds a key. Asked afterwards, the
    // form would say no capture, the rows would not be shown anew and the key would reach the
    // table.
    const bool capturing = form_.Capturing();
    // Escape is the only key named by its virtual key code. It closes the form when no capture is
    // on, but during one it is bound like other keys, as scan code 1.
    const int virtualKey = event->key() == Qt::Key_Escape ? 27 : 0;
    const launcher::KeyCapture::Outcome outcome = form_.KeyPressed(virtualKey, state, messages_);
    if (outcome == launcher::KeyCapture::Outcome::kCloseForm) {
        reject();
        return true;
    }
    // Without capture, other keys do nothing here and go on to the control.
    if (!capturing) return false;
    if (const std::optional<int> captured = launcher::CapturedCode(state))
        keyNumber_->setNum(*captured);
    for (int r = 0; r < form_.Keys().Rows(); ++r)
        ShowKeyRow(r);
    keys_->setFocus();
    // The message box took the keys' releases.
    if (outcome == launcher::KeyCapture::Outcome::kKeyInUse) pressed_.clear();
    return true;
}

}  // namespace launcher_forms
