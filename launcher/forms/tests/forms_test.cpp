// The launcher's windows, driven as a player would: clicks, keys and the mouse
// passing over pictures, on a copy of the demo game folder. The tests run on Qt's
// "offscreen" platform unless one is chosen; the RealWindow tests run only under a
// real X server (FRONTDOOR_REAL_WINDOW set, as the build's Xvfb test does).

#include "launcher/forms/main_window.h"
#include "launcher/forms/message_window.h"
#include "launcher/forms/profile_window.h"
#include "launcher/forms/settings_window.h"
#include "launcher/login.h"
#include "launcher/tests/launcher_fixture.h"
#include "platform/win/profile_lock.h"
#include "testing/temp_folder.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>

namespace {

namespace fs = std::filesystem;
using launcher_forms::MessageWindow;
using launcher_forms::ProfileWindow;
using launcher_forms::SettingsWindow;
using launcher_test::ReadBytes;
using launcher_test::RecordingMessageBox;
using launcher_test::RecordingRunner;

// One application for every test of the program.
class Application : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        application_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override { application_.reset(); }

private:
    int argc_ = 1;
    char name_[16] = "forms_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> application_;
};
[[maybe_unused]] ::testing::Environment* const kApplication =
    ::testing::AddGlobalTestEnvironment(new Application);

// A copy of the built demo game folder.
class DemoFolder {
public:
    DemoFolder() { test_support::CopyUnplayedGame(DEMO_GAME_DIR, temp_.Path()); }
    launcher::ProgramFolder Folder() const { return launcher::ProgramFolder(Root()); }
    std::string Root() const { return temp_.Path().string(); }
    std::string File(const std::string& relative) const { return temp_.File(relative); }

private:
    test_support::TempFolder temp_{"frontdoor"};
};

void Click(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

void Hover(QWidget* widget) {
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(widget, &enter);
}

// A key as the window system delivers it: the X key code in the native scan code.
void PressKey(QWidget* widget, int qtKey, quint32 x11Keycode, bool release = true) {
    QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, x11Keycode, 0, 0);
    QApplication::sendEvent(widget, &press);
    if (!release) return;
    QKeyEvent up(QEvent::KeyRelease, qtKey, Qt::NoModifier, x11Keycode, 0, 0);
    QApplication::sendEvent(widget, &up);
}

// Runs `inside` once the next modal window is up (from within its own event loop).
void WhenModal(std::function<void(QWidget*)> inside) {
    QTimer::singleShot(0, [inside] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        inside(modal);
    });
}

// Where a part of the message box is, in the box.
QRect InBox(const MessageWindow& box, const QWidget* part) {
    return QRect(part->mapTo(&box, QPoint(0, 0)), part->size());
}

// Clicks through the message boxes that `click` brings up: each box in turn goes to
// the next handler, which answers it with a button. A box left open, or one more than
// there are handlers, is closed with the answer 0 and fails the test.
void AnswerMessageBoxes(std::vector<std::function<void(MessageWindow&)>> handlers,
                        const std::function<void()>& click) {
    size_t next = 0;
    size_t extra = 0;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* box = dynamic_cast<MessageWindow*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) return;
        if (next < handlers.size())
            handlers[next++](*box);
        else
            ++extra;
        if (box->isVisible()) box->done(QDialog::Rejected);
    });
    timer.start();
    click();
    timer.stop();
    EXPECT_EQ(next, handlers.size()) << "message boxes shown";
    EXPECT_EQ(extra, 0u) << "message boxes beyond those expected";
}

TEST(Frontdoor, StartPlaysTheTwoMoviesThenShowsTheProfileFormWithTheLastUser) {
    DemoFolder game;
    RecordingRunner runner;
    RecordingMessageBox messages;
    int ended = 0;
    launcher_forms::MainWindow main(
        game.Folder(), runner, {"movies", "engine"}, [&] { ++ended; }, &messages);
    main.show();
    main.Start();
    ASSERT_EQ(runner.runs.size(), 2u);
    EXPECT_TRUE(runner.runs[0].waited);
    EXPECT_EQ(runner.runs[0].arguments, std::vector<std::string>{"Tovel.ci2"});
    EXPECT_EQ(runner.runs[1].arguments, std::vector<std::string>{"kavrel.ci2"});
    ProfileWindow* profiles = main.Profiles();
    ASSERT_NE(profiles, nullptr);
    EXPECT_TRUE(profiles->isVisible());
    ASSERT_NE(profiles->List()->currentItem(), nullptr);
    EXPECT_EQ(profiles->List()->currentItem()->text(), QStringLiteral("demo"));

    // Escape asks whether to leave; No stays, Yes ends the launcher.
    QTest::keyClick(profiles->List(), Qt::Key_Escape);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].buttons, "1");
    EXPECT_EQ(ended, 0);
    messages.answer = launcher::kAnswerYes;
    QTest::keyClick(profiles, Qt::Key_Escape);
    EXPECT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(ended, 1);
}

