/*
 * Routes Qt's fatal messages to a callback instead of Qt's abort: the message, cut to printable
 * ASCII, goes to it and the process exits with 1; every other message goes to the handler
 * installed before.
 */
#include "qt_workarounds.h"

#include <QString>
#include <QtGlobal>

#include <cstdlib>

namespace {

void (*ending)(const char*) = nullptr;
QtMessageHandler qtHandler = nullptr;

void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtFatalMsg) {
        qtHandler(type, context, message);
        return;
    }
    // Copied without allocating: the fatal message may be that memory ran out.
    char text[200];
    qsizetype length = 0;
    for (QChar c : message) {
        // Stops at 199 characters, leaving the last byte for the terminator.
        if (length + 1 == qsizetype(sizeof text))
            break;
        text[length++] = c.unicode() >= 32 && c.unicode() < 127 ? char(c.unicode()) : ' ';
    }
    text[length] = '\0';
    ending(text);
    std::_Exit(1);
}

}  // namespace

void endOnFatalInsteadOfAborting(void (*end)(const char* qtMessage))
{
    ending = end;
    qtHandler = qInstallMessageHandler(handle);
}
