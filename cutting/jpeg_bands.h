#pragma once

#include <opencv2/core.hpp>
#include <string>
#include <vector>

// JPEG files of large images written on several threads, with the very bytes of one cv::imencode call.
//
// The library codes a baseline JPEG row of blocks by row of blocks, and nothing but the entropy coder's
// running DC values and its bit position passes from one row to the next. So bands of whole rows can be
// encoded by the library side by side, and their streams joined: the DC of each band's first blocks is
// coded anew against the previous band's last DC values, and the bits are laid end to end.

namespace sectorin {

/// The bytes of cv::imencode(".jpg", image) with the default settings, the image cut into `bands` bands of
/// whole rows of blocks encoded at once (0: as many as there are threads and the size makes worth it). A
/// stream the join does not know (restart markers, tables that differ between bands...) is left to one
/// plain call. Returns the number of bands joined (1: one plain call), 0 when the library cannot encode
/// the image.
int encodeJpeg(const cv::Mat& image, std::vector<uchar>& bytes, int bands = 0);

/// The image cv::imread(path, cv::IMREAD_COLOR) gives. A large baseline JPEG without restart markers nor a
/// turn in its Exif data is decoded by the library in `bands` bands of rows at once (0: as many as there are
/// threads), each cut from the file with one row of blocks more above and below, which are dropped again:
/// the chroma of a row is upsampled from its neighbours. Anything else is left to cv::imread. `bandsRead`,
/// when given, is set to the number of bands (1: one plain call).
cv::Mat readJpegColour(const std::string& path, int bands = 0, int* bandsRead = nullptr);

/// The bytes cv::imwrite writes for `image` as a JPEG with its default settings; large images are
/// encoded by encodeJpeg. False when it cannot be encoded.
bool jpegBytes(const cv::Mat& image, std::vector<uchar>& bytes);

/// Writes `image` as the JPEG file `path` with the bytes of jpegBytes. False when the file cannot be
/// written, as cv::imwrite. The file is replaced whole (corolane::replaceFile): a link at `path` is
/// replaced, never written through.
bool writeJpeg(const std::string& path, const cv::Mat& image);

}  // namespace sectorin
