#include "webp_video.h"

#include "whole_file.h"

#include <QByteArray>

#include <webp/encode.h>

#include <cstring>

namespace {

// Little-endian, as the WebP container stores its numbers.
void append(QByteArray& bytes, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes += static_cast<char>(value >> (8 * i) & 0xff);
}

void appendChunk(QByteArray& bytes, const char* tag, const QByteArray& payload)
{
    bytes.append(tag, 4);
    append(bytes, static_cast<std::uint32_t>(payload.size()), 4);
    bytes += payload;
}

// Every frame encoded whole by libwebp, and the animation put together here. libwebp's muxer
// makes a still picture of an animation of one frame, so that its time is lost; its animation
// encoder, which stores changes between frames, was no smaller here (docs/design.md) and merges
// a frame that repeats the one before into one longer frame. The container is a few fixed
// chunks and one chunk a frame, the bytes the muxer wrote for two frames or more.
class WebPVideo final : public VideoEncoder {
public:
    WebPVideo(const QByteArray& path, std::unique_ptr<WholeFile> file, QSize size, int frameMilliseconds)
        : path(path), file(std::move(file)), size(size), frameMilliseconds(frameMilliseconds)
    {
    }

    bool add(const QImage& frame) override
    {
        if (!error().isEmpty())
            return false;
        const QByteArray encoded = encode(frame);
        if (encoded.isEmpty())
            return false;
        QByteArray header;
        append(header, 0, 3);  // at the top left, whole and opaque: nothing shows through
        append(header, 0, 3);
        append(header, static_cast<std::uint32_t>(size.width() - 1), 3);
        append(header, static_cast<std::uint32_t>(size.height() - 1), 3);
        append(header, static_cast<std::uint32_t>(frameMilliseconds), 3);
        append(header, 0x02, 1);  // drawn over what was there, not blended; left in place
        appendChunk(frames, "ANMF", header + encoded);
        return true;
    }

    bool finish() override
    {
        if (!error().isEmpty())
            return false;
        QByteArray extended;
        append(extended, 0x02, 4);  // an animation
        append(extended, static_cast<std::uint32_t>(size.width() - 1), 3);
        append(extended, static_cast<std::uint32_t>(size.height() - 1), 3);
        QByteArray animation;
        append(animation, 0xffffffff, 4);  // white behind it, as the canvas is
        append(animation, 0, 2);           // over and over, as the cube wobbles on
        QByteArray body("WEBP");
        appendChunk(body, "VP8X", extended);
        appendChunk(body, "ANIM", animation);
        body += frames;
        QByteArray riff;
        appendChunk(riff, "RIFF", body);
        if (!file->write(riff) || !file->commit())
            return fail(QStringLiteral("cannot write the video %1: %2").arg(shownName(path), file->error()));
        return true;
    }

    bool writesStandardOutput() const override { return file->isStandardOutput(); }

    void abandon() override { file->discard(); }

private:
    // The frame's VP8L chunk, lossless; empty after a failure.
    QByteArray encode(const QImage& frame)
    {
        WebPConfig config;
        WebPPicture picture;
        if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) {
            fail(QStringLiteral("libwebp is not the version it was built with"));
            return {};
        }
        config.lossless = 1;
        picture.use_argb = 1;  // lossless works on ARGB; no conversion to YUV
        picture.width = frame.width();
        picture.height = frame.height();
        WebPMemoryWriter written;
        WebPMemoryWriterInit(&written);
        picture.writer = WebPMemoryWrite;
        picture.custom_ptr = &written;
        bool encoded = WebPPictureAlloc(&picture);
        // RGB32 and libwebp's ARGB are both 0xAARRGGBB words, whatever the machine's byte order.
        for (int y = 0; encoded && y < frame.height(); ++y)
            std::memcpy(picture.argb + std::ptrdiff_t(y) * picture.argb_stride, frame.constScanLine(y),
                        std::size_t(frame.width()) * 4);
        encoded = encoded && WebPEncode(&config, &picture);
        const int error = picture.error_code;
        WebPPictureFree(&picture);
        // A still picture: RIFF, its size and WEBP, then the one chunk.
        QByteArray chunk;
        if (encoded && written.size > 12)
            chunk = QByteArray(reinterpret_cast<const char*>(written.mem) + 12, qsizetype(written.size - 12));
        WebPMemoryWriterClear(&written);
        const bool memory = error == VP8_ENC_ERROR_OUT_OF_MEMORY || error == VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY;
        if (chunk.isEmpty())
            fail(QStringLiteral("libwebp cannot encode a frame of %1: %2")
                     .arg(shownName(path), memory ? QStringLiteral("out of memory") : QStringLiteral("error %1").arg(error)));
        return chunk;
    }

    QByteArray path;
    std::unique_ptr<WholeFile> file;  // open from the start, written when the animation is finished
    QSize size;
    int frameMilliseconds;
    QByteArray frames;  // their chunks, as they will be in the file
};

}  // namespace

OpenedVideo openWebPVideo(const QByteArray& path, std::unique_ptr<WholeFile> file, QSize size, int frameMilliseconds)
{
    return {std::make_unique<WebPVideo>(path, std::move(file), size, frameMilliseconds), QString()};
}
