#include "catalogue.h"
#include "qjellybox.h"
#include "qt_workarounds.h"
#include "toolkit_defaults.h"

#include <QApplication>
#include <QDirIterator>
#include <QIcon>
#include <QImageReader>
#include <QLocale>
#include <QPixmap>
#include <QTranslator>
#include <QWindow>

#include <csignal>
#include <cstdio>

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

bool toolkitStarted = false;

// Where Qt cannot start (no display, or none of its kind), it has said why above: this says
// what to do, in place of Qt's advice to reinstall, and the program exits with 1.
void endOnQtFatal(const char* message)
{
    if (toolkitStarted)
        std::fprintf(stderr, "qjellybox: %s\n", message);
    else
        std::fputs("qjellybox: cannot open its window here: start it in a desktop session or over ssh -X, "
                   "or draw the cube without a screen: jellybox-sim --ticks 150 --png cube.png\n",
                   stderr);
}

// A window of fixed size offers no maximise: Qt offers it on every window it decorates, and in
// the hints it gives X11 window managers, whatever the window's size.
void offerNoMaximise(QWidget& window)
{
    if (QWindow* shown = window.windowHandle())
        shown->setFlags(shown->flags() & ~Qt::WindowMaximizeButtonHint);
    else
        window.setWindowFlag(Qt::WindowMaximizeButtonHint, false);
}

}  // namespace

int main(int argc, char** argv)
{
    // The start-up lines go to whoever reads them; a reader gone (qjellybox | head -1) must not
    // end the program.
    std::signal(SIGPIPE, SIG_IGN);
    // The trace marks how far start-up came, so each line is flushed as it is written.
    std::cout << "main-1" << std::endl;
    std::cout << "main0" << std::endl;
    setToolkitDefaults(argc, argv);
    endOnFatalInsteadOfAborting(endOnQtFatal);
    QApplication app(argc, argv);  // takes the toolkit's own options; the program has none
    toolkitStarted = true;
    // The Wayland app id, which a desktop matches to the menu entry of that name; on X11 the
    // entry's StartupWMClass names the window's class, the program's own name.
    QGuiApplication::setDesktopFileName(QStringLiteral(JB_APP_ID));
    QApplication::setWindowIcon(programIcon());
    std::cout << "main1" << std::endl;
    QTranslator translator;
    installCatalogue(app, translator, QLocale::system().name());
    std::cout << "main2" << std::endl;
    QJellyBox box;
    std::cout << "main3" << std::endl;
    offerNoMaximise(box);
    box.show();
    return app.exec();
}