TEST(Frontdoor, TheAddFrameAddsOnEnterAndKeepsRefusedNames) {
    DemoFolder game;
    RecordingRunner runner;
    RecordingMessageBox messages;
    ProfileWindow window(
        game.Folder(), runner, {"movies", "engine"}, [] {}, &messages);
    window.show();
    EXPECT_FALSE(window.AddFrame()->isVisible());
    Click(window.PictureButtonAt(ProfileWindow::kAddNew));
    ASSERT_TRUE(window.AddFrame()->isVisible());
    EXPECT_TRUE(window.NameBox()->hasFocus() || !QApplication::focusWindow());

    const launcher::Captions captions = launcher::Captions::Load(game.Folder());
    struct Refused {
        const char* name;
        int line;
    };
    for (const Refused& refused : {Refused{"*star", launcher::caption::kNameNotAllowed},
                                   Refused{" lead", launcher::caption::kNameNotAllowed},
                                   Refused{"demo ", launcher::caption::kNameNotAllowed},
                                   Refused{"a  b", launcher::caption::kNameNotAllowed},
                                   Refused{"DEMO", launcher::caption::kProfileExists}}) {
        SCOPED_TRACE(refused.name);
        messages.shown.clear();
        window.NameBox()->setText(QString::fromLatin1(refused.name));
        QTest::keyClick(window.NameBox(), Qt::Key_Return);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, captions.Line(refused.line));
        EXPECT_TRUE(window.AddFrame()->isVisible());
    }

    messages.shown.clear();
    window.NameBox()->setText(QStringLiteral("Wren"));
    QTest::keyClick(window.NameBox(), Qt::Key_Return);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_FALSE(window.AddFrame()->isVisible());
    ASSERT_NE(window.List()->currentItem(), nullptr);
    EXPECT_EQ(window.List()->currentItem()->text(), QStringLiteral("Wren"));
    EXPECT_TRUE(fs::is_directory(game.File("Users/Wren/Save")));

    // Escape in the open frame closes it and asks nothing.
    Click(window.PictureButtonAt(ProfileWindow::kAddNew));
    ASSERT_TRUE(window.AddFrame()->isVisible());
    QTest::keyClick(window.NameBox(), Qt::Key_Escape);
    EXPECT_FALSE(window.AddFrame()->isVisible());
    EXPECT_TRUE(messages.shown.empty());
}

// A row chosen in the list is the profile the buttons act on, and stays chosen when
// the list is shown anew after a button.
TEST(Frontdoor, TheChosenRowIsTheSelectedProfile) {
    DemoFolder game;
    fs::create_directories(game.File("Users/Wren"));
    RecordingRunner runner;
    RecordingMessageBox messages;
    ProfileWindow window(
        game.Folder(), runner, {"movies", "engine"}, [] {}, &messages);
    window.show();
    ASSERT_EQ(window.Form().Selected(), "demo");
    ASSERT_EQ(window.List()->count(), 2);
    window.List()->setCurrentRow(1);
    EXPECT_EQ(window.Form().Selected(), "Wren");
    Click(window.PictureButtonAt(ProfileWindow::kDuplicate));
    EXPECT_TRUE(window.AddFrame()->isVisible());
    EXPECT_EQ(window.List()->count(), 2);
    EXPECT_EQ(window.List()->currentRow(), 1);
    EXPECT_EQ(window.Form().Selected(), "Wren");
    EXPECT_TRUE(messages.shown.empty());
}

TEST(Frontdoor, PictureButtonsLightUnderTheMouseOneAtATime) {
    DemoFolder game;
    RecordingRunner runner;
    RecordingMessageBox messages;
    ProfileWindow window(
        game.Folder(), runner, {"movies", "engine"}, [] {}, &messages);
    window.show();
    auto* login = window.PictureButtonAt(ProfileWindow::kLogin);
    auto* exit = window.PictureButtonAt(ProfileWindow::kExit);
    const QImage loginNormal = login->pixmap(Qt::ReturnByValue).toImage();
    Hover(login);
    EXPECT_TRUE(login->Lit());
    EXPECT_NE(login->pixmap(Qt::ReturnByValue).toImage(), loginNormal);
    Hover(exit);
    EXPECT_FALSE(login->Lit());
    EXPECT_TRUE(exit->Lit());
    EXPECT_EQ(login->pixmap(Qt::ReturnByValue).toImage(), loginNormal);
    QTest::mouseMove(&window, QPoint(10, 10));
    QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&window, &move);
    EXPECT_FALSE(exit->Lit());
}

TEST(Frontdoor, TheMessageBoxShowsItsButtonSetAndAnswersSixOrZero) {
    DemoFolder game;
    const launcher::Captions captions = launcher::Captions::Load(game.Folder());
    launcher_forms::WindowMessageBox box(game.Folder(), nullptr);
    struct Case {
        const char* buttons;
        bool clickYes;
        int answer;
    };
    for (const Case& test : {Case{"1", true, 6}, Case{"1", false, 0}, Case{"0", false, 0}}) {
        SCOPED_TRACE(std::string(test.buttons) + (test.clickYes ? " yes" : " other"));
        WhenModal([&](QWidget* modal) {
            auto* window = dynamic_cast<MessageWindow*>(modal);
            ASSERT_NE(window, nullptr);
            const bool yesNo = std::string(test.buttons) == "1";
            EXPECT_EQ(window->YesButton()->isVisible(), yesNo);
            EXPECT_EQ(window->NoButton()->isVisible(), yesNo);
            EXPECT_EQ(window->OkButton()->isVisible(), !yesNo);
            EXPECT_EQ(window->YesButton()->text().toStdString(),
                      captions.Line(launcher::caption::kYes));
            EXPECT_EQ(window->NoButton()->text().toStdString(),
                      captions.Line(launcher::caption::kNo));
            EXPECT_EQ(window->MessageLabel()->text(), QStringLiteral("Leave?"));
            // Escape does not close the box: only a button answers.
            QTest::keyClick(window, Qt::Key_Escape);
            EXPECT_TRUE(window->isVisible());
            Click(test.clickYes ? window->YesButton()
                                : (yesNo ? window->NoButton() : window->OkButton()));
        });
        EXPECT_EQ(box.Show("Leave?", test.buttons, launcher::Encoding::kCodePage), test.answer);
    }
}

