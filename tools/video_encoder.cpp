/*
 * Picks the video format from the path's suffix, .webp or .webm in any case, opens the file and
 * hands it to the matching encoder. An unknown suffix or a file that fails to open yields a null
 * video and a message naming the path.
 */
#include "video_encoder.h"

#include "webm_video.h"
#include "webp_video.h"
#include "whole_file.h"

OpenedVideo openVideo(const QByteArray& path, QSize size, int frameMilliseconds)
{
    const QByteArray suffix = path.mid(path.lastIndexOf('.')).toLower();
    if (suffix != ".webp" && suffix != ".webm")
        return {nullptr, QStringLiteral("cannot tell the video format of '%1': its name must end in .webp or .webm")
                             .arg(shownName(path))};
    auto file = std::make_unique<WholeFile>(path);
    if (!file->open())
        return {nullptr, QStringLiteral("cannot write the video %1: %2").arg(shownName(path), file->error())};
    return suffix == ".webp" ? openWebPVideo(path, std::move(file), size, frameMilliseconds)
                             : openWebMVideo(path, std::move(file), size, frameMilliseconds);
}
