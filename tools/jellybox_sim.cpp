// jellybox-sim: the window's lattice stepped without a timer or a screen; see --help.

#include "headless_lattice.h"
#include "jbnode.h"
#include "measures.h"
#include "progress_line.h"
#include "qt_workarounds.h"
#include "row_output.h"
#include "shared_state.h"
#include "sim_options.h"
#include "stop_signals.h"
#include "video_encoder.h"
#include "view_angle.h"
#include "whole_file.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QImageWriter>

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>
#include <new>

namespace {

void complain(const QString& message)
{
    std::fprintf(stderr, "jellybox-sim: %s\n", qPrintable(oneLine(message)));
}

const char* signalName(int signal)
{
    switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
    }
}

// A run: its files open before the first tick, its ticks, and what it writes at the end.
class SimRun {
public:
    explicit SimRun(const SimOptions& options)
        : options(options), png(options.png), progress(stderr, options.ticks, !options.quiet), end(options.ticks)
    {
        xang = options.xang;
        yang = options.yang;
    }

    int run()
    {
        if (!open())
            return stopSignal() != 0 ? stoppedBeforeTheFirstTick() : 1;
        while (t < end)
            step();
        return finish();
    }

private:
    bool open();
    void step();
    int finish();
    bool finishVideo();
    bool writePng();
    void energyRow() { rows.row("%llu,%.17g\n", static_cast<unsigned long long>(t), latticeEnergy(lattice.nodes())); }
    void stateRows();
    int stoppedBeforeTheFirstTick();
    // A write to the output failed; a reader gone is no failure but a stop.
    bool outputFailed() const { return rows.failed() && !rows.readerGone(); }
    QString outputFailure() const { return QStringLiteral("cannot write the output: %1").arg(rows.error()); }
    // The signal that asked to stop; a reader gone asks as SIGPIPE would.
    int stopAsked() const { return stopSignal() != 0 ? stopSignal() : rows.readerGone() ? SIGPIPE : 0; }
    QString where() const
    {
        return QStringLiteral("tick %1 of %2").arg(static_cast<qulonglong>(t)).arg(static_cast<qulonglong>(options.ticks));
    }

    const SimOptions& options;
    HeadlessLattice lattice;
    WholeFile png;
    std::unique_ptr<VideoEncoder> video;
    RowOutput rows{STDOUT_FILENO};
    ProgressLine progress;
    std::uint64_t t = 0;  // ticks run
    std::uint64_t end;    // where the run ends: a stop or a failure brings it forward
    std::uint64_t frames = 0;
    QString failure;  // why the run could not go on
};

// Files that cannot be written are known before the first tick; so is an output that takes nothing.
bool SimRun::open()
{
    // A stop while a file opens (a pipe with no reader yet) is said as a stop.
    if (!options.png.isEmpty() && !png.open()) {
        if (stopSignal() == 0)
            complain(QStringLiteral("cannot write the image %1: %2").arg(shownName(options.png), png.error()));
        return false;
    }
    if (!options.video.isEmpty()) {
        OpenedVideo opened = openVideo(options.video, JBCanvas->size(), static_cast<int>(options.frameEvery * 10));
        if (!opened.encoder) {
            if (stopSignal() == 0)
                complain(opened.error);
            return false;
        }
        video = std::move(opened.encoder);
    }
    // A picture sent to standard output is all it carries.
    if (png.isStandardOutput() || (video && video->writesStandardOutput()))
        rows.leaveOut();
    // Rows on the same terminal as the progress line would be written into it.
    if (isatty(STDOUT_FILENO) == 1 && isatty(STDERR_FILENO) == 1)
        rows.beforeWriting([this] { progress.clear(); });
    if (options.energyEvery != 0) {
        rows.row("tick,energy\n");
        energyRow();
    }
    if (outputFailed()) {
        complain(outputFailure());
        return false;
    }
    return true;
}

// One tick and its rows. Only the ticks whose dots are written are drawn: the frames and the last.
void SimRun::step()
{
    if (options.turnEvery != 0 && (t + 1) % options.turnEvery == 0)
        xang = wrappedAngle(xang + 1);  // as the window's Left arrow turns it
    const bool frame = video && (t + 1) % options.frameEvery == 0;
    const bool drawn = frame || t + 1 == end;
    lattice.tick(drawn);
    ++t;
    if (frame && video->add(JBCanvas->toImage()))
        ++frames;
    if (options.energyEvery != 0 && t % options.energyEvery == 0)
        energyRow();
    rows.poll();
    progress.update(t, frame);

    if (video && !video->error().isEmpty())
        failure = video->error();
    else if (outputFailed())
        failure = outputFailure();
    if (!failure.isEmpty())
        end = t;
    else if (stopAsked() != 0 && end > t)
        end = drawn ? t : t + 1;  // the dots written are the last tick's: an undrawn one takes one more
}

