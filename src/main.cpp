#include "catalogue.h"
#include "qjellybox.h"
#include "toolkit_defaults.h"

#include <QApplication>
#include <QDirIterator>
#include <QIcon>
#include <QImageReader>
#include <QLocale>
#include <QPixmap>
#include <QTranslator>

#include <iostream>

namespace {

// The menu entry's icon at the sizes task bars and window switchers ask for, drawn from it at
// build time. On X11 the window carries these itself.
QIcon programIcon()
{
    QIcon icon;
    for (QDirIterator sides(QStringLiteral(":/icons")); sides.hasNext();) {
        // Told not to guess, the reader asks no image plugin: guessing, it loads every one
        // installed (Qt's SVG library with them), which doubled the icon's cost.
        QImageReader png(sides.next(), "png");
        png.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(png.read()));
    }
    return icon;
}

}  // namespace

int main(int argc, char** argv)
{
    // The trace marks how far start-up came, so each line is flushed as it is written.
    std::cout << "main-1" << std::endl;
    std::cout << "main0" << std::endl;
    setToolkitDefaults(argc, argv);
    QApplication app(argc, argv);  // takes the toolkit's own options; the program has none
    // The Wayland app id, which a desktop matches to the menu entry of that name; on X11 the
    // entry's StartupWMClass names the window's class, the program's own name.
    QGuiApplication::setDesktopFileName(QStringLiteral(JB_APP_ID));
    QApplication::setWindowIcon(programIcon());
    std::cout << "main1" << std::endl;
    QTranslator translator;
    loadCatalogue(translator, QLocale::system().name());
    app.installTranslator(&translator);
    std::cout << "main2" << std::endl;
    QJellyBox box;
    std::cout << "main3" << std::endl;
    box.show();
    return app.exec();
}
