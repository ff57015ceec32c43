#pragma once

#include <QString>

class QCoreApplication;
class QTranslator;

// Loads "qjellybox." directly followed by the locale name (e.g. "qjellybox.de_DE") from directory,
// with Qt's own fallback, which drops the name's suffixes at "_" and "." in turn (de_DE, then de),
// and installs the translator in app, found or not: a missing catalogue is not an error. The
// toolkit's own texts are translated through it from then on.
void installCatalogue(QCoreApplication& app, QTranslator& translator, const QString& localeName,
                      const QString& directory = QStringLiteral("."));