// Started outside a game folder (no "Users\_default", no language files, no
// pictures) the launcher tells why and ends, failed, instead of leaving the black
// start form up with nothing on it; the message box shows such a text whole.
TEST(Frontdoor, OutsideAGameFolderTheLauncherSaysWhyAndEnds) {
    const test_support::TempFolder empty("frontdoor_empty");
    const launcher::ProgramFolder folder(empty.Path().string());
    RecordingRunner runner;
    RecordingMessageBox messages;
    int ended = 0;
    launcher_forms::MainWindow main(
        folder, runner, {"movies", "engine"}, [&] { ++ended; }, &messages);
    main.show();
    main.Start();
    const std::string missing = "The template profile \"Users\\_default\" is missing.";
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, missing);
    EXPECT_EQ(messages.shown[0].buttons, "0");
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(main.Failed());
    ASSERT_NE(main.Profiles(), nullptr);
    EXPECT_FALSE(main.Profiles()->isVisible());

    // The box keeps its size for a short text and grows for a long one; either way
    // the label holds the whole wrapped text above the OK button.
    std::string longText;
    for (int i = 0; i < 6; ++i)
        longText += missing + " ";
    const DemoFolder game;
    for (const launcher::ProgramFolder& where : {folder, game.Folder()}) {
        for (const std::string& text : {std::string("Leave?"), missing, longText}) {
            SCOPED_TRACE(where.Root() + ": " + text);
            MessageWindow window(where, text, "0", launcher::Encoding::kSystem, nullptr);
            window.show();
            const QLabel* label = window.MessageLabel();
            EXPECT_GE(label->height(), label->heightForWidth(label->width()));
            EXPECT_EQ(InBox(window, label), InBox(window, window.MessageArea()));
            EXPECT_GE(InBox(window, label).y(), 0);
            EXPECT_LE(InBox(window, label).bottom(), window.OkButton()->y());
            EXPECT_LE(window.OkButton()->geometry().bottom(), window.height());
            EXPECT_EQ(window.width(), launcher_forms::Px(3750));
            if (text == "Leave?") {
                EXPECT_EQ(window.height(), launcher_forms::Px(2265));
            } else if (text == longText) {
                EXPECT_GT(window.height(), launcher_forms::Px(2265));
            }
        }
    }
}

// Captions are shown in the code page line 1 of "settings\actions.lng" names; the
// launcher's own texts, with the names and paths they take from the file system, in
// the system's encoding.
TEST(Frontdoor, CaptionsAreDecodedFromTheLanguageFilesCharacterSet) {
    DemoFolder game;
    std::string buttons = ReadBytes(game.File("settings/Buttons.lng"));
    std::vector<std::string> lines = launcher::SplitLines(buttons);
    ASSERT_GE(lines.size(), 31u);
    lines[29] = "J\xe1";  // "Já" in the Western code page
    ASSERT_TRUE(launcher::WriteFile(game.File("settings/Buttons.lng"), launcher::JoinLines(lines)));
    const QString jorg = QString::fromUtf8("J\xc3\xb6rg");
    struct Case {
        std::string text;
        launcher::Encoding encoding;
        QString shown;
    };
    const Case cases[] = {
        {"J\xf6rg", launcher::Encoding::kCodePage, jorg},
        {"The profile \"J\xc3\xb6rg\" is in play.", launcher::Encoding::kSystem,
         QStringLiteral("The profile \"") + jorg + QStringLiteral("\" is in play.")},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text);
        MessageWindow window(game.Folder(), test.text, "1", test.encoding, nullptr);
        EXPECT_EQ(window.MessageLabel()->text(), test.shown);
        EXPECT_EQ(window.YesButton()->text(), QString::fromUtf8("J\xc3\xa1"));
    }
}

