#include "whole_file.h"

#include "stop_signals.h"

#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

QByteArray folderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

// Where writing through the target's symlinks lands, as the system follows them.
bool throughSymlinks(QByteArray& path)
{
    for (int depth = 0; depth <= 40; ++depth) {
        struct stat link;
        if (::lstat(path.constData(), &link) != 0 || !S_ISLNK(link.st_mode))
            return true;
        QByteArray to(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.constData(), to.data(), to.size());
        if (length < 0)
            return false;
        to.truncate(length);
        path = to.startsWith('/') ? to : folderOf(path) + '/' + to;
    }
    errno = ELOOP;
    return false;
}

// A name of the program's own, short whatever the target's, so that it never is what fails.
QByteArray temporaryIn(const QByteArray& folder)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name = folder + "/.jellybox-sim-";
    for (int i = 0; i < 8; ++i)
        name += letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)];
    return name;
}

QByteArray descriptorPath(int fd)
{
    return "/proc/self/fd/" + QByteArray::number(fd);
}

}  // namespace

int writeAll(int fd, const char* bytes, std::size_t count)
{
    // A full disk shows first as a short write; the next write says why.
    for (std::size_t done = 0; done < count;) {
        const ssize_t wrote = ::write(fd, bytes + done, count - done);
        if (wrote < 0 && errno == EINTR)
            continue;  // a stop signal: what is under way is still finished whole
        if (wrote <= 0)
            return wrote < 0 ? errno : EIO;
        done += static_cast<std::size_t>(wrote);
    }
    return 0;
}

QString systemError(int number)
{
    return QString::fromLocal8Bit(std::strerror(number));
}

WholeFile::WholeFile(QByteArray target) : target(std::move(target)) {}

WholeFile::~WholeFile()
{
    discard();
}

bool WholeFile::fail(const QString& reason)
{
    discard();
    why = reason;
    return false;
}

bool WholeFile::failWith(int number)
{
    return fail(systemError(number));
}

bool WholeFile::open()
{
    struct stat seen;
    if (::stat(target.constData(), &seen) == 0) {
        struct stat out;
        standardOutput = ::fstat(STDOUT_FILENO, &out) == 0 && out.st_dev == seen.st_dev && out.st_ino == seen.st_ino;
        if (S_ISDIR(seen.st_mode))
            return failWith(EISDIR);
        if (!S_ISREG(seen.st_mode) || standardOutput)
            return openStraight();
    } else if (errno != ENOENT) {
        return failWith(errno);  // a symlink loop among them, which cp refuses too
    }
    finalPath = target;
    if (finalPath.endsWith('/'))
        return failWith(EISDIR);
    if (!throughSymlinks(finalPath))
        return failWith(errno);
    folder = folderOf(finalPath);

    struct stat old;
    existed = ::stat(finalPath.constData(), &old) == 0;
    if (existed) {
        // Known now, not after the run, when the replacement would fail or lose what the old
        // file was: a file the user may not write, another name of it, its owner.
        if (::faccessat(AT_FDCWD, finalPath.constData(), W_OK, AT_EACCESS) != 0)
            return failWith(errno);
        if (old.st_nlink > 1)
            return fail(QStringLiteral("it has %1 names (hard links), which a new file would part; remove it first")
                            .arg(old.st_nlink));
        struct stat in;
        if (::stat(folder.constData(), &in) == 0 && (in.st_mode & S_ISVTX) != 0 && ::geteuid() != 0 &&
            old.st_uid != ::geteuid() && in.st_uid != ::geteuid())
            return fail(systemError(EPERM) + QStringLiteral(": another user's file in a sticky folder"));
        owner = old.st_uid;
        group = old.st_gid;
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    return openTemporary();
}

bool WholeFile::openStraight()
{
    straight = true;
    fd = standardOutput ? ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3)
                        : ::open(target.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    return fd >= 0 || failWith(errno);
}

bool WholeFile::openTemporary()
{
    fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // Put in place through its name in /proc; without one, or without files of no name, it
    // takes a temporary name.
    if (fd >= 0 && ::access(descriptorPath(fd).constData(), F_OK) == 0)
        return true;
    if (fd >= 0) {
        ::close(fd);
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return failWith(errno);
    }
    for (int tries = 0; tries < 100; ++tries) {
        temporaryName = temporaryIn(folder);
        fd = ::open(temporaryName.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            removeAtEnd(temporaryName.constData());
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    const int error = errno;
    temporaryName.clear();
    return failWith(error);
}

bool WholeFile::write(const QByteArray& bytes)
{
    const int error = writeAll(fd, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return error == 0 || failWith(error);
}

QByteArray WholeFile::nameForOthers() const
{
    return straight ? QByteArray() : !temporaryName.isEmpty() ? temporaryName : descriptorPath(fd);
}

bool WholeFile::commit()
{
    if (fd < 0)
        return false;
    if (straight) {
        const bool closed = ::close(fd) == 0 || errno == EINTR;
        fd = -1;
        return closed || failWith(errno);
    }
    // A disk that took the bytes only in its cache may still refuse them (NFS, a quota).
    if (::fsync(fd) != 0 || ::fchmod(fd, mode) != 0)
        return failWith(errno);
    // Root keeps another user's file theirs; a user keeps at least its group where a member.
    if (existed && ::fchown(fd, owner, group) != 0 && ::fchown(fd, static_cast<uid_t>(-1), group) != 0 &&
        ::geteuid() == 0)
        return failWith(errno);
    // A signal that would end the program between its two steps waits until it is done.
    HeldStopSignals held;
    if (!temporaryName.isEmpty()) {
        if (::rename(temporaryName.constData(), finalPath.constData()) != 0)
            return failWith(errno);
        forgetAtEnd(temporaryName.constData());
        temporaryName.clear();
    } else if (!linkInPlace()) {
        return failWith(errno);
    }
    ::close(fd);
    fd = -1;
    return true;
}

// The file of no name given the target's, or a temporary one that then replaces the target.
bool WholeFile::linkInPlace()
{
    const QByteArray self = descriptorPath(fd);
    if (!existed) {
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, finalPath.constData(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno != EEXIST)
            return false;
    }
    for (int tries = 0; tries < 100; ++tries) {
        const QByteArray name = temporaryIn(folder);
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        if (::rename(name.constData(), finalPath.constData()) == 0)
            return true;
        const int error = errno;
        ::unlink(name.constData());
        errno = error;
        return false;
    }
    return false;
}

void WholeFile::discard()
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
    if (!temporaryName.isEmpty()) {
        ::unlink(temporaryName.constData());
        forgetAtEnd(temporaryName.constData());
        temporaryName.clear();
    }
}
