// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Decoding of the About window's JPEG pictures with libjpeg's decompression API.
//
// The pictures are embedded resources, but a damaged one must not end the program: every error
// and every warning of the decoder (a truncated file, a bad marker) gives an empty QImage.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace vok {

// RGB picture of the JPEG data; a null QImage when the data is not a sound JPEG picture.
QImage DecodeJpeg(const QByteArray& data);

// DecodeJpeg of a file or Qt resource (":/..."); a null QImage when it cannot be read.
QImage LoadJpeg(const QString& path);

}  // namespace vok