// Delete on a profile a game plays on, Yes answered: the box says the profile is in
// play, its name as the list shows it, and the profile keeps its saves.
TEST(Frontdoor, DeleteOfAProfileInPlaySaysSoInTheMessageBox) {
    DemoFolder game;
    const std::string name = "J\xc3\xb6rg";
    const std::string save = game.File("Users/" + name + "/Save/quick/save.hxs");
    fs::create_directories(fs::path(save).parent_path());
    ASSERT_TRUE(launcher::WriteFile(save, "quick"));
    platform::win::ProfileLock running;
    std::string error;
    ASSERT_TRUE(running.Acquire(game.File("Users/" + name), &error)) << error;
    RecordingRunner runner;
    ProfileWindow window(
        game.Folder(), runner, {"movies", "engine"}, [] {}, nullptr);
    window.show();
    const QList<QListWidgetItem*> rows =
        window.List()->findItems(QString::fromUtf8(name.c_str()), Qt::MatchExactly);
    ASSERT_EQ(rows.size(), 1);
    window.List()->setCurrentItem(rows[0]);
    ASSERT_EQ(window.Form().Selected(), name);
    const QString listed = rows[0]->text();  // the list is made anew after a click

    QString said;
    AnswerMessageBoxes({[](MessageWindow& question) { Click(question.YesButton()); },
                        [&](MessageWindow& message) {
                            said = message.MessageLabel()->text();
                            Click(message.OkButton());
                        }},
                       [&] { Click(window.PictureButtonAt(ProfileWindow::kDelete)); });
    EXPECT_EQ(said, QStringLiteral("The profile \"") + listed +
                        QStringLiteral("\" is in play: a game runs on it."));
    EXPECT_EQ(ReadBytes(save), "quick");
    EXPECT_EQ(window.List()->count(), 2);
}

// A word wider than the box, as a file's name or path is, breaks across lines where
// the width ends: the box keeps its width, and every character of the text is drawn
// inside the label.
TEST(Frontdoor, TheMessageBoxBreaksAWordWiderThanItself) {
    DemoFolder game;
    const std::string missing = "settings/_client_hxm_fx_high_music.txt";  // the demo profile's
    fs::remove(game.File(missing));
    RecordingRunner runner;
    ProfileWindow profiles(
        game.Folder(), runner, {"movies", "engine"}, [] {}, nullptr);
    profiles.show();
    std::vector<std::string> texts;
    AnswerMessageBoxes({[&](MessageWindow& message) {
                           texts.push_back(message.MessageLabel()->text().toStdString());
                           Click(message.OkButton());
                       }},
                       [&] { Click(profiles.PictureButtonAt(ProfileWindow::kLogin)); });
    EXPECT_TRUE(runner.runs.empty());
    ASSERT_EQ(texts.size(), 1u);
    ASSERT_NE(texts[0].find("_client_hxm_fx_high_music.txt"), std::string::npos) << texts[0];
    texts.push_back("The file \"" + game.File("Users/demo/a_settings_file_of_a_long_name.cfg") +
                    "\" could not be written (No space left on device).");

    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        MessageWindow window(game.Folder(), text, "0", launcher::Encoding::kSystem, nullptr);
        window.show();
        const QLabel* label = window.MessageLabel();
        const QFontMetrics metrics(label->font());
        const QString shown = QString::fromStdString(text);
        const QString word = shown.section(QLatin1Char(' '), 2, 2);
        EXPECT_GT(metrics.horizontalAdvance(word), label->width()) << "a word wider than the box";
        EXPECT_EQ(label->text(), shown);
        EXPECT_EQ(window.width(), launcher_forms::Px(3750));

        const QStringList lines =
            launcher_forms::MessageLines(shown, label->font(), label->width());
        QString drawn;
        for (const QString& line : lines) {
            EXPECT_LE(metrics.horizontalAdvance(line), label->width()) << line.toStdString();
            drawn += line;
        }
        EXPECT_EQ(QString(drawn).remove(QLatin1Char(' ')), QString(shown).remove(QLatin1Char(' ')));
        EXPECT_LE(lines.size() * metrics.lineSpacing(), label->height());
        EXPECT_GE(InBox(window, label).y(), 0);
        EXPECT_LE(InBox(window, label).bottom(), window.OkButton()->y());
    }
}

