// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "jpeg_picture.h"

#include <QFile>
#include <csetjmp>
#include <cstdio>
#include <memory>

// clang-format off
// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>
// clang-format on

namespace vok {

namespace {

// Far larger than any logo; a header claiming more is taken for damage, not allocated.
constexpr JDIMENSION MaxSide = 4096;

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// Everything the decoder touches lives behind one pointer that is never changed after setjmp,
// so nothing read after a longjmp sits in a clobbered local.
struct Decoder {
    jpeg_decompress_struct info{};
    ErrorManager error{};
    QImage image;
    bool created = false;
};

[[noreturn]] void FailDecode(j_common_ptr info) {
    auto* error = reinterpret_cast<ErrorManager*>(info->err);
    std::longjmp(error->jump, 1);
}

// Level -1 is a warning about damaged data (libjpeg would go on with made-up pixels); the
// trace levels above it are only chatter.
void OnMessage(j_common_ptr info, int level) {
    if (level < 0) FailDecode(info);
}

void Quiet(j_common_ptr) {}

}  // namespace

QImage DecodeJpeg(const QByteArray& data) {
    if (data.isEmpty()) return {};
    const auto decoder = std::make_unique<Decoder>();
    decoder->info.err = jpeg_std_error(&decoder->error.base);
    decoder->error.base.error_exit = FailDecode;
    decoder->error.base.emit_message = OnMessage;
    decoder->error.base.output_message = Quiet;

    if (setjmp(decoder->error.jump) != 0) {
        if (decoder->created) jpeg_destroy_decompress(&decoder->info);
        return {};
    }

    jpeg_create_decompress(&decoder->info);
    decoder->created = true;
    jpeg_mem_src(&decoder->info, reinterpret_cast<const unsigned char*>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&decoder->info, TRUE);
    decoder->info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&decoder->info);

    const JDIMENSION width = decoder->info.output_width;
    const JDIMENSION height = decoder->info.output_height;
    if (decoder->info.output_components != 3 || width == 0 || height == 0 || width > MaxSide ||
        height > MaxSide) {
        jpeg_destroy_decompress(&decoder->info);
        return {};
    }
    decoder->image = QImage(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB888);
    while (decoder->info.output_scanline < height) {
        JSAMPROW row = decoder->image.scanLine(static_cast<int>(decoder->info.output_scanline));
        jpeg_read_scanlines(&decoder->info, &row, 1);
    }
    jpeg_finish_decompress(&decoder->info);
    jpeg_destroy_decompress(&decoder->info);
    return decoder->image;
}

QImage LoadJpeg(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return DecodeJpeg(file.readAll());
}

}  // namespace vok
