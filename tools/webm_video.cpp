#include "webm_video.h"

#include "stop_signals.h"
#include "whole_file.h"

#include <QByteArray>

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <optional>
#include <vector>

extern char** environ;

namespace {

// Settings measured for the cube's small dots on white (docs/design.md): VP9's constant quality
// mode at a quality that keeps the dots sharp, and one thread, since the bits of a VP9 stream
// depend on the number of threads and the file must be the same on any machine. bitexact keeps
// the muxer's random segment id and version tags out, so that a rerun writes the same bytes.
QList<QByteArray> ffmpegArguments(const WholeFile& file, QSize size, int frameMilliseconds)
{
    const QByteArray frameSize = QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height());
    const QByteArray rate = "1000/" + QByteArray::number(frameMilliseconds);
    // A file it opens again, to go back and write the index; or a stream, written as it comes.
    const QByteArray name = file.nameForOthers();
    const QByteArray output =
        name.isEmpty() ? "pipe:" + QByteArray::number(file.descriptor()) : "file:" + name;
    // -xerror: ffmpeg 5.1 reports a failure to write the end of the file, then exits with 0.
    return {"ffmpeg", "-nostdin", "-xerror", "-hide_banner", "-loglevel", "error",
            "-f", "rawvideo", "-pixel_format", "rgb24", "-video_size", frameSize, "-framerate", rate,
            "-i", "pipe:0",
            "-c:v", "libvpx-vp9", "-pix_fmt", "yuv420p", "-crf", "30", "-b:v", "0",
            "-deadline", "good", "-cpu-used", "2", "-threads", "1",
            "-fflags", "+bitexact", "-flags", "+bitexact", "-f", "webm", "-y", output};
}

// Starts ffmpeg in a process group of its own, so that a terminal's Ctrl-C reaches only this
// program, which then ends the video at a whole frame; ffmpeg sees the end of its input. It
// reads the frames on its standard input and writes to output, which it inherits.
pid_t startFfmpeg(const QList<QByteArray>& arguments, int input, int output, int messages, int& error)
{
    std::vector<char*> argv;
    for (const QByteArray& a : arguments)
        argv.push_back(const_cast<char*>(a.constData()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, messages, STDERR_FILENO);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // Inherited by ffmpeg alone: the program starts no other.
    ::fcntl(output, F_SETFD, 0);
    pid_t child = -1;
    error = posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ);
    ::fcntl(output, F_SETFD, FD_CLOEXEC);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? child : -1;
}

// A WebM file begins with the EBML magic; anything else is no video, whatever ffmpeg said.
bool looksLikeWebM(int fd)
{
    unsigned char magic[4] = {};
    return ::pread(fd, magic, sizeof magic, 0) == sizeof magic && magic[0] == 0x1a && magic[1] == 0x45 &&
           magic[2] == 0xdf && magic[3] == 0xa3;
}

class WebMVideo final : public VideoEncoder {
public:
    WebMVideo(const QByteArray& path, std::unique_ptr<WholeFile> file, QSize size, int socket, pid_t child,
              std::FILE* messages)
        : path(path), file(std::move(file)), size(size), socket(socket), child(child), messages(messages)
    {
        endAlongWith(child);
    }
    ~WebMVideo() override
    {
        if (child > 0)
            abandon();
        std::fclose(messages);
    }

    bool add(const QImage& frame) override
    {
        if (!error().isEmpty())
            return false;
        if (frame.size() != size)
            return fail(QStringLiteral("a frame of the wrong size for %1").arg(shownName(path)));
        // R, G, B bytes, row after row, as ffmpeg's rgb24 takes them.
        row.resize(std::size_t(size.width()) * 3);
        for (int y = 0; y < size.height(); ++y) {
            const auto* pixels = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
            for (int x = 0; x < size.width(); ++x) {
                row[3 * x] = static_cast<unsigned char>(qRed(pixels[x]));
                row[3 * x + 1] = static_cast<unsigned char>(qGreen(pixels[x]));
                row[3 * x + 2] = static_cast<unsigned char>(qBlue(pixels[x]));
            }
            if (!sendAll(row.data(), row.size()))
                return failed(QStringLiteral("ffmpeg stopped taking frames"));
        }
        return true;
    }