// A text higher than the screen (a game folder's long path) scrolls inside the box,
// which is never higher than the screen: its buttons stay on it and answer. However
// high the box is, the frame of its picture (the demo's gold) runs around the text and
// below the buttons, never through them.
TEST(Frontdoor, TheMessageBoxStaysOnTheScreenWithItsFrameAroundTheText) {
    DemoFolder game;
    const int screen = QGuiApplication::primaryScreen()->availableGeometry().height();
    std::string path;
    while (path.size() < 4 * 369)
        path += "/Spiele/Duskwold Sammlung";
    auto isGold = [](QRgb pixel) {
        return qRed(pixel) > 190 && qGreen(pixel) > 140 && qGreen(pixel) < 215 &&
               qBlue(pixel) < 140;
    };
    auto goldIn = [&](const QImage& image, const QRect& rect) {
        int n = 0;
        for (int y = std::max(0, rect.top()); y <= std::min(image.height() - 1, rect.bottom()); ++y)
            for (int x = std::max(0, rect.left()); x <= std::min(image.width() - 1, rect.right());
                 ++x)
                n += isGold(image.pixel(x, y)) ? 1 : 0;
        return n;
    };
    std::vector<int> heights;
    // The game folder's path of 369 characters makes a box higher than the screen.
    for (const size_t length : {size_t(0), size_t(80), size_t(120), size_t(369), 4 * size_t(369)}) {
        const std::string text =
            "The game folder \"" + path.substr(0, length) + "\" cannot be written.";
        SCOPED_TRACE(std::to_string(length) + " characters");
        MessageWindow window(game.Folder(), text, "0", launcher::Encoding::kSystem, nullptr);
        window.show();
        const QLabel* label = window.MessageLabel();
        const QScrollArea* area = window.MessageArea();
        const QRect ok = InBox(window, window.OkButton());
        const QRect shown = InBox(window, area);
        heights.push_back(window.height());
        EXPECT_LE(window.height(), screen);
        EXPECT_EQ(window.width(), launcher_forms::Px(3750));
        EXPECT_TRUE(window.OkButton()->isVisible());
        EXPECT_LE(ok.bottom(), window.height() - 1);
        EXPECT_GE(shown.top(), 0);
        EXPECT_LT(shown.bottom(), ok.top());
        const bool scrolls = label->height() > area->viewport()->height();
        EXPECT_EQ(scrolls, label->heightForWidth(launcher_forms::Px(3210)) >
                               window.height() - launcher_forms::Px(2265 - 1005));
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        EXPECT_LE(label->width(), area->viewport()->width());
        if (scrolls) {
            // Scrolled to its end, the text's last line is in sight.
            QScrollBar* bar = area->verticalScrollBar();
            EXPECT_TRUE(bar->isVisible());
            bar->setValue(bar->maximum());
            EXPECT_EQ(InBox(window, label).bottom(), InBox(window, area->viewport()).bottom());
        }
        const QImage image = window.grab().toImage();
        EXPECT_EQ(goldIn(image, shown), 0) << "the frame runs through the text";
        EXPECT_EQ(goldIn(image, ok), 0) << "the frame runs through the OK button";
        EXPECT_GT(goldIn(image, QRect(0, 0, image.width(), shown.top())), 0) << "no frame above";
        EXPECT_GT(goldIn(image, QRect(0, ok.bottom() + 1, image.width(), image.height())), 0)
            << "no frame below";
        EXPECT_GT(goldIn(image, QRect(0, shown.top(), shown.left(), shown.height())), 0)
            << "no frame at the left";
        if (length >= 369) {
            EXPECT_TRUE(scrolls);
        }
    }
    EXPECT_EQ(heights.front(), launcher_forms::Px(2265));
    EXPECT_TRUE(
        std::any_of(heights.begin(), heights.end(), [](int h) { return h >= 280 && h <= 420; }))
        << "no box of about 300 pixels: " << ::testing::PrintToString(heights);
    EXPECT_EQ(heights.back(), screen);

    // The OK button of a box that scrolls answers as any.
    launcher_forms::WindowMessageBox box(game.Folder(), nullptr);
    const std::string longest = path;
    WhenModal([&](QWidget* modal) {
        auto* window = dynamic_cast<MessageWindow*>(modal);
        ASSERT_NE(window, nullptr);
        EXPECT_LE(window->geometry().bottom(),
                  QGuiApplication::primaryScreen()->availableGeometry().bottom());
        Click(window->OkButton());
    });
    EXPECT_EQ(box.Show(longest, "0", launcher::Encoding::kSystem), launcher::kAnswerNoOrOk);
}

class SettingsFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        settingsPath_ = game_.File("Users/demo/Settings.cfg");
        keyboardPath_ = game_.File("Users/demo/keyboard.cfg");
        // The profile starts with the template profile's bindings, less the key A (scan
        // code 30), which is left free for the binding tests.
        std::vector<std::string> codes = launcher::ProfileKeyCodes(game_.Folder(), "demo");
        ASSERT_NE(std::find(codes.begin(), codes.end(), "30"), codes.end());
        for (std::string& code : codes)
            if (launcher::Trim(code) == "30") code.clear();
        ASSERT_TRUE(launcher::WriteFile(keyboardPath_, launcher::JoinLines(codes)));
        settingsBefore_ = ReadBytes(settingsPath_);
        keyboardBefore_ = ReadBytes(keyboardPath_);
        window_ = std::make_unique<SettingsWindow>(game_.Folder(), "demo", messages_, nullptr);
        window_->show();
    }
    bool Unchanged() const {
        return ReadBytes(settingsPath_) == settingsBefore_ &&
               ReadBytes(keyboardPath_) == keyboardBefore_;
    }

    DemoFolder game_;
    RecordingMessageBox messages_;
    std::unique_ptr<SettingsWindow> window_;
    std::string settingsPath_, keyboardPath_, settingsBefore_, keyboardBefore_;
};

