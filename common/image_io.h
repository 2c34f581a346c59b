#pragma once
// Reading and writing images in the tools without OpenCV's imgcodecs, whose start-up loads some
// 140 shared libraries (GDAL, poppler, ...): JPEG through libjpeg and PNG through libpng, with
// the settings imgcodecs uses, so files are byte for byte those of cv::imwrite and images pixel
// for pixel those of cv::imread (EXIF orientation included). Any other format, flag or pixel
// type goes to imgcodecs itself, loaded only then.

#include <cstdint>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

namespace corolane {

/// cv::imread(path, flags).
cv::Mat readImage(const std::string& path, int flags);
/// cv::imdecode(bytes, flags).
cv::Mat decodeImage(const std::vector<uchar>& bytes, int flags);
/// cv::imwrite(path, image) with the default settings; false for an empty image.
bool writeImage(const std::string& path, const cv::Mat& image);
/// cv::imencode(extension, image, bytes) with the default settings; false for an empty image.
bool encodeImage(const std::string& extension, const cv::Mat& image, std::vector<uchar>& bytes);

/// The image of `path` (cv::imread(path, flags)), decoded only when its header gives a size of at most
/// `maxPixels`: the decoder would allocate whatever the header claims. Empty when the file is missing,
/// not a regular file, of a format whose header is not read, larger, or cannot be decoded.
cv::Mat readImageWithin(const std::string& path, int flags, std::int64_t maxPixels);
/// Writes `image` as the file `path` with the bytes of cv::imwrite (the extension chooses the format),
/// replaced whole: never written through a link, the earlier file kept on failure. False when the
/// image is empty, cannot be encoded or the file cannot be written.
bool replaceImageFile(const std::string& path, const cv::Mat& image);

/// True once a call had to load imgcodecs (for tests).
bool imageLibraryLoaded();

}  // namespace corolane
