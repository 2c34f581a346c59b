/*
 * Reads and writes images, decoding common JPEG and PNG files and encoding JPEG, PNG and BMP
 * itself, and handing the rest to OpenCV's imgcodecs, which is loaded with dlopen at the first
 * such call. Reading goes by the leading bytes, writing by the extension. A decoder that answers
 * NotOurs sends the same input to the library, while Failed ends in an empty image. Errors in
 * libjpeg and libpng come back by longjmp, so the state needed after a jump is volatile, fixed
 * before setjmp or reached through a pointer set before it.
 */
#include "image_io.h"

#include "image_header.h"
#include "safe_write.h"

#include <dlfcn.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <string_view>
#include <optional>
#include <filesystem>
#include <atomic>
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace corolane {

namespace {

// The flags of cv::imread that we decode ourselves.
constexpr int kUnchanged = -1;  // cv::IMREAD_UNCHANGED
constexpr int kGrey = 0;        // cv::IMREAD_GRAYSCALE
constexpr int kColour = 1;      // cv::IMREAD_COLOR
// The library's limits on a decoded image (CV_IO_MAX_IMAGE_WIDTH, _HEIGHT, _PIXELS).
constexpr long long kMaxSide = 1 << 20;
// Larger images are not decoded here but left to the library and its own refusal.
constexpr long long kMaxPixels = 1 << 30;

// ---- imgcodecs, loaded when a call needs it ----

struct Codecs {
    // The types must agree with the mangled names looked up in codecs(): a cast joins them, so the
    // compiler cannot notice a mismatch.
    cv::Mat (*imread)(const std::string&, int) = nullptr;
    bool (*imwrite)(const std::string&, const cv::_InputArray&, const std::vector<int>&) = nullptr;
    cv::Mat (*imdecode)(const cv::_InputArray&, int) = nullptr;
    bool (*imencode)(const std::string&, const cv::_InputArray&, std::vector<uchar>&, const std::vector<int>&) =
        nullptr;
};

// Atomic, because imageLibraryLoaded() may read it while another thread is still loading the
// library.
std::atomic<bool> g_loaded{false};

// The static initialiser runs once, even with several threads. A failure is kept as well: later
// calls get null without a new attempt or a second message.
const Codecs* codecs() {
    static const Codecs* loaded = [] () -> const Codecs* {
        // The suffix follows the OpenCV headers this is built with, for example 406 for version
        // 4.6, so the library loaded first shares their cv::Mat layout.
        const std::string name =
            "libopencv_imgcodecs.so." + std::to_string(CV_VERSION_MAJOR * 100 + CV_VERSION_MINOR);
        // RTLD_NOW resolves the library's functions here, so a missing dependency shows as a
        // failed load and not in the middle of a later call.
        void* lib = dlopen(name.c_str(), RTLD_NOW | RTLD_GLOBAL);
        if (!lib) lib = dlopen("libopencv_imgcodecs.so", RTLD_NOW | RTLD_GLOBAL);
        if (!lib) {
            std::fprintf(stderr, "Cannot load the image library %s: %s\n", name.c_str(), dlerror());
            return nullptr;
        }
        static Codecs c;
        // C++ functions can only be looked up by their mangled names, which spell out the
        // parameter types and the std::string ABI. A changed signature needs a new name here.
        c.imread = reinterpret_cast<decltype(c.imread)>(
            dlsym(lib, "_ZN2cv6imreadERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEi"));
        c.imwrite = reinterpret_cast<decltype(c.imwrite)>(dlsym(
            lib,
            "_ZN2cv7imwriteERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEERKNS_11_InputArrayERKSt6vectorIiSaIiEE"));
        c.imdecode = reinterpret_cast<decltype(c.imdecode)>(dlsym(lib, "_ZN2cv8imdecodeERKNS_11_InputArrayEi"));
        c.imencode = reinterpret_cast<decltype(c.imencode)>(
            dlsym(lib,
                  "_ZN2cv8imencodeERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEERKNS_11_InputArrayERSt6vectorIhSa"
                  "IhEERKSB_IiSaIiEE"));
        // All four or none: callers test only the pointer to the table, never its single
        // functions.
        if (!c.imread || !c.imwrite || !c.imdecode || !c.imencode) {
            std::fprintf(stderr, "The image library %s lacks its functions\n", name.c_str());
            return nullptr;
        }
        g_loaded = true;
        return &c;
    }();
    return loaded;
}

// Without the library the read gives an empty image, as for a file that cannot be decoded; the
// write and encode calls below give false.
cv::Mat libraryRead(const std::string& path, int flags) {
    const Codecs* c = codecs();
    return c ? c->imread(path, flags) : cv::Mat();
}
cv::Mat libraryDecode(const std::vector<uchar>& bytes, int flags) {
    const Codecs* c = codecs();
    return c ? c->imdecode(bytes, flags) : cv::Mat();
}
bool libraryWrite(const std::string& path, const cv::Mat& image) {
    const Codecs* c = codecs();
    return c && c->imwrite(path, image, std::vector<int>());
}
bool libraryEncode(const std::string& extension, const cv::Mat& image, std::vector<uchar>& bytes) {
    const Codecs* c = codecs();
    return c && c->imencode(extension, image, bytes, std::vector<int>());
}

// ---- where bytes come from and go to ----

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A file to read, or bytes in memory.
struct Source {
    // One of the two is set, and the decoders look at file first. Neither is owned here.
    std::FILE* file = nullptr;
    const std::vector<uchar>* bytes = nullptr;
};

// ---- EXIF orientation, read as the library's reader does ----

// The library reads the first APP1 segment from its seventh byte as a TIFF structure, stops at
// the first entry of the first directory it cannot read, and keeps the first value of each tag.
class ExifOrientation {
public:
    // Keeps only the pointer, so the segment must stay in memory until orientation() returns.
    ExifOrientation(const uchar* data, std::size_t size) : m_data(data), m_size(size) {}

    // An unreadable entry ends the parse but not the result: an orientation found before it still
    // counts, and without one the answer is 1, no turn.
    int orientation() {
        try {
            parse();
        } catch (const Bad&) {
        }
        return m_orientation;
    }

private:
    struct Bad {};

    unsigned u16(std::size_t at) const {
        // Throws instead of reading past the segment, which carries control straight out of
        // parse().
        if (at + 1 >= m_size) throw Bad{};
        return m_intel ? m_data[at] | m_data[at + 1] << 8 : m_data[at] << 8 | m_data[at + 1];
    }
    std::uint32_t u32(std::size_t at) const {
        if (at + 3 >= m_size) throw Bad{};
        const std::uint32_t a = m_data[at], b = m_data[at + 1], c = m_data[at + 2], d = m_data[at + 3];
        return m_intel ? a | b << 8 | c << 16 | d << 24 : a << 24 | b << 16 | c << 8 | d;
    }
    // The value of a tag that points to `count` unsigned rationals, read as the library reads it.
    void rationals(std::size_t entry, int count) const {
        // The numbers are read only for their bounds checks. If one lies outside the segment,
        // parsing ends here and an orientation entry further on is not reached.
        const std::uint32_t at = u32(entry + 8);
        for (int i = 0; i < count; ++i) {
            u32(static_cast<std::size_t>(at) + 8 * i);
            u32(static_cast<std::size_t>(at) + 8 * i + 4);
        }
    }
    void text(std::size_t entry) const {
        const std::uint32_t length = u32(entry + 4);
        const std::uint32_t at = u32(entry + 8);
        // The sum is formed in 64 bits, so a huge length cannot wrap round to a small end.
        if (at > m_size || static_cast<std::uint64_t>(at) + length > m_size) throw Bad{};
    }

    void parse() {
        if (m_size < 1) return;
        if (m_size > 1 && m_data[0] != m_data[1]) return;
        if (m_data[0] != 'I' && m_data[0] != 'M') return;
        // Must be set before the first u16() or u32(), which take the byte order from it.
        m_intel = m_data[0] == 'I';
        if (u16(2) != 0x002A) return;
        // Offsets count from the start of the TIFF structure, not from the start of the file.
        std::size_t at = u32(4);
        const unsigned entries = u16(at);
        at += 2;
        // Each directory entry takes 12 bytes: tag, type, count, and at offset 8 the value or its
        // offset.
        for (unsigned i = 0; i < entries; ++i, at += 12) {
            const unsigned tag = u16(at);
            // Only the orientation is kept. The other tags are listed because reading them can end
            // the parse; unlisted tags are passed over without touching their values.
            switch (tag) {
                case 0x010E:  // image description
                case 0x010F:  // make
                case 0x0110:  // model
                case 0x0131:  // software
                case 0x0132:  // date and time
                case 0x8298:  // copyright
                    text(at);
                    break;
                case 0x0112:  // orientation
                    // A second orientation entry is still stepped over but changes nothing.
                    if (!m_seen) m_orientation = static_cast<int>(u16(at + 8));
                    m_seen = true;
                    break;
                case 0x011A:  // resolutions
                case 0x011B:
                    rationals(at, 1);
                    break;
                case 0x0128:  // resolution unit
                case 0x0213:  // YCbCr positioning
                    u16(at + 8);
                    break;
                case 0x013E:  // white point
                    rationals(at, 2);
                    break;
                case 0x013F:  // primary chromaticities
                case 0x0214:  // reference black and white
                    rationals(at, 6);
                    break;
                case 0x0211:  // YCbCr coefficients
                    rationals(at, 3);
                    break;
                default:
                    break;
            }
        }
    }

    const uchar* m_data;
    std::size_t m_size;
    bool m_intel = false;
    bool m_seen = false;
    int m_orientation = 1;
};

// The library's turn of an image by its EXIF orientation.
void applyOrientation(int orientation, cv::Mat& image) {
    // Flip code 1 mirrors left to right, 0 top to bottom, -1 both. Values 5 to 8 transpose first,
    // so width and height change places. For 6, the top left pixel stays put in the transpose and
    // the flip takes it to the top right: a quarter turn clockwise.
    switch (orientation) {
        case 2:
            cv::flip(image, image, 1);
            break;
        case 3:
            cv::flip(image, image, -1);
            break;
        case 4:
            cv::flip(image, image, 0);
            break;
        case 5:
            cv::transpose(image, image);
            break;
        case 6:
            cv::transpose(image, image);
            cv::flip(image, image, 1);
            break;
        case 7:
            cv::transpose(image, image);
            cv::flip(image, image, -1);
            break;
        case 8:
            cv::transpose(image, image);
            cv::flip(image, image, 0);
            break;
        default:
            break;
    }
}

// With kUnchanged the pixels stay as stored, whatever the EXIF data says.
bool turnsByExif(int flags) { return flags != kUnchanged; }

// ---- JPEG ----

struct JpegError {
    // Must stay the first member: jpegFailed gets a pointer to the manager and casts it to the
    // whole struct.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg requires that this never returns, and its own default would end the process. The jump
// lands at the setjmp of the running encoder or decoder.
void jpegFailed(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }

// Failed means the data is bad and gives an empty image; NotOurs means nothing was decoded here
// and the library should be asked.
enum class Decoded { Done, Failed, NotOurs };

// The library's source for bytes in memory: where they end the decoder suspends, and the rows
// it has not decoded repeat the last one it has.
void sourceStub(j_decompress_ptr) {}
// FALSE means no more data for now. jpeg_read_scanlines then returns without writing a row instead
// of raising an error.
boolean sourceEnds(j_decompress_ptr) { return FALSE; }
void sourceSkip(j_decompress_ptr info, long count) {
    jpeg_source_mgr* src = info->src;
    if (count <= 0) return;
    const std::size_t n = static_cast<std::size_t>(count);
    // A skip past the end just empties the buffer, so the pointer never leaves the data.
    if (n > src->bytes_in_buffer) {
        src->next_input_byte += src->bytes_in_buffer;
        src->bytes_in_buffer = 0;
    } else {
        src->next_input_byte += n;
        src->bytes_in_buffer -= n;
    }
}

// Decodes as the library's JPEG decoder: output colour or grey converted by libjpeg, rows read
// one by one. NotOurs where the library would do something else (CMYK, odd component counts,
// tables left out, sizes it refuses).
Decoded decodeJpeg(const Source& source, int flags, cv::Mat& out) {
    jpeg_decompress_struct info;
    JpegError error;
    jpeg_source_mgr memory{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegFailed;
    jpeg_create_decompress(&info);
    // Everything that lives across the jump is plain or set before it.
    cv::Mat* const result = &out;
    // A plain local changed after setjmp would have an undefined value after a jump; volatile
    // keeps it.
    volatile int outcome = 0;  // 0 failed, 1 done, 2 not ours
    volatile int orientation = 1;
    if (setjmp(error.jump) == 0) {
        if (source.file)
            jpeg_stdio_src(&info, source.file);
        else {
            memory.init_source = sourceStub;
            memory.fill_input_buffer = sourceEnds;
            memory.skip_input_data = sourceSkip;
            memory.resync_to_restart = jpeg_resync_to_restart;
            memory.term_source = sourceStub;
            memory.next_input_byte = source.bytes->data();
            memory.bytes_in_buffer = source.bytes->size();
            info.src = &memory;
        }
        // Has to come before the header is read, since libjpeg drops markers nobody asked for. The
        // limit is high enough to keep a whole segment.
        jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
        jpeg_read_header(&info, TRUE);
        // Works out the output size without starting to decode, so the limits are tested before
        // any pixel memory is reserved.
        jpeg_calc_output_dimensions(&info);
        const long long w = info.output_width, h = info.output_height;
        // Such a stream relies on Huffman tables supplied from elsewhere.
        const bool tablesMissing = !info.ac_huff_tbl_ptrs[0] && !info.ac_huff_tbl_ptrs[1] &&
                                   !info.dc_huff_tbl_ptrs[0] && !info.dc_huff_tbl_ptrs[1];
        if ((info.num_components != 1 && info.num_components != 3) || tablesMissing || w <= 0 || h <= 0 ||
            w > kMaxSide || h > kMaxSide || w * h > kMaxPixels) {
            outcome = 2;
        } else {
            // kUnchanged follows the file: one component stays grey, three become BGR.
            const bool colour = flags == kColour || (flags == kUnchanged && info.num_components > 1);
            if (turnsByExif(flags))
                for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next)
                    if (m->marker == JPEG_APP0 + 1) {
                        // Skips the six-byte identifier. Only the first APP1 segment is looked at,
                        // whatever it holds, so an EXIF segment after another kind of APP1 is
                        // ignored.
                        if (m->data_length > 6) orientation = ExifOrientation(m->data + 6, m->data_length - 6).orientation();
                        break;
                    }
            // Chosen after the header is read and before decompression starts, the only stretch in
            // which libjpeg takes it. JCS_EXT_BGR yields OpenCV's channel order directly.
            info.out_color_space = colour ? JCS_EXT_BGR : JCS_GRAYSCALE;
            info.out_color_components = colour ? 3 : 1;
            result->create(static_cast<int>(h), static_cast<int>(w), colour ? CV_8UC3 : CV_8UC1);
            jpeg_start_decompress(&info);
            const std::size_t rowBytes = static_cast<std::size_t>(w) * (colour ? 3 : 1);
            // Taken from libjpeg's image pool, so jpeg_destroy_decompress frees it, after a jump
            // as well.
            JSAMPARRAY buffer =
                (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                          static_cast<JDIMENSION>(rowBytes), 1);
            // If the data ends before the first row, the image is black instead of showing
            // leftover memory.
            std::memset(buffer[0], 0, rowBytes);
            for (int y = 0; y < static_cast<int>(h); ++y) {
                // The result is not tested on purpose of the buffer's rule: a suspended read
                // leaves the buffer as it was, and the copy below repeats the last decoded row
                // down to the bottom.
                jpeg_read_scanlines(&info, buffer, 1);
                std::memcpy(result->ptr<uchar>(y), buffer[0], rowBytes);
            }
            outcome = 1;
        }
    }
    // Reached after success, refusal and a jump alike, so each way out frees libjpeg's memory.
    jpeg_destroy_decompress(&info);
    if (outcome == 2) return Decoded::NotOurs;
    if (outcome == 0) {
        // Drops a partly filled image, so callers see failure as an empty one.
        out.release();
        return Decoded::Failed;
    }
    // Done once libjpeg is released and no jump can cut across OpenCV's work.
    if (turnsByExif(flags)) applyOrientation(orientation, out);
    return Decoded::Done;
}

// Encodes as the library's JPEG encoder with its defaults: quality 95, baseline, no restart
// intervals, BGR or grey given to libjpeg as they are.
bool encodeJpeg(const cv::Mat& image, std::FILE* file, std::vector<uchar>* bytes) {
    jpeg_compress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegFailed;
    jpeg_create_compress(&info);
    unsigned char* memory = nullptr;
    unsigned long memorySize = 0;
    // libjpeg moves the buffer as it grows and reports its final place and size through these.
    // Reading through the fixed pointers gives the current values after a jump too.
    unsigned char** const memoryAt = &memory;
    unsigned long* const memorySizeAt = &memorySize;
    volatile bool done = false;
    if (setjmp(error.jump) == 0) {
        if (file)
            jpeg_stdio_dest(&info, file);
        else
            jpeg_mem_dest(&info, memoryAt, memorySizeAt);
        info.image_width = static_cast<JDIMENSION>(image.cols);
        info.image_height = static_cast<JDIMENSION>(image.rows);
        info.input_components = image.channels();
        // Must be set before jpeg_set_defaults, which derives the file's colour space from it.
        // Only one or three channels come here, as ours() sees to that.
        info.in_color_space = image.channels() == 3 ? JCS_EXT_BGR : JCS_GRAYSCALE;
        jpeg_set_defaults(&info);
        info.restart_interval = 0;
        // Comes after the defaults, which would otherwise put their own quality back.
        jpeg_set_quality(&info, 95, TRUE);
        jpeg_start_compress(&info, TRUE);
        for (int y = 0; y < image.rows; ++y) {
            // The libjpeg interface lacks const; the rows are only read.
            JSAMPROW row = const_cast<uchar*>(image.ptr<uchar>(y));
            jpeg_write_scanlines(&info, &row, 1);
        }
        jpeg_finish_compress(&info);
        done = true;
    }
    jpeg_destroy_compress(&info);
    // A failed encoding leaves the caller's vector as it was.
    if (done && bytes) bytes->assign(*memoryAt, *memoryAt + *memorySizeAt);
    // libjpeg obtained the buffer with malloc. With a file it is still null, which free accepts.
    std::free(*memoryAt);
    return done;
}

// ---- PNG ----

void pngFromBytes(png_structp png, png_bytep data, png_size_t length) {
    // The pair holds the buffer and the position reached in it.
    auto* at = static_cast<std::pair<const std::vector<uchar>*, std::size_t>*>(png_get_io_ptr(png));
    // png_error does not return but jumps to the decoder's setjmp, so nothing is copied past the
    // end.
    if (at->second + length > at->first->size()) png_error(png, "PNG data ends early");
    std::memcpy(data, at->first->data() + at->second, length);
    at->second += length;
}
void pngToBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* bytes = static_cast<std::vector<uchar>*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + length);
}
void pngFlush(png_structp) {}

// Decodes as the library's PNG decoder: the same libpng transformations for the same output.
Decoded decodePng(const Source& source, int flags, cv::Mat& out) {
    // With no handlers given, libpng reports an error on stderr and jumps to png_jmpbuf.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return Decoded::Failed;
    png_infop info = png_create_info_struct(png);
    png_infop endInfo = png_create_info_struct(png);
    std::pair<const std::vector<uchar>*, std::size_t> at{source.bytes, 0};
    cv::Mat* const result = &out;
    // On the heap: what changes between the jump's setting and a jump must not live in registers.
    const auto rowsAt = std::make_unique<std::vector<uchar*>>();
    // The same codes as in decodeJpeg: 0 failed, 1 done, 2 not ours.
    volatile int outcome = 0;
    if (info && endInfo && setjmp(png_jmpbuf(png)) == 0) {
        if (source.file)
            png_init_io(png, source.file);
        else
            png_set_read_fn(png, &at, pngFromBytes);
        png_read_info(png, info);
        png_uint_32 w = 0, h = 0;
        int bitDepth = 0, colourType = 0, interlace = 0, compression = 0, filter = 0;
        png_get_IHDR(png, info, &w, &h, &bitDepth, &colourType, &interlace, &compression, &filter);
        // Channels the result would have if the file were read unchanged; a palette or RGB image
        // with transparency counts as four.
        int channels = 1;
        if (colourType == PNG_COLOR_TYPE_RGB || colourType == PNG_COLOR_TYPE_PALETTE) {
            png_bytep trans = nullptr;
            int transCount = 0;
            png_color_16p transValues = nullptr;
            png_get_tRNS(png, info, &trans, &transCount, &transValues);
            channels = transCount > 0 ? 4 : 3;
        } else if (colourType == PNG_COLOR_TYPE_GRAY_ALPHA || colourType == PNG_COLOR_TYPE_RGB_ALPHA) {
            channels = 4;
        }
        // These two settle the channel count, so only kUnchanged can leave four channels or 16
        // bits to the library. An RGBA file read with kColour is decoded here without its alpha;
        // read with kUnchanged it goes to the library.
        if (flags == kColour)
            channels = 3;
        else if (flags == kGrey)
            channels = 1;
        const bool native16 = bitDepth == 16 && flags == kUnchanged;
        if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide || static_cast<long long>(w) * h > kMaxPixels ||
            channels == 4 || native16) {
            outcome = 2;
        } else {
            // Keeps the high byte of each sample: 0xABCD becomes 0xAB.
            if (bitDepth == 16) png_set_strip_16(png);
            png_set_strip_alpha(png);
            if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
            // Spreads small samples over the full range, so 15 in a 4-bit image becomes 255.
            if ((colourType & PNG_COLOR_MASK_COLOR) == 0 && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
            const bool colour = channels == 3;
            // Colour to colour only swaps red and blue, grey to colour repeats the sample, and
            // colour to grey weighs red 0.299 and green 0.587, with blue taking the remainder.
            if ((colourType & PNG_COLOR_MASK_COLOR) && colour)
                png_set_bgr(png);
            else if (colour)
                png_set_gray_to_rgb(png);
            else
                png_set_rgb_to_gray(png, 1, 0.299, 0.587);
            // Lets png_read_image make all the passes of an interlaced file over the same rows.
            // Like the settings above, it must precede png_read_update_info.
            png_set_interlace_handling(png);
            png_read_update_info(png, info);
            result->create(static_cast<int>(h), static_cast<int>(w), colour ? CV_8UC3 : CV_8UC1);
            rowsAt->resize(h);
            // libpng writes straight into the image through these, so the rows need no copy
            // afterwards.
            for (png_uint_32 y = 0; y < h; ++y) (*rowsAt)[y] = result->ptr<uchar>(static_cast<int>(y));
            png_read_image(png, rowsAt->data());
            // Reads on to the end chunk, so a file damaged after its pixels fails as a whole.
            png_read_end(png, endInfo);
            outcome = 1;
        }
    }
    // Either info struct may be null if its creation failed, and must then not be handed over.
    png_destroy_read_struct(&png, info ? &info : nullptr, endInfo ? &endInfo : nullptr);
    if (outcome == 2) return Decoded::NotOurs;
    if (outcome == 0) {
        out.release();
        return Decoded::Failed;
    }
    return Decoded::Done;
}

// Encodes as the library's PNG encoder with its defaults: the Sub filter, zlib level 1, the
// run-length strategy.
bool encodePng(const cv::Mat& image, std::FILE* file, std::vector<uchar>* bytes) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows(static_cast<std::size_t>(image.rows));
    // libpng takes writable row pointers but only reads from them when writing.
    for (int y = 0; y < image.rows; ++y) rows[y] = const_cast<uchar*>(image.ptr<uchar>(y));
    std::vector<png_bytep>* const rowsAt = &rows;  // not changed after the jump is set
    volatile bool done = false;
    if (info && setjmp(png_jmpbuf(png)) == 0) {
        if (file)
            png_init_io(png, file);
        else
            png_set_write_fn(png, bytes, pngToBytes, pngFlush);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
        png_set_compression_level(png, Z_BEST_SPEED);
        png_set_compression_strategy(png, Z_RLE);
        const int channels = image.channels();
        // The depth is fixed at 8 bits, which ours() has checked. Anything but one or three
        // channels is written as RGBA.
        png_set_IHDR(png, info, static_cast<png_uint_32>(image.cols), static_cast<png_uint_32>(image.rows), 8,
                     channels == 1   ? PNG_COLOR_TYPE_GRAY
                     : channels == 3 ? PNG_COLOR_TYPE_RGB
                                     : PNG_COLOR_TYPE_RGBA,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        // The header promises RGB while the rows hold BGR, so libpng swaps them on the way out.
        png_set_bgr(png);
        // Acts on 16-bit samples only, so these 8-bit rows pass unchanged.
        png_set_swap(png);
        png_write_image(png, rowsAt->data());
        png_write_end(png, info);
        done = true;
    }
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return done;
}

// ---- BMP, as the library writes it: bottom-up rows padded to 4 bytes, a grey palette for grey ----

void bmpBytes(const cv::Mat& image, std::vector<uchar>& out) {
    const int width = image.cols, height = image.rows, channels = image.channels();
    const int rowBytes = width * channels;
    // Rounds up to a multiple of 4: 5 grey pixels take 8 bytes, and 5 colour pixels, 15 bytes,
    // take 16.
    const int fileStep = (rowBytes + 3) & -4;
    // 256 entries of 4 bytes. The pixels therefore start at 1078 in a grey file and at 54 in a
    // colour one.
    const int paletteSize = channels > 1 ? 0 : 1024;
    const int headerSize = 14 + 40 + paletteSize;
    const std::size_t fileSize = static_cast<std::size_t>(fileStep) * height + headerSize;
    out.clear();
    out.reserve(fileSize);
    // Puts the low byte first whatever the machine's own byte order, as BMP demands.
    const auto word = [&out](unsigned v) {
        out.push_back(static_cast<uchar>(v));
        out.push_back(static_cast<uchar>(v >> 8));
    };
    const auto dword = [&](std::uint32_t v) {
        word(v & 0xFFFF);
        word(v >> 16);
    };
    out.push_back('B');
    out.push_back('M');
    dword(static_cast<std::uint32_t>(fileSize));
    dword(0);
    dword(static_cast<std::uint32_t>(headerSize));
    dword(40);
    dword(static_cast<std::uint32_t>(width));
    // A positive height declares the rows bottom-up, which the loop at the end has to match.
    dword(static_cast<std::uint32_t>(height));
    word(1);
    word(static_cast<unsigned>(channels << 3));
    // Compression, image size, two resolutions and two colour counts, all left at 0: 24 bytes that
    // complete the 40 of the info header.
    for (int i = 0; i < 6; ++i) dword(0);
    if (channels == 1)
        for (int i = 0; i < 256; ++i) {
            out.push_back(static_cast<uchar>(i));
            out.push_back(static_cast<uchar>(i));
            out.push_back(static_cast<uchar>(i));
            out.push_back(0);
        }
    for (int y = height - 1; y >= 0; --y) {
        const uchar* row = image.ptr<uchar>(y);
        // Appends the pixels as they are, since BMP stores blue first like OpenCV.
        out.insert(out.end(), row, row + rowBytes);
        out.insert(out.end(), static_cast<std::size_t>(fileStep - rowBytes), 0);
    }
}

// ---- dispatch ----

enum class Format { Jpeg, Png, Bmp, Other };

Format formatOfExtension(const std::string& name) {
    // Takes a path or a bare extension such as ".png", as encodeImage gets it. Without a dot the
    // format is Other and the library decides.
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos) return Format::Other;
    std::string ext = name.substr(dot + 1);
    // The cast matters because tolower is undefined for negative values, which a plain char can
    // have.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == "jpg" || ext == "jpeg" || ext == "jpe") return Format::Jpeg;
    if (ext == "png") return Format::Png;
    if (ext == "bmp" || ext == "dib") return Format::Bmp;
    return Format::Other;
}