TEST_F(SettingsFormTest, RadiosSwitchesAndTheSliderFollowClicks) {
    SettingsWindow& window = *window_;
    Click(window.DifficultyRadio(2));
    EXPECT_EQ(window.Form().Values().difficulty, 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(window.DifficultyRadio(i)->Lit(), i == 2) << i;
    Click(window.EffectsRadio(0));
    EXPECT_EQ(window.Form().Values().effects, 0);
    EXPECT_TRUE(window.EffectsRadio(0)->Lit());
    EXPECT_FALSE(window.EffectsRadio(1)->Lit());

    for (int i = 0; i < SettingsWindow::kSwitches; ++i) {
        SCOPED_TRACE(i);
        const int before = window.SwitchValue(i);
        Click(window.Switch(i));
        EXPECT_EQ(window.SwitchValue(i), 1 - before);
        EXPECT_EQ(window.Switch(i)->Lit(), before == 0);
        Click(window.Switch(i));
        EXPECT_EQ(window.SwitchValue(i), before);
    }

    for (const auto& [dragged, position] : {std::pair{12, 9}, {0, 1}, {4, 4}}) {
        window.MouseSlider()->setValue(dragged);
        EXPECT_EQ(window.Form().Values().mouseSpeed, position) << dragged;
    }
    window.Resolution()->setCurrentIndex(2);
    EXPECT_EQ(window.Form().Values().resolution, 2);
}

TEST_F(SettingsFormTest, HintsFollowTheCaptionUnderTheMouse) {
    SettingsWindow& window = *window_;
    const auto& hints = window.Form().Hints();
    // The switches' captions, in the form's order, and their hints.
    const int hintOf[SettingsWindow::kSwitches] = {7, 8, 11, 9, 10, 12, 14, 15};
    for (int i = 0; i < SettingsWindow::kSwitches; ++i) {
        Hover(window.SwitchCaption(i));
        EXPECT_EQ(window.HintLabel()->text().toStdString(), hints[hintOf[i]]) << i;
    }
}

TEST_F(SettingsFormTest, APressedKeyBindsTheRowFromItsScanCode) {
    SettingsWindow& window = *window_;
    QTableWidget* table = window.KeyTable();
    ASSERT_GE(table->rowCount(), 45);
    // The key A (input code 30) is bound nowhere yet.
    const std::array<std::string, 256> names = launcher::ParseKeyNames(
        launcher::ReadLines(game_.File("settings/keys.set")).value_or(std::vector<std::string>{}));
    for (int row = 0; row < table->rowCount(); ++row)
        ASSERT_NE(table->item(row, 2)->text(), QStringLiteral("30")) << row;
    // The other bindings are the template profile's: W walks forward.
    EXPECT_EQ(table->item(0, 2)->text(), QStringLiteral("17"));
    EXPECT_EQ(table->item(0, 1)->text().toStdString(), names[17]);

    table->setCurrentCell(3, 0);
    Click(window.NewKeyButton());
    ASSERT_TRUE(window.Form().Capturing());
    PressKey(table, Qt::Key_A, 38);  // X key code 38: input code 30, the A key
    EXPECT_FALSE(window.Form().Capturing());
    EXPECT_EQ(table->item(3, 1)->text().toStdString(), names[30]);
    EXPECT_EQ(table->item(3, 2)->text(), QStringLiteral("30"));

    // The same key again on another row is refused with the key-in-use message.
    table->setCurrentCell(4, 0);
    const QString rowFour = table->item(4, 2)->text();
    Click(window.NewKeyButton());
    PressKey(table, Qt::Key_A, 38);
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown[0].text,
              window.Form().CaptionLines().Line(launcher::caption::kKeyInUse));
    EXPECT_EQ(table->item(4, 2)->text(), rowFour);

    // Two keys held: the higher scan code is bound (right control 97 + 8 is 157).
    table->setCurrentCell(5, 0);
    Click(window.NewKeyButton());
    PressKey(table, Qt::Key_S, 39, false);  // S, input code 31, held
    window.Form().BeginCapture(5);
    PressKey(table, Qt::Key_Control, 105);  // right control, input code 97
    EXPECT_EQ(table->item(5, 2)->text(), QStringLiteral("157"));

    Click(window.OkButton());
    EXPECT_FALSE(window.isVisible());
    const std::vector<std::string> written =
        launcher::SplitLines(ReadBytes(game_.File("Users/demo/keyboard.cfg")));
    ASSERT_GE(written.size(), 45u);
    EXPECT_EQ(written[3], "30");
    EXPECT_EQ(written[5], "157");
    EXPECT_EQ(launcher::SplitLines(ReadBytes(settingsPath_)).size(), 12u);
}

// A key whose release the form never saw, as the window lost the focus while it was
// held, is not taken as held down at the next capture.
TEST_F(SettingsFormTest, KeysHeldWhenTheWindowLosesTheFocusAreNotCapturedLater) {
    SettingsWindow& window = *window_;
    QTableWidget* table = window.KeyTable();
    PressKey(table, Qt::Key_Alt, 64, false);  // left alt, input code 56, released elsewhere
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&window, &deactivate);
    table->setCurrentCell(3, 0);
    Click(window.NewKeyButton());
    PressKey(table, Qt::Key_A, 38);
    EXPECT_EQ(table->item(3, 2)->text(), QStringLiteral("30"));
    EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(SettingsFormTest, CancelAndEscapeWriteNothing) {
    Click(window_->Switch(0));
    Click(window_->CancelButton());
    EXPECT_FALSE(window_->isVisible());
    EXPECT_TRUE(Unchanged());

    window_ = std::make_unique<SettingsWindow>(game_.Folder(), "demo", messages_, nullptr);
    window_->show();
    Click(window_->Switch(0));
    QTest::keyClick(window_->KeyTable(), Qt::Key_Escape);
    EXPECT_FALSE(window_->isVisible());
    EXPECT_TRUE(Unchanged());

    // Escape while a key is awaited binds Escape (scan code 1) and writes nothing yet.
    window_ = std::make_unique<SettingsWindow>(game_.Folder(), "demo", messages_, nullptr);
    window_->show();
    window_->KeyTable()->setCurrentCell(7, 0);
    Click(window_->NewKeyButton());
    PressKey(window_->KeyTable(), Qt::Key_Escape, 9);
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(window_->KeyTable()->item(7, 2)->text(), QStringLiteral("1"));
    EXPECT_TRUE(Unchanged());
}

