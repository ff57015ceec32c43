#pragma once

#include "video_encoder.h"

#include <memory>

class WholeFile;

// VP9 video in WebM, made by the ffmpeg program (Debian's package ffmpeg), which is fed the raw
// frames on a socket and writes them to the file, open, as they come.
OpenedVideo openWebMVideo(const QByteArray& path, std::unique_ptr<WholeFile> file, QSize size, int frameMilliseconds);