Format formatOfSignature(const uchar* b, std::size_t n) {
    // The length is tested first, so short or empty input is never read past its end. BMP is not
    // recognised here: it is written by this code but read by the library.
    if (n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return Format::Jpeg;
    if (n >= 8 && std::memcmp(b, "\x89PNG\r\n\x1a\n", 8) == 0) return Format::Png;
    return Format::Other;
}

// What we write ourselves: 8-bit grey or colour (and 4 channels in PNG).
bool ours(Format format, const cv::Mat& image) {
    // Anything but 8-bit samples in two dimensions goes to the library.
    if (image.depth() != CV_8U || image.dims != 2) return false;
    const int cn = image.channels();
    if (format == Format::Png) return cn == 1 || cn == 3 || cn == 4;
    if (format == Format::Jpeg || format == Format::Bmp) return cn == 1 || cn == 3;
    return false;
}

// Other flags, or combinations of them, are left to the library.
bool ourFlags(int flags) { return flags == kColour || flags == kGrey || flags == kUnchanged; }

}  // namespace

cv::Mat readImage(const std::string& path, int flags) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) return cv::Mat();  // as the library: nothing to read
    uchar head[8] = {};
    const std::size_t n = std::fread(head, 1, sizeof head, file.get());
    if (n == 0) return cv::Mat();  // empty, or a folder: no library would find an image there
    const Format format = formatOfSignature(head, n);
    // The first bytes were used up by the signature test, so the decoder needs the file rewound.
    // The seek runs only when the first two tests have passed.
    if (format == Format::Other || !ourFlags(flags) || std::fseek(file.get(), 0, SEEK_SET) != 0) {
        // Closed first, because the library opens the path itself.
        file.reset();
        return libraryRead(path, flags);
    }
    cv::Mat image;
    Source source;
    source.file = file.get();
    const Decoded d = format == Format::Jpeg ? decodeJpeg(source, flags, image) : decodePng(source, flags, image);
    file.reset();
    // Reads the file a second time from its start; the decoder left no pixels behind.
    if (d == Decoded::NotOurs) return libraryRead(path, flags);
    return image;
}