    bool finish() override
    {
        if (!error().isEmpty())
            return false;
        // Its messages are errors only: one means a file not to be trusted, whatever the status.
        if (!reap() || !lastMessage().isEmpty() ||
            (!file->nameForOthers().isEmpty() && !looksLikeWebM(file->descriptor())))
            return failed(QStringLiteral("ffmpeg failed"));
        if (!file->commit())
            return fail(QStringLiteral("cannot write the video %1: %2").arg(shownName(path), file->error()));
        return true;
    }

    bool writesStandardOutput() const override { return file->isStandardOutput(); }

    void abandon() override
    {
        if (child <= 0)
            return;
        ::kill(child, SIGKILL);
        reap();
        file->discard();
    }

private:
    bool sendAll(const unsigned char* bytes, std::size_t count)
    {
        while (count > 0) {
            // A socket rather than a pipe: MSG_NOSIGNAL turns an encoder that died into EPIPE here,
            // not into a SIGPIPE taken for a reader gone.
            const ssize_t sent = ::send(socket, bytes, count, MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR)
                continue;  // a stop signal; the frame is still finished whole
            if (sent <= 0)
                return false;
            bytes += sent;
            count -= static_cast<std::size_t>(sent);
        }
        return true;
    }

    // Ends the input and waits for ffmpeg: true if it ended well.
    bool reap()
    {
        if (socket >= 0)
            ::close(socket);
        socket = -1;
        int status = 0;
        pid_t waited;
        do
            waited = ::waitpid(child, &status, 0);
        while (waited < 0 && errno == EINTR);
        child = -1;
        endAlongWith(0);
        if (waited < 0)
            return false;
        exitStatus = status;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // After a failure: ffmpeg's own last word on it, in one line.
    bool failed(const QString& what)
    {
        if (child > 0)
            reap();
        const int s = exitStatus.value_or(0);
        const QString how = !exitStatus       ? QStringLiteral("lost")
                            : WIFEXITED(s)    ? QStringLiteral("exit status %1").arg(WEXITSTATUS(s))
                            : WIFSIGNALED(s)  ? QStringLiteral("killed by signal %1").arg(WTERMSIG(s))
                                              : QStringLiteral("stopped");
        // It names the file it wrote, which is not the user's.
        QString said = lastMessage();
        if (const QByteArray name = file->nameForOthers(); !name.isEmpty())
            said.replace(QString::fromLocal8Bit(name), shownName(path));
        file->discard();
        return fail(QStringLiteral("%1 (%2) writing the video %3%4")
                        .arg(what, how, shownName(path), said.isEmpty() ? QString() : QStringLiteral(": ") + said));
    }

    QString lastMessage() const
    {
        std::rewind(messages);
        QString last;
        char line[512];
        while (std::fgets(line, sizeof line, messages) != nullptr) {
            const QString text = QString::fromLocal8Bit(line).trimmed();
            if (!text.isEmpty())
                last = text;
        }
        return last;
    }

    QByteArray path;
    std::unique_ptr<WholeFile> file;  // what ffmpeg writes, put in the target's place when it is done
    QSize size;
    int socket;
    pid_t child;
    std::FILE* messages;  // ffmpeg's standard error
    std::optional<int> exitStatus;  // as waitpid() gave it
    std::vector<unsigned char> row;
};

QString missingFfmpeg()
{
    return QStringLiteral("cannot write WebM: the ffmpeg program is not installed (Debian's package ffmpeg)");
}

}  // namespace

OpenedVideo openWebMVideo(const QByteArray& path, std::unique_ptr<WholeFile> file, QSize size, int frameMilliseconds)
{
    // A file that cannot be written was known before, rather than from ffmpeg after the first frame.
    const auto cannotStart = [](int error) {
        return OpenedVideo{nullptr, QStringLiteral("cannot start ffmpeg: %1").arg(systemError(error))};
    };
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return cannotStart(errno);
    // Read back only after a failure: a file, so that ffmpeg can never block on writing it.
    std::FILE* messages = std::tmpfile();
    if (messages == nullptr) {
        const int error = errno;
        ::close(ends[0]);
        ::close(ends[1]);
        return cannotStart(error);
    }
    int error = 0;
    const pid_t child = startFfmpeg(ffmpegArguments(*file, size, frameMilliseconds), ends[1], file->descriptor(),
                                    fileno(messages), error);
    ::close(ends[1]);
    if (child < 0) {
        ::close(ends[0]);
        std::fclose(messages);
        return error == ENOENT ? OpenedVideo{nullptr, missingFfmpeg()} : cannotStart(error);
    }
    return {std::make_unique<WebMVideo>(path, std::move(file), size, ends[0], child, messages), QString()};
}
