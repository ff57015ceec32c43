#include "video_encoder.h"

#include "webm_video.h"
#include "webp_video.h"

OpenedVideo openVideo(const QByteArray& path, QSize size, int frameMilliseconds)
{
    const QByteArray suffix = path.mid(path.lastIndexOf('.')).toLower();
    if (suffix == ".webp")
        return openWebPVideo(path, size, frameMilliseconds);
    if (suffix == ".webm")
        return openWebMVideo(path, size, frameMilliseconds);
    return {nullptr, QStringLiteral("cannot tell the video format of '%1': its name must end in .webp or .webm")
                         .arg(shownName(path))};
}