cv::Mat decodeImage(const std::vector<uchar>& bytes, int flags) {
    const Format format = formatOfSignature(bytes.data(), bytes.size());
    if (format == Format::Other || !ourFlags(flags)) return libraryDecode(bytes, flags);
    cv::Mat image;
    Source source;
    source.bytes = &bytes;
    const Decoded d = format == Format::Jpeg ? decodeJpeg(source, flags, image) : decodePng(source, flags, image);
    if (d == Decoded::NotOurs) return libraryDecode(bytes, flags);
    return image;
}

bool writeImage(const std::string& path, const cv::Mat& image) {
    if (image.empty()) return false;
    const Format format = formatOfExtension(path);
    // Asked before fopen, which empties an existing file at once.
    if (!ours(format, image)) return libraryWrite(path, image);
    File file(std::fopen(path.c_str(), "wb"));
    if (!file) return false;
    bool done = false;
    if (format == Format::Jpeg) {
        done = encodeJpeg(image, file.get(), nullptr);
    } else if (format == Format::Png) {
        done = encodePng(image, file.get(), nullptr);
    } else {
        std::vector<uchar> bytes;
        bmpBytes(image, bytes);
        done = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    }
    // A full disc shows only when the last bytes leave.
    return std::fclose(file.release()) == 0 && done;
}

