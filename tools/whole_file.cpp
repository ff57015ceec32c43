#include "whole_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

// Where a write through the target's symlinks lands, as QSaveFile finds it.
QString throughSymlinks(const QString& path)
{
    QFileInfo info(path);
    for (int depth = 0; depth < 128 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.filePath();
}

}  // namespace

WholeFile::WholeFile(const QString& target, Writer writer) : target(target), writer(writer) {}

WholeFile::~WholeFile()
{
    discard();
}

bool WholeFile::fail(const QString& reason)
{
    why = reason;
    return false;
}

bool WholeFile::open()
{
    finalPath = throughSymlinks(target);
    const QFileInfo info(finalPath);
    if (info.isDir())
        return fail(systemError(EISDIR));
    // Said as the system says it, where Qt would name the file again.
    if (info.exists() && ::access(QFile::encodeName(finalPath).constData(), W_OK) != 0)
        return fail(systemError(errno));
    straight = info.exists() && !info.isFile();
    if (straight) {
        if (writer == Writer::Program)
            return true;
        straightFile = std::make_unique<QFile>(finalPath);
        // Unbuffered: a device that takes nothing says so at the write, not at a close unheard.
        return straightFile->open(QIODevice::WriteOnly | QIODevice::Unbuffered) || fail(straightFile->errorString());
    }
    if (writer == Writer::ThisProgram) {
        save = std::make_unique<QSaveFile>(finalPath);
        return save->open(QIODevice::WriteOnly) || fail(save->errorString());
    }
    // A name another program can open: hidden beside the target, removed unless committed.
    named = std::make_unique<QTemporaryFile>(info.dir().filePath(QLatin1Char('.') + info.fileName() +
                                                                  QLatin1String(".XXXXXX")));
    if (!named->open())
        return fail(named->errorString());
    named->close();
    return true;
}

bool WholeFile::write(const QByteArray& bytes)
{
    QFileDevice* file = save ? static_cast<QFileDevice*>(save.get()) : straightFile.get();
    // A full disk shows first as a short write with no reason given; the next write says why.
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 wrote = file->write(bytes.constData() + done, bytes.size() - done);
        if (wrote <= 0) {
            const QString reason = file->errorString();
            discard();
            return fail(reason);
        }
        done += wrote;
    }
    return true;
}

QString WholeFile::writePath() const
{
    return straight || !named ? finalPath : named->fileName();
}

bool WholeFile::commit()
{
    if (!why.isEmpty())
        return false;  // thrown away when it failed
    if (save) {
        // Qt 6.4's commit() puts a file whose last bytes found no room in the target's place,
        // and forgets why: flushed first.
        if (!save->flush()) {
            const QString reason = save->errorString();
            discard();
            return fail(reason);
        }
        const bool committed = save->commit();
        const QString reason = save->errorString();
        save.reset();
        return committed || fail(reason);
    }
    if (straightFile) {
        const bool written = straightFile->error() == QFileDevice::NoError;
        const QString reason = straightFile->errorString();
        straightFile.reset();
        return written || fail(reason);
    }
    if (!named)
        return true;  // written straight by the other program
    // The old file's permissions, or a new file's as the umask makes them, not the temporary's.
    struct stat old;
    mode_t mode;
    if (::stat(QFile::encodeName(finalPath).constData(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    const QByteArray from = QFile::encodeName(named->fileName());
    if (::chmod(from.constData(), mode) != 0 ||
        std::rename(from.constData(), QFile::encodeName(finalPath).constData()) != 0)
        return fail(systemError(errno));
    named->setAutoRemove(false);
    named.reset();
    return true;
}

void WholeFile::discard()
{
    save.reset();  // a QSaveFile not committed leaves nothing behind
    straightFile.reset();
    named.reset();  // nor does the temporary file
}
