/*
 * Runs the built program as a child process and checks that its standard output is five fixed
 * trace lines. The runs cover the offscreen platform, stray arguments, and starting with or
 * without a translation catalogue in the working directory. Another run has no display and no
 * reader for its output. traceOf drives each child: it sets the working directory and locale,
 * reads up to the fifth line, lets a callback inspect the live process by its pid, then kills it.
 * makeCatalogue writes a one-message German .ts file and compiles it with lrelease, for the tests
 * that need a real catalogue, including one that installs it in the test's own application.
 */
#include "catalogue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <unistd.h>

#include <functional>
#include <utility>

namespace {

// The exact output of a normal start: five lines and no sixth, which traceOf's extra short wait
// would catch.
const QByteArray trace = "main-1\nmain0\nmain1\nmain2\nmain3\n";

// Starts the program, reads what it printed up to the fifth line, hands it to whileRunning if
// given, then ends it.
QByteArray traceOf(const QStringList& arguments, const QString& directory = QDir::currentPath(),
                   const QString& lang = QString(), const std::function<void(qint64 pid)>& whileRunning = {})
{
    QProcess program;
    program.setWorkingDirectory(directory);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Both LANG and LC_ALL are set, since LC_ALL overrides LANG; an empty lang leaves the
    // inherited locale untouched.
    if (!lang.isEmpty()) {
        env.insert("LANG", lang);
        env.insert("LC_ALL", lang);
    }
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::SeparateChannels);
    program.start(JB_PROGRAM, arguments);
    if (!program.waitForStarted())
        return "not started";
    QByteArray out;
    // Stops at five newlines, at the child's exit, or after 30 s with nothing new, so a hung child
    // cannot hold the test for ever.
    while (out.count('\n') < 5 && program.state() == QProcess::Running)
        if (program.waitForReadyRead(30000))
            out += program.readAllStandardOutput();
        else
            break;
    // A moment more, so that a sixth line would show; then end it as a user would not.
    program.waitForReadyRead(300);
    out += program.readAllStandardOutput();
    // The callback runs only while the child still lives, so the pid it gets names that child and
    // its /proc entries exist.
    if (whileRunning && program.state() == QProcess::Running)
        whileRunning(program.processId());
    program.kill();
    program.waitForFinished();
    return out;
}

bool makeCatalogue(const QString& directory, const QString& base)
{
    const QString source = directory + "/" + base + ".ts";
    QFile ts(source);
    if (!ts.open(QIODevice::WriteOnly))
        return false;
    ts.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
             "<!DOCTYPE TS>\n<TS version=\"2.1\" language=\"de\">\n<context><name>Probe</name>\n"
             "<message><source>Hello</source><translation>Hallo</translation></message>\n"
             "</context>\n</TS>\n");
    ts.close();
    return QProcess::execute(JB_LRELEASE, {"-silent", source, "-qm", directory + "/" + base + ".qm"}) == 0;
}

}  // namespace

class StartupTest : public QObject {
    Q_OBJECT

private slots:
    void printsExactlyTheFiveTraceLines()
    {
        QCOMPARE(traceOf({"-platform", "offscreen"}), trace);
    }

    void withoutADisplaySaysWhatToDoAndExitsWithOne()
    {
        // No display to reach, and nobody left to read the start-up lines: Qt says why, the
        // program what to do, and it exits with 1, neither aborted nor killed by its own lines.
        int ends[2];
        // A pipe whose read end is closed at once: the child's standard output then has no reader,
        // so every write to it fails.
        QVERIFY(::pipe(ends) == 0);
        ::close(ends[0]);
        const int noReader = ends[1];
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", "");
        env.remove("WAYLAND_DISPLAY");
        program.setProcessEnvironment(env);
        // Runs in the child before the program starts, putting the readerless pipe in place of its
        // standard output.
        program.setChildProcessModifier([noReader] { ::dup2(noReader, STDOUT_FILENO); });
        program.start(JB_PROGRAM, QStringList());
        const bool finished = program.waitForFinished(60000);
        ::close(noReader);
        QVERIFY(finished);
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        const QByteArray said = program.readAllStandardError().trimmed();
        QVERIFY2(said.split('\n').last().startsWith("qjellybox: cannot open its window here: start it in a desktop"),
                 said.constData());
    }

    void leavesEveryArgumentToTheToolkit()
    {
        QCOMPARE(traceOf({"-platform", "offscreen", "--no-such-option", "stray"}), trace);
    }

    void startsWithoutACatalogue()
    {
        QTemporaryDir empty;
        QCOMPARE(traceOf({"-platform", "offscreen"}, empty.path(), "de_DE.UTF-8"), trace);
    }

    void keepsTheCatalogueOfItsLocaleFromItsWorkingDirectory()
    {
        // A translator keeps its catalogue mapped for as long as it lives.
        QTemporaryDir dir;
        QVERIFY(makeCatalogue(dir.path(), "qjellybox.de"));
        // Resolved path, as /proc/<pid>/maps lists files by their real path and the temporary
        // directory may lie behind a symbolic link.
        const QString catalogue = QFileInfo(dir.filePath("qjellybox.de.qm")).canonicalFilePath();
        // Both de_DE and the bare de locale expect the .de catalogue to be loaded and held mapped;
        // French expects none.
        for (const auto& [lang, kept] : {std::pair{"de_DE.UTF-8", true}, {"de.UTF-8", true}, {"fr_FR.UTF-8", false}}) {
            bool mapped = false;
            QCOMPARE(traceOf({"-platform", "offscreen"}, dir.path(), lang, [&](qint64 pid) {
                QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
                mapped = maps.open(QIODevice::ReadOnly) && maps.readAll().contains(catalogue.toLocal8Bit());
            }), trace);
            QVERIFY2(mapped == kept, lang);
        }
    }

    void theToolkitTranslatesThroughTheInstalledCatalogue()
    {
        QTemporaryDir dir;
        QVERIFY(makeCatalogue(dir.path(), "qjellybox.de"));
        QTranslator german;
        installCatalogue(*QCoreApplication::instance(), german, "de_DE", dir.path());
        QCOMPARE(QCoreApplication::translate("Probe", "Hello"), QString("Hallo"));
        QCoreApplication::removeTranslator(&german);
    }
};

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