bool encodeImage(const std::string& extension, const cv::Mat& image, std::vector<uchar>& bytes) {
    if (image.empty()) return false;
    const Format format = formatOfExtension(extension);
    if (!ours(format, image)) return libraryEncode(extension, image, bytes);
    // pngToBytes and the BMP writer append, so old content must go first.
    bytes.clear();
    if (format == Format::Jpeg) return encodeJpeg(image, nullptr, &bytes);
    if (format == Format::Png) return encodePng(image, nullptr, &bytes);
    bmpBytes(image, bytes);
    return true;
}

bool imageLibraryLoaded() { return g_loaded; }

cv::Mat readImageWithin(const std::string& path, int flags, std::int64_t maxPixels) {
    // The size comes from the header alone, so an image over the limit is refused before its
    // pixels take memory. A product too big for 64 bits is capped by pixels() and refused as well;
    // an unknown size is refused too.
    const std::optional<ImageDimensions> size = imageDimensionsFromHeader(path);
    if (!size || size->pixels() > maxPixels) return cv::Mat();
    // OpenCV throws, for example, when it cannot allocate; the caller sees an empty image instead.
    try {
        return readImage(path, flags);
    } catch (const cv::Exception&) {
        return cv::Mat();
    }
}

bool replaceImageFile(const std::string& path, const cv::Mat& image) {
    std::vector<uchar> bytes;
    try {
        // The image is encoded completely in memory before the file is touched, so a failed
        // encoding leaves the old file alone.
        if (!encodeImage(std::filesystem::path(path).extension().string(), image, bytes)) return false;
    } catch (const cv::Exception&) {
        return false;
    }
    // An empty answer from replaceFile counts as success.
    return replaceFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())).empty();
}

}  // namespace corolane
