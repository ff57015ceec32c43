#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <cstddef>

// A file that is whole or not there. A regular file, or a new one, is written as a file of no
// name in the target's folder (O_TMPFILE; where the file system has none, under a short hidden
// name) and put in the target's place only once complete, with the old file's owner and
// permissions: a full disk, a failing encoder, a stop or a kill leaves the old file as it was and
// nothing else. Symlinks are followed, as cp follows them. A target that is no regular file
// (/dev/null, a terminal, a pipe) or is standard output is written straight, as cp writes to one.
// Names are bytes as the system takes them: any but NUL, up to its limits.
class WholeFile {
public:
    explicit WholeFile(QByteArray target);
    ~WholeFile();  // an uncommitted file is thrown away
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    // Known before any work is done: a missing or read-only folder, a folder or a symlink loop as
    // the target, a file that cannot be replaced whole.
    bool open();
    // All of bytes, or false.
    bool write(const QByteArray& bytes);
    // What is being written, for another program to write through.
    int descriptor() const { return fd; }
    // The name under which another program, given descriptor() at the same number, opens the
    // file to write and seek in it; empty for a stream, to be written through descriptor().
    QByteArray nameForOthers() const;
    bool isStandardOutput() const { return standardOutput; }
    // Puts what was written in the target's place; false leaves the target as it was.
    bool commit();
    void discard();

    // Why the last step failed, as the system says it.
    QString error() const { return why; }

private:
    bool fail(const QString& reason);
    bool failWith(int number);
    bool openStraight();
    bool openTemporary();
    bool linkInPlace();

    QByteArray target;
    QByteArray finalPath;  // the target, symlinks followed
    QByteArray folder;
    int fd = -1;
    bool straight = false;       // written in place: no regular file
    bool standardOutput = false;
    bool existed = false;
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    QByteArray temporaryName;  // only where the file system has no files of no name
    QString why;
};

// All of count bytes to fd, going on after a signal: 0, or the errno that stopped it.
int writeAll(int fd, const char* bytes, std::size_t count);

// What the system says of an errno, for messages about files and the programs that write them.
QString systemError(int number);
