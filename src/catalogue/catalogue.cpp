/*
 * Loads the program's catalogue for one locale into a translator and hands that translator to the
 * application.
 */
#include "catalogue.h"

#include <QCoreApplication>
#include <QTranslator>

void installCatalogue(QCoreApplication& app, QTranslator& translator, const QString& localeName,
                      const QString& directory)
{
    (void)translator.load(QStringLiteral("qjellybox.") + localeName, directory);
    app.installTranslator(&translator);
}
