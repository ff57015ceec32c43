#pragma once

#include "video_encoder.h"

#include <memory>

class WholeFile;

// A lossless animated WebP made with libwebp: every frame decodes to exactly the pixels it was
// given, and is shown for the same time. The file, open, is written whole when the animation is
// finished.
OpenedVideo openWebPVideo(const QByteArray& path, std::unique_ptr<WholeFile> file, QSize size, int frameMilliseconds);
