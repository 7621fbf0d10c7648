/*
 * Connects the profile form's widgets to launcher::ProfileForm, which holds the profiles, the
 * selection and the state of the add frame. User actions arrive through Click, KeyPressed or a
 * list selection and are passed to that logic. After a click or Escape, Mirror copies the logic's
 * state back to the widgets, so the widgets are not the place to change state. endProgram_ is
 * called when the logic confirms an exit or when Login succeeds.
 */
#include "launcher/forms/profile_window.h"

#include "launcher/forms/settings_window.h"
#include "launcher/login.h"

#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QSignalBlocker>

namespace launcher_forms {

namespace {

constexpr int kWidth = 9600;
constexpr int kHeight = 7200;
// The version label's text.
constexpr const char* kVersion = "Duskwold 1.0";

struct PictureButtonSpec {
    const char* name;
    const char* normal;
    const char* lit;
    int top;  // in pixels
};
// The rows must stay in the order of ProfileWindow::Button, because Build casts the row index to
// that enum. Buttons are 44 pixels high, so tops 52 apart leave gaps of 8, and the exit button
// stands 28 below the one before it.
constexpr PictureButtonSpec kPictureButtons[ProfileWindow::kButtons] = {
    {"bLogin", "Login.bmp", "Login_h.bmp", 60},
    {"bConfig", "settings.bmp", "settings_h.bmp", 112},
    {"bAddNew", "Add.bmp", "Add_h.bmp", 164},
    {"bDuplicate", "duplicate.bmp", "duplicate_h.bmp", 216},
    {"Command1", "delete.bmp", "delete_h.bmp", 268},
    {"pExit", "close.bmp", "close_h.bmp", 340},
};

}  // namespace

// folder_ is declared first because later members are built from it, the parameter having been
// moved from. windowMessages_ must likewise stay declared before messages_, which may refer to it.
ProfileWindow::ProfileWindow(launcher::ProgramFolder folder, launcher::ProcessRunner& runner,
                             launcher::LauncherPrograms programs, std::function<void()> endProgram,
                             launcher::MessageBox* messages, QWidget* owner)
    : QDialog(owner, Qt::FramelessWindowHint | Qt::Dialog),
      folder_(std::move(folder)),
      runner_(runner),
      programs_(std::move(programs)),
      endProgram_(std::move(endProgram)),
      windowMessages_(folder_, this),
      messages_(messages != nullptr ? *messages : windowMessages_),
      store_(folder_) {
    // Has to exist before Build, which reads the captions from it.
    form_ = std::make_unique<launcher::ProfileForm>(store_, messages_,
                                                    launcher::Captions::Load(folder_));
    // The settings form lives only while this call runs; exec blocks until it is closed, and Click
    // mirrors the state afterwards.
    openSettings = [this](const std::string& profile) {
        SettingsWindow settings(folder_, profile, messages_, this);
        settings.exec();
    };
    Build();
    form_->Load();
    Mirror();
}

ProfileWindow::~ProfileWindow() = default;

void ProfileWindow::Build() {
    setWindowTitle(QStringLiteral("LithTech"));
    setFixedSize(Px(kWidth), Px(kHeight));
    // Without tracking, Qt reports moves only while a button is held, and mouseMoveEvent would not
    // put out a lit picture when the mouse merely passes over the background.
    setMouseTracking(true);
    SetBackground(this, SettingsPicture(folder_, "back.bmp"));

    const TextCodepage codepage(launcher::LoadActionNames(folder_).characterSet);
    const launcher::Captions& captions = form_->CaptionLines();

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("lUsers"));
    list_->setGeometry(40, 60, 280, 300);
    list_->setFont(FormFont(12));
    QPalette listColours = list_->palette();
    listColours.setColor(QPalette::Base, QColor(58, 58, 58));
    listColours.setColor(QPalette::Text, QColor(204, 204, 204));
    list_->setPalette(listColours);
    // Qt gives row -1 when no row is current, and that value is passed on as well.
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) { form_->Select(row); });

    for (int i = 0; i < kButtons; ++i) {
        const PictureButtonSpec& spec = kPictureButtons[i];
        auto* button = new PictureButton(SettingsPicture(folder_, spec.normal),
                                         SettingsPicture(folder_, spec.lit), this);
        button->setObjectName(QString::fromLatin1(spec.name));
        button->setGeometry(380, spec.top, 200, 44);
        // The index is copied into the callbacks by value, since the loop variable is gone when
        // they run.
        const auto which = static_cast<Button>(i);
        // No onLeave is set: a button stays lit until the mouse reaches another button or moves
        // over the background.
        button->onEnter = [this, which] { Hover(which); };
        button->onClick = [this, which] { Click(which); };
        buttons_[i] = button;
    }

    addFrame_ = new QFrame(this);
    addFrame_->setObjectName(QStringLiteral("fUser"));
    addFrame_->setGeometry(40, 380, 560, 70);
    addFrame_->setFrameShape(QFrame::Box);
    addFrame_->setFrameShadow(QFrame::Plain);
    addFrame_->setAutoFillBackground(true);
    QPalette dark = addFrame_->palette();
    dark.setColor(QPalette::Window, QColor(24, 24, 24));
    dark.setColor(QPalette::WindowText, QColor(204, 204, 204));
    addFrame_->setPalette(dark);
    auto* nameLabel = new QLabel(codepage.Decode(captions.Line(5)), addFrame_);
    nameLabel->setObjectName(QStringLiteral("Label2"));
    nameLabel->setFont(FormFont(11.25));
    nameLabel->setGeometry(10, 22, 120, 26);
    nameBox_ = new QLineEdit(addFrame_);
    nameBox_->setObjectName(QStringLiteral("tUser"));
    nameBox_->setGeometry(130, 20, 200, 28);
    // kButtons, the count of the picture buttons, doubles as the code for confirming the add
    // frame. Enter and the add button therefore take the same path.
    connect(nameBox_, &QLineEdit::returnPressed, this, [this] { Click(kButtons); });
    add_ = new LabelButton(codepage.Decode(captions.Line(6)), addFrame_);
    add_->setObjectName(QStringLiteral("bAdd"));
    add_->setFont(FormFont(11.25));
    add_->setGeometry(345, 20, 95, 28);
    add_->onClick = [this] { Click(kButtons); };
    addCancel_ = new LabelButton(codepage.Decode(captions.Line(7)), addFrame_);
    addCancel_->setObjectName(QStringLiteral("bAddCancel"));
    addCancel_->setFont(FormFont(11.25));
    addCancel_->setGeometry(450, 20, 95, 28);
    // Cancelling does not go through Click, so it has to call Mirror itself.
    addCancel_->onClick = [this] {
        form_->CancelAdd();
        Mirror();
    };

    auto* version = new QLabel(QString::fromLatin1(kVersion), this);
    version->setObjectName(QStringLiteral("Label1"));
    version->setGeometry(40, 440, 200, 24);
    QPalette light = version->palette();
    light.setColor(QPalette::WindowText, QColor(204, 204, 204));
    version->setPalette(light);

    auto* preview = new KeyPreview(
        this, [this](QKeyEvent* event, bool pressed) { return KeyPressed(event, pressed); });
    // Comes after the last control is made, so that Escape is also caught while the name box or
    // the list has the focus.
    preview->WatchChildren();

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void ProfileWindow::Mirror() {
    {
        // The list follows the logic's selection without handing it back.
        const QSignalBlocker quiet(list_);
        // With signals on, clearing the list would send row -1 to Select before Selection is read
        // below.
        list_->clear();
        for (const std::string& name : form_->Profiles())
            list_->addItem(QString::fromStdString(name));
        // Rows were added in the order of Profiles, so the logic's index serves as the row number.
        list_->setCurrentRow(form_->Selection());
    }
    const bool wasShown = addFrame_->isVisible();
    addFrame_->setVisible(form_->AddFrameShown());
    // Only the change from hidden to shown clears the box. A later Mirror with the frame still
    // open, as after a refused name, keeps what was typed.
    if (form_->AddFrameShown() && !wasShown) {
        nameBox_->clear();
        nameBox_->setFocus();
    }
}

