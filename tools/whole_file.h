#pragma once

#include <QByteArray>
#include <QString>

#include <cstring>
#include <memory>

class QFile;
class QSaveFile;
class QTemporaryFile;

// A file that is whole or not there: written under another name beside the target (through a
// symlink, beside what it points to) and put in the target's place only once complete, so that
// a full disk, a failing encoder or a stop leaves the old file as it was and nothing else.
// A target that exists and is no regular file (/dev/null, a terminal, a pipe) is written
// straight, as cp writes to one.
class WholeFile {
public:
    // ThisProgram writes the bytes through write(); another Program opens writePath() by name.
    enum class Writer { ThisProgram, Program };

    explicit WholeFile(const QString& target, Writer writer = Writer::ThisProgram);
    ~WholeFile();  // an uncommitted file is thrown away
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    // Known before any work is done: a missing or read-only folder, a folder as the target.
    bool open();
    // For Writer::ThisProgram: all of bytes, or false.
    bool write(const QByteArray& bytes);
    // For Writer::Program: the name to write to.
    QString writePath() const;
    // Puts what was written in the target's place; false leaves the target as it was.
    bool commit();
    void discard();

    // Why the last step failed, as the system says it.
    QString error() const { return why; }

private:
    bool fail(const QString& reason);

    QString target;
    Writer writer;
    QString finalPath;                      // the target, symlinks followed
    bool straight = false;                  // no regular file: written in place
    std::unique_ptr<QSaveFile> save;        // what this program writes to a regular file
    std::unique_ptr<QFile> straightFile;    // what it writes straight
    std::unique_ptr<QTemporaryFile> named;  // the other program's temporary file
    QString why;
};

// What the system says of an errno, for messages about files and the programs that write them.
inline QString systemError(int number)
{
    return QString::fromLocal8Bit(std::strerror(number));
}