// The keys a player binds are his profile's: a launcher started again shows them in
// its settings form, and its Login hands them to the game ("autoexec.cfg"'s bindings;
// the console reads "keyboard.cfg" itself, console_keys_test.cpp).
TEST(Frontdoor, BoundKeysSurviveARestartAndReachTheLogin) {
    DemoFolder game;
    RecordingRunner runner;
    RecordingMessageBox messages;
    constexpr int kDefendRow = 4;
    // Each run of the launcher: its profile form, Settings on the profile shown, and in
    // the modal settings form what inside does.
    auto settings = [&](std::function<void(SettingsWindow&)> inside) {
        ProfileWindow profiles(
            game.Folder(), runner, {"movies", "engine"}, [] {}, &messages);
        profiles.show();
        WhenModal([&](QWidget* modal) {
            auto* window = dynamic_cast<SettingsWindow*>(modal);
            ASSERT_NE(window, nullptr);
            inside(*window);
            if (window->isVisible()) Click(window->CancelButton());
        });
        Click(profiles.PictureButtonAt(ProfileWindow::kSettings));
    };
    settings([&](SettingsWindow& window) {
        EXPECT_EQ(window.Form().Keys().Action(kDefendRow), "Defend");
        EXPECT_EQ(window.KeyTable()->item(kDefendRow, 2)->text(), QStringLiteral("18"));
        window.KeyTable()->setCurrentCell(kDefendRow, 0);
        Click(window.NewKeyButton());
        PressKey(window.KeyTable(), Qt::Key_K, 45);  // X key code 45: input code 37, K
        Click(window.OkButton());
    });
    settings([&](SettingsWindow& window) {
        EXPECT_EQ(window.KeyTable()->item(kDefendRow, 2)->text(), QStringLiteral("37"));
        EXPECT_EQ(window.KeyTable()->item(kDefendRow, 1)->text(), QStringLiteral("K"));
        EXPECT_EQ(window.KeyTable()->item(0, 2)->text(), QStringLiteral("17")) << "the others kept";
    });
    EXPECT_TRUE(messages.shown.empty());

    ProfileWindow profiles(
        game.Folder(), runner, {"movies", "engine"}, [] {}, &messages);
    profiles.show();
    Click(profiles.PictureButtonAt(ProfileWindow::kLogin));
    const std::string autoexec = ReadBytes(game.File("autoexec.cfg"));
    EXPECT_NE(autoexec.find("\"##37\" 0.000000 0.000000 \"Defend\"\r\n"), std::string::npos)
        << autoexec;
    EXPECT_EQ(autoexec.find("\"##18\""), std::string::npos) << autoexec;
    EXPECT_EQ(launcher::ProfileKeyCodes(game.Folder(), "demo")[kDefendRow], "37");
    EXPECT_EQ(ReadBytes(game.File("user.txt")), "demo\r\n");
}

// Pictures of the three forms, for a person to look at: build/.../launcher/forms/
// frontdoor_*.png.
TEST(Frontdoor, ScreenshotsOfTheFormsAreWritten) {
    DemoFolder game;
    RecordingRunner runner;
    RecordingMessageBox messages;
    ProfileWindow profiles(
        game.Folder(), runner, {"movies", "engine"}, [] {}, &messages);
    profiles.show();
    Hover(profiles.PictureButtonAt(ProfileWindow::kLogin));
    SettingsWindow settings(game.Folder(), "demo", messages, nullptr);
    settings.show();
    MessageWindow message(game.Folder(), launcher::Captions::Load(game.Folder()).Line(32), "1",
                          launcher::Encoding::kCodePage, nullptr);
    message.show();
    // A box grown by its text, and one whose text scrolls (a game folder's long path).
    std::string path;
    while (path.size() < 369)
        path += "/Spiele/Duskwold Sammlung";
    const std::string cannot = "\" cannot be written (Permission denied).";
    MessageWindow grown(game.Folder(), "The file \"" + path.substr(0, 100) + cannot, "0",
                        launcher::Encoding::kSystem, nullptr);
    grown.show();
    MessageWindow scrolled(game.Folder(), "The file \"" + path + cannot, "0",
                           launcher::Encoding::kSystem, nullptr);
    scrolled.show();
    const std::pair<QWidget*, const char*> shots[] = {
        {&profiles, "frontdoor_profiles.png"},         {&settings, "frontdoor_settings.png"},
        {&message, "frontdoor_message.png"},           {&grown, "frontdoor_message_grown.png"},
        {&scrolled, "frontdoor_message_scrolled.png"},
    };
    for (const auto& [form, file] : shots) {
        const QPixmap picture = form->grab();
        EXPECT_EQ(picture.size(), form->size()) << file;
        EXPECT_TRUE(picture.save(QString::fromLatin1(file), "PNG")) << file;
    }
}

// Whether a window titled "Duskwold", the console's, is on the display.
bool ConsoleWindowShown() {
    QProcess info;
    info.start(QStringLiteral("xwininfo"), {QStringLiteral("-name"), QStringLiteral("Duskwold")});
    return info.waitForFinished(10000) && info.exitStatus() == QProcess::NormalExit &&
           info.exitCode() == 0;
}

