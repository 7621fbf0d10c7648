// Draws the launcher's pictures of the demo game into a "settings" folder: the
// backgrounds of the profile form, the settings form and the message box, the six
// picture buttons in their normal and lit looks, and the switch pictures.
//
//   make_pictures <settings folder>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <cstdio>

namespace {

// Gold marks what stands out: the background frame and title, the lit button and the mark of a
// switch that is on.
const QColor kGold(226, 180, 92);
const QColor kGrey(204, 204, 204);
const QColor kDark(58, 58, 58);

// The size is in pixels, not points, so the text keeps its height inside the fixed rectangles
// whatever the screen's resolution setting.
QFont Serif(int pixels) {
    QFont font(QStringLiteral("Times New Roman"));
    font.setPixelSize(pixels);
    font.setBold(true);
    return font;
}

// The folder must exist already, since QImage::save creates no directories. A failure is printed
// here, so callers only need to carry the result on.
bool Save(const QImage& image, const QString& folder, const char* name) {
    const QString path = folder + QLatin1Char('/') + QLatin1String(name);
    if (image.save(path, "BMP")) return true;
    std::fprintf(stderr, "make_pictures: cannot write %s\n", qPrintable(path));
    return false;
}

// A QImage made from a size starts with uninitialised pixels, so the gradient has to fill the
// whole rectangle before anything else is drawn.
QImage Background(int width, int height, const QString& title, const QString& subtitle) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient dusk(0, 0, 0, height);
    dusk.setColorAt(0.0, QColor(34, 28, 52));
    dusk.setColorAt(0.6, QColor(18, 16, 26));
    dusk.setColorAt(1.0, QColor(8, 8, 10));
    painter.fillRect(image.rect(), dusk);
    painter.setPen(QPen(kGold, 2));
    // drawRect puts the right and bottom lines at x + width and y + height: for 640 x 480 the
    // frame runs from (4, 4) to (635, 475).
    painter.drawRect(image.rect().adjusted(4, 4, -5, -5));
    // An empty title leaves out the subtitle too, giving a plain framed background.
    if (!title.isEmpty()) {
        painter.setFont(Serif(30));
        painter.drawText(QRect(0, 10, width, 40), Qt::AlignCenter, title);
        painter.setPen(kGrey);
        painter.setFont(Serif(13));
        painter.drawText(QRect(0, 42, width, 18), Qt::AlignCenter, subtitle);
    }
    return image;
}

QImage Button(const QString& caption, bool lit) {
    QImage image(200, 44, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), lit ? QColor(74, 60, 34) : kDark);
    painter.setPen(QPen(lit ? kGold : QColor(110, 110, 110), lit ? 2 : 1));
    // With the one-pixel pen the outline covers columns 1 to 198 of 200, leaving one pixel of fill
    // outside it on each side.
    painter.drawRect(image.rect().adjusted(1, 1, -2, -2));
    painter.setPen(lit ? kGold : kGrey);
    painter.setFont(Serif(20));
    painter.drawText(image.rect(), Qt::AlignCenter, caption);
    return image;
}

QImage Switch(bool on) {
    QImage image(16, 16, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), kDark);
    painter.setPen(kGrey);
    painter.drawRect(1, 1, 13, 13);
    // The mark covers pixels 4 to 11 and the outline lies on 1 and 14, so two dark pixels separate
    // them on every side.
    if (on) painter.fillRect(4, 4, 8, 8, kGold);
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    // Needed before any text is drawn, as Qt's fonts depend on it. It also removes the options Qt
    // recognises from argc, so the count is checked afterwards.
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_pictures <settings folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) return 1;
    bool written = Save(Background(640, 480, QStringLiteral("Duskwold"),
                                   QStringLiteral("choose who walks the yard")),
                        folder, "back.bmp");
    // &= still calls Save after an earlier failure, so each picture is attempted and one failure
    // is enough for exit code 1.
    written &= Save(Background(640, 480, QString(), QString()), folder, "options.bmp");
    written &= Save(Background(250, 151, QString(), QString()), folder, "message.bmp");
    const struct {
        const char* normal;
        const char* lit;
        const char* caption;
    } buttons[] = {
        {"Login.bmp", "Login_h.bmp", "Login"},    {"settings.bmp", "settings_h.bmp", "Settings"},
        {"Add.bmp", "Add_h.bmp", "New profile"},  {"duplicate.bmp", "duplicate_h.bmp", "Duplicate"},
        {"delete.bmp", "delete_h.bmp", "Delete"}, {"close.bmp", "close_h.bmp", "Exit"},
    };
    for (const auto& button : buttons) {
        written &= Save(Button(QString::fromLatin1(button.caption), false), folder, button.normal);
        written &= Save(Button(QString::fromLatin1(button.caption), true), folder, button.lit);
    }
    written &= Save(Switch(false), folder, "cb.bmp");
    written &= Save(Switch(true), folder, "cb_h.bmp");
    return written ? 0 : 1;
}