int SimRun::finish()
{
    progress.finish();
    if (!failure.isEmpty()) {
        // What was to come after is left out: an old image or video stays as it was.
        if (video)
            video->abandon();
        rows.flush();
        complain(QStringLiteral("%1; the run stopped after %2").arg(failure, where()));
        return 1;
    }
    // Each file on its own: one that cannot be written keeps no other from being written.
    const bool videoWritten = !video || finishVideo();
    bool written = (options.png.isEmpty() || writePng()) && videoWritten;
    if (options.energyEvery == 0)
        stateRows();
    rows.flush();
    if (outputFailed()) {
        complain(outputFailure());
        written = false;
    }
    // A stop after the last tick stopped nothing; a reader gone is a stop, said by no line.
    const int stoppedBy = t < options.ticks ? stopAsked() : rows.readerGone() ? SIGPIPE : 0;
    if (stoppedBy != 0 && stoppedBy != SIGPIPE)
        complain(QStringLiteral("stopped by %1 after %2").arg(QString::fromLatin1(signalName(stoppedBy)), where()));
    return !written ? 1 : stoppedBy != 0 ? 128 + stoppedBy : 0;
}

bool SimRun::finishVideo()
{
    if (frames == 0) {
        // Stopped before the first frame: nothing to play, so no file.
        video->abandon();
        complain(QStringLiteral("no frame was made, so %1 is not written").arg(shownName(options.video)));
        return true;
    }
    if (video->finish())
        return true;
    complain(video->error());
    return false;
}

// Encoded first, so that only the writing can fail, and says why in its own words.
bool SimRun::writePng()
{
    const QImage image = JBCanvas->toImage();
    QBuffer encoded;
    encoded.open(QIODevice::WriteOnly);
    QImageWriter writer(&encoded, "png");
    if (image.isNull() || !writer.write(image)) {
        const QString why = image.isNull() ? QStringLiteral("out of memory") : writer.errorString();
        complain(QStringLiteral("cannot make the image %1: %2").arg(shownName(options.png), why));
        png.discard();
        return false;
    }
    if (png.write(encoded.data()) && png.commit())
        return true;
    complain(QStringLiteral("cannot write the image %1: %2").arg(shownName(options.png), png.error()));
    return false;
}

void SimRun::stateRows()
{
    rows.row("i,j,k,px,py,pz,vx,vy,vz,sx,sy\n");
    for (int slot : latticeSlots) {
        const JBNode* n = lattice.nodes()[slot];
        const QPointF s = n->dotPos();
        rows.row("%d,%d,%d,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g\n", slot / 100, slot / 10 % 10,
                 slot % 10, n->pos.x, n->pos.y, n->pos.z, n->vel.x, n->vel.y, n->vel.z, s.x(), s.y());
    }
}

int SimRun::stoppedBeforeTheFirstTick()
{
    complain(QStringLiteral("stopped by %1 before the first tick").arg(QString::fromLatin1(signalName(stopSignal()))));
    return 128 + stopSignal();
}

void outOfMemory()
{
    endNow("jellybox-sim: out of memory\n", 1);
}

// Qt's own last word, in the program's style.
void endOnQtFatal(const char* message)
{
    char line[256];
    std::snprintf(line, sizeof line, "jellybox-sim: %s\n", message);
    endNow(line, 1);
}

}  // namespace

int main(int argc, char** argv)
{
    std::set_new_handler(outOfMemory);
    endOnFatalInsteadOfAborting(endOnQtFatal);
    // Its PNG is Qt's own, built in: no plugin is looked for, which would open every image
    // plugin installed, and under a limit on open files warn of each.
    QCoreApplication::setLibraryPaths({});
    // Bytes as they came: a file's name need be no text in any encoding.
    QList<QByteArray> arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QByteArray(argv[i]);
    const SimRequest request = parseSimArguments(arguments);
    switch (request.kind) {
    case SimRequest::Kind::Error:
        complain(request.text);
        return 2;
    case SimRequest::Kind::Help:
        std::fputs(qPrintable(request.text), stdout);
        if (std::fflush(stdout) == 0)
            return 0;
        complain(QStringLiteral("cannot write the help: %1").arg(systemError(errno)));
        return 1;
    case SimRequest::Kind::Run:
        break;
    }
    catchStopSignals();
    try {
        return SimRun(request.options).run();
    } catch (const std::bad_alloc&) {
        outOfMemory();
    }
}