// Under a real X server: the launcher as the program runs it, with the real movie
// player, shows the profile form; its Login starts the real engine host, which has no
// terminal here and so opens a terminal window titled "Duskwold" with the console in
// it; the game ticks (its autosave is written when the yard is entered) and the
// window shows the console's game page, whose blue header and menu bar the screenshot
// (frontdoor_console.png beside the test) holds. The test then ends the host, which
// ends its window.
TEST(RealWindow, LoginFromTheShownProfileFormLeadsToTheConsoleWindow) {
    if (qEnvironmentVariableIsEmpty("FRONTDOOR_REAL_WINDOW") ||
        QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "needs a real X server (the Xvfb test runs it)";
    DemoFolder game;
    launcher::PosixProcessRunner runner;
    int ended = 0;
    launcher_forms::MainWindow main(game.Folder(), runner, {MOVIE_PLAYER_PROGRAM, LITHTECH_PROGRAM},
                                    [&] { ++ended; });
    main.show();
    main.Start();
    ProfileWindow* profiles = main.Profiles();
    ASSERT_NE(profiles, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(profiles));
    ASSERT_NE(profiles->List()->currentItem(), nullptr);
    EXPECT_EQ(profiles->List()->currentItem()->text(), QStringLiteral("demo"));

    Click(profiles->PictureButtonAt(ProfileWindow::kLogin));
    EXPECT_EQ(ended, 1);
    const pid_t host = runner.LastProcessId();
    ASSERT_GT(host, 0);
    EXPECT_EQ(ReadBytes(game.File("user.txt")), "demo\r\n");

    // The window, by its title; the game's autosave; then the game page drawn.
    const auto windowShown = ConsoleWindowShown;
    // The console's blue (the header's and the menu bar's window colour 1; the
    // terminal's colour 4 is #0000ee) covers at least two of the page's rows.
    auto bluePixels = [](const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                if (qRed(pixel) < 40 && qGreen(pixel) < 40 && qBlue(pixel) > 180) ++n;
            }
        }
        return n;
    };
    bool shown = false;
    bool saved = false;
    QImage shot;
    for (int i = 0; i < 1200 && !(shown && saved && bluePixels(shot) > 2 * 120 * 6); ++i) {
        QTest::qWait(100);
        if (!shown) shown = windowShown();
        saved = saved || std::filesystem::exists(game.File("Users/demo/Save/save.hxs"));
        if (shown && i % 10 == 0) {
            shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        }
    }
    EXPECT_TRUE(shown) << "no window titled Duskwold";
    EXPECT_TRUE(saved) << "the game did not tick into the yard";
    EXPECT_GT(bluePixels(shot), 2 * 120 * 6) << "the window shows no console page";
    EXPECT_TRUE(shot.save(QStringLiteral("frontdoor_console.png"), "PNG"));
    std::printf("screenshot: %s/frontdoor_console.png\n",
                std::filesystem::current_path().string().c_str());

    ASSERT_EQ(kill(host, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(waitpid(host, &status, 0), host);
    EXPECT_FALSE(windowShown()) << "the window outlived the host";
}

// Under a real X server: a Login whose game cannot start (empty global templates give
// the profile an empty "global.hxm": the game has no database) leaves the console's
// window up with the game's reason on it (frontdoor_console_failed.png beside the
// test) until a key is pressed there; the test ends the host, which ends its window.
TEST(RealWindow, TheConsoleWindowKeepsTheReasonTheGameDidNotStart) {
    if (qEnvironmentVariableIsEmpty("FRONTDOOR_REAL_WINDOW") ||
        QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "needs a real X server (the Xvfb test runs it)";
    DemoFolder game;
    for (const auto& entry : fs::directory_iterator(game.File("settings"))) {
        if (entry.path().filename().string().rfind("_global_hxm_", 0) == 0) {
            ASSERT_TRUE(launcher::WriteFile(entry.path().string(), ""));
        }
    }
    launcher::PosixProcessRunner runner;
    RecordingMessageBox messages;
    ASSERT_TRUE(launcher::Login(game.Folder(), "demo", runner,
                                {MOVIE_PLAYER_PROGRAM, LITHTECH_PROGRAM}, messages));
    const pid_t host = runner.LastProcessId();
    ASSERT_GT(host, 0);
    bool shown = false;
    for (int i = 0; i < 200 && !shown; ++i) {
        QTest::qWait(100);
        shown = ConsoleWindowShown();
    }
    ASSERT_TRUE(shown) << "no window titled Duskwold";
    // Long after the game gave up, the window and its host are still there.
    QTest::qWait(3000);
    int status = 0;
    EXPECT_EQ(waitpid(host, &status, WNOHANG), 0) << "the host ended without a key";
    EXPECT_TRUE(ConsoleWindowShown()) << "the window closed without a key";
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    EXPECT_TRUE(shot.save(QStringLiteral("frontdoor_console_failed.png"), "PNG"));
    std::printf("screenshot: %s/frontdoor_console_failed.png\n",
                std::filesystem::current_path().string().c_str());

    ASSERT_EQ(kill(host, SIGTERM), 0);
    ASSERT_EQ(waitpid(host, &status, 0), host);
    EXPECT_FALSE(ConsoleWindowShown()) << "the window outlived the host";
}

}  // namespace