void ProfileWindow::Hover(Button button) {
    // The button is already lit, so its picture need not be set again. Otherwise the others are
    // put out first, which keeps at most one lit.
    if (buttons_[button]->Lit()) return;
    UnlightAll();
    buttons_[button]->SetLit(true);
}

void ProfileWindow::UnlightAll() {
    for (PictureButton* button : buttons_)
        if (button->Lit()) button->SetLit(false);
}

void ProfileWindow::mouseMoveEvent(QMouseEvent* event) {
    // The mouse over the background: no picture button is lit.
    UnlightAll();
    QDialog::mouseMoveEvent(event);
}

// QDialog::reject is not called, so the form does not close by itself; a declined exit leaves it
// open.
void ProfileWindow::reject() {
    // The window system's close asks as the exit button does.
    Click(kExit);
}

void ProfileWindow::Click(Button button) {
    switch (button) {
        case kLogin:
            // A break leaves only the switch, so Mirror still runs after a refused action.
            if (!form_->RequireSelection()) break;
            if (launcher::Login(folder_, form_->Selected(), runner_, programs_, messages_))
                endProgram_();
            break;
        case kSettings:
            if (form_->RequireSelection()) openSettings(form_->Selected());
            break;
        case kAddNew:
            form_->AddNew();
            break;
        case kDuplicate:
            form_->DuplicateSelected();
            break;
        case kDelete:
            form_->DeleteSelected();
            break;
        case kExit:
            if (form_->Exit()) endProgram_();
            break;
        // The name is passed on as UTF-8, the encoding Mirror expects when it fills the list.
        case kButtons: {
            // The add button, or Enter in the name box.
            const bool added = form_->ConfirmAdd(nameBox_->text().toStdString());
            // The frame is still open after a refused name, so the focus returns to the box for
            // another try.
            if (!added && form_->AddFrameShown()) nameBox_->setFocus();
            break;
        }
    }
    Mirror();
}

bool ProfileWindow::KeyPressed(QKeyEvent* event, bool pressed) {
    // KeyPreview may offer an untaken key more than once, so this return must come before anything
    // is changed.
    if (!pressed || event->key() != Qt::Key_Escape) return false;
    if (form_->Escape()) {
        endProgram_();
    }
    Mirror();
    // Escape is taken whatever the logic answered. Passed on, it would reach QDialog, which calls
    // reject, and the exit would be asked for a second time.
    return true;
}

}  // namespace launcher_forms
