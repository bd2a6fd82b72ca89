// bmpcodec._native: the package's bridge to the codec module. Every call
// makes its own host session and codec instance (the module's rule: an
// instance per call or per thread) and lets go of the interpreter while the
// module works, so that threads read and write in parallel. Pixels move
// between the module and NumPy arrays without copies of the whole image.
#include "read_call.h"
#include "write_call.h"

#include "tool/bmp_metadata.h"
#include "tool/codec_session.h"
#include "tool/image_files.h"
#include "tool/input_file.h"
#include "tool/output_depth.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace py = pybind11;

namespace pybmp {
namespace {

// The module, loaded once for the life of the process (never unloaded: the
// arrays it filled outlive any call).
std::mutex moduleLock;
// Set under moduleLock and not replaced once it holds a module, which is why Module() can hand out
// a reference that stays good after the lock is released. A failed load leaves it null, so a later
// call may try again.
std::unique_ptr<refhost::ModuleLibrary> loadedModule;
// A plain handle, with no reference counting of its own. The module's initialisation stores a
// reference in it that is not given back, so the class stays alive for RaiseBmpError.
py::handle bmpErrorClass;

void Load(const std::string& path) {
    std::lock_guard<std::mutex> guard(moduleLock);
    if (loadedModule) {
        // Loading the same path again does nothing. A different one is an error, because calls may
        // already be using the first module. The paths are compared as strings.
        if (loadedModule->path() != path) throw std::runtime_error("the codec module is already loaded from " + loadedModule->path());
        return;
    }
    std::string error;
    loadedModule = refhost::ModuleLibrary::Load(path, &error);
    if (!loadedModule) throw py::import_error("cannot load the codec module " + path + ": " + error);
}

const refhost::ModuleLibrary& Module() {
    std::lock_guard<std::mutex> guard(moduleLock);
    if (!loadedModule) throw std::runtime_error("the codec module is not loaded");
    return *loadedModule;
}

[[noreturn]] void RaiseBmpError(VekResult code, const std::string& reason) {
    // The exception object is built by calling the Python class with the code and the reason. That
    // needs the interpreter lock, so callers raise only after their unlocked block has ended. The
    // unsigned cast gives the same number as the ERR_ attributes of this module.
    py::object error = bmpErrorClass(static_cast<uint32_t>(code), reason);
    PyErr_SetObject(bmpErrorClass.ptr(), error.ptr());
    throw py::error_already_set();
}

[[noreturn]] void RaiseSystemError(int systemError, const std::string& path) {
    // Python takes the error from errno, which other calls may have changed since the failure, so
    // the saved value is put back first. It also picks the subclass: ENOENT raises
    // FileNotFoundError.
    errno = systemError;
    PyErr_SetFromErrnoWithFilename(PyExc_OSError, path.c_str());
    throw py::error_already_set();
}

// A view of a bytes-like object held for the length of a call.
class BorrowedBuffer {
public:
    explicit BorrowedBuffer(const py::object& object) {
        // PyBUF_SIMPLE asks for one contiguous run of bytes, so an object that cannot give that
        // raises here. The destructor does not run after a throwing constructor, so a view that
        // was not obtained is not released.
        if (PyObject_GetBuffer(object.ptr(), &view_, PyBUF_SIMPLE) != 0) throw py::error_already_set();
    }
    // Releasing touches a Python object and needs the interpreter lock. Read, Offer and Info
    // therefore keep their Input outside the unlocked block.
    ~BorrowedBuffer() { PyBuffer_Release(&view_); }
    // A copy would release the same view twice.
    BorrowedBuffer(const BorrowedBuffer&) = delete;
    BorrowedBuffer& operator=(const BorrowedBuffer&) = delete;

    const uint8_t* data() const { return static_cast<const uint8_t*>(view_.buf); }
    size_t size() const { return static_cast<size_t>(view_.len); }

private:
    Py_buffer view_{};
};

// A str is a path; anything else must lend its bytes.
struct Input {
    BmpInput bmp;
    // Keeps the bytes that bmp.data points to in place. It lives on the heap, so moving an Input
    // moves the pointer and not the Py_buffer itself.
    std::unique_ptr<BorrowedBuffer> buffer;
};

Input InputOf(const py::object& source) {
    Input input;
    if (py::isinstance<py::str>(source)) {
        input.bmp.path = source.cast<std::string>();
        // C file functions stop at the first null byte, so a path such as "a.bmp", a null and more
        // text would open a.bmp instead of failing.
        if (input.bmp.path.find('\0') != std::string::npos) throw py::value_error("embedded null byte in the path");
        return input;
    }
    input.buffer = std::make_unique<BorrowedBuffer>(source);
    input.bmp.isPath = false;
    input.bmp.data = input.buffer->data();
    input.bmp.size = input.buffer->size();
    return input;
}

// Want::kOfferOnly has no name here, so Python cannot ask for it through Read; header-only reads
// go through Offer.
Want WantOf(const std::string& kind) {
    if (kind == "auto") return Want::kAuto;
    if (kind == "rgb") return Want::kRgb;
    if (kind == "rgba") return Want::kRgba;
    if (kind == "indexed") return Want::kIndexed;
    throw py::value_error("kind must be \"auto\", \"rgb\", \"rgba\" or \"indexed\", not \"" + kind + "\"");
}

// An array that owns `memory`: NumPy frees it with the array.
py::array ArrayOwning(PixelMemory memory, const std::vector<py::ssize_t>& shape) {
    // Taken before the move below, which hands the memory over to the heap object.
    uint8_t* data = memory.get();
    auto owner = std::make_unique<PixelMemory>(std::move(memory));
    py::capsule capsule(owner.get(), [](void* p) { delete static_cast<PixelMemory*>(p); });
    // The capsule owns the object from here on. Releasing only after the capsule exists means that
    // a failure to create it still frees the memory.
    owner.release();
    // With a base object given, NumPy refers to `data` instead of copying it, and the base keeps
    // it alive as long as the array or a view of it exists.
    return py::array(py::dtype::of<uint8_t>(), shape, data, capsule);
}

py::array PaletteArray(const std::vector<uint8_t>& palette) {
    // An empty palette gives a 0 x 3 array, so callers can rely on two dimensions.
    py::array_t<uint8_t> array({static_cast<py::ssize_t>(palette.size() / 3), py::ssize_t{3}});
    if (!palette.empty()) std::memcpy(array.mutable_data(), palette.data(), palette.size());
    return std::move(array);
}

py::tuple Read(const py::object& source, const std::string& kind, uint64_t maxPixels) {
    // The kind is checked before the source is looked at, so a misspelt one is reported without
    // opening anything.
    const Want want = WantOf(kind);
    Input input = InputOf(source);
    const refhost::ModuleLibrary& module = Module();
    ReadOutcome outcome;
    {
        // No Python object may be touched in this block. The buffer behind input.bmp was acquired
        // before it and is released after it, and the lock is taken back even when an exception
        // leaves the block.
        py::gil_scoped_release unlocked;
        outcome = ReadThroughModule(module, input.bmp, want, maxPixels);
    }
    // A system error comes first, since it names the file and becomes an OSError; after that the
    // codec's own result decides.
    if (outcome.systemError != 0) RaiseSystemError(outcome.systemError, input.bmp.path);
    if (outcome.code != kVekOk) RaiseBmpError(outcome.code, outcome.reason);
    DecodedImage& image = outcome.image;
    std::vector<py::ssize_t> shape = {image.height, image.width};
    // Indices come back as H x W without a third axis, the shape PictureOf expects together with a
    // palette, so a result of Read can be passed to Write.
    if (image.channels != 1) shape.push_back(image.channels);
    py::object palette = py::none();
    if (image.channels == 1) palette = PaletteArray(image.palette);
    py::array pixels = ArrayOwning(std::move(image.pixels), shape);
    return py::make_tuple(pixels, palette, py::make_tuple(image.xDpi, image.yDpi), outcome.facts.bitsPerPixel,
                          outcome.facts.compression, outcome.facts.headerSize);
}

const char* KindName(int32_t kind) {
    return kind == kPixelIndexed ? "indexed" : kind == kPixelRGBA ? "rgba" : "rgb";
}

py::tuple Offer(const py::object& source) {
    Input input = InputOf(source);
    const refhost::ModuleLibrary& module = Module();
    OfferOutcome outcome;
    {
        py::gil_scoped_release unlocked;
        outcome = OfferThroughModule(module, input.bmp);
    }
    if (outcome.systemError != 0) RaiseSystemError(outcome.systemError, input.bmp.path);
    if (outcome.code != kVekOk) RaiseBmpError(outcome.code, outcome.reason);
    py::list kinds;
    for (int32_t kind : outcome.kinds) kinds.append(KindName(kind));
    const HeaderFacts& facts = outcome.facts;
    return py::make_tuple(kinds, outcome.size.width, outcome.size.height, facts.bitsPerPixel, facts.compression,
                          facts.headerSize, py::make_tuple(facts.xDpi, facts.yDpi), PaletteArray(facts.palette));
}

std::string Info(const py::object& source, const std::string& name) {
    Input input = InputOf(source);
    const refhost::ModuleLibrary& module = Module();
    int systemError = 0;
    std::string json;
    {
        py::gil_scoped_release unlocked;
        json = InfoJson(module, input.bmp, name, &systemError);
    }
    // Only a system error is turned into an exception here; the function has no result code to
    // check besides it.
    if (systemError != 0) RaiseSystemError(systemError, input.bmp.path);
    return json;
}

// The sides a BMP can have; the reader refuses more.
constexpr py::ssize_t kMaxSide = py::ssize_t{1} << 24;

// What an array holds, checked: uint8, H x W (indices, with a palette of
// up to 256 entries) or H x W x 3 or 4.
PictureView PictureOf(const py::object& object, const py::object& palette) {
    if (!py::isinstance<py::array>(object)) throw py::type_error("the image must be a NumPy array");
    const py::array array = py::reinterpret_borrow<py::array>(object);
    // Both tests are needed: kind 'u' with one byte is uint8, while int8 has kind 'i' and bool has
    // kind 'b'.
    if (array.dtype().kind() != 'u' || array.itemsize() != 1)
        throw py::type_error("the image must be an array of uint8, not " + std::string(py::str(array.dtype())));
    const py::ssize_t dims = array.ndim();
    if (dims != 2 && !(dims == 3 && (array.shape(2) == 3 || array.shape(2) == 4)))
        throw py::value_error("the image must be H x W (palette indices), H x W x 3 (RGB) or H x W x 4 (RGBA)");
    if (array.shape(0) < 1 || array.shape(1) < 1)
        throw py::value_error("an image has at least one row and one column");
    // The limit also keeps later arithmetic in range: the sides fit int32_t, and so does a padded
    // row of 2^24 pixels at 4 bytes, 67108864.
    if (array.shape(0) > kMaxSide || array.shape(1) > kMaxSide)
        throw py::value_error("the image is larger than a BMP can be (2^24 pixels a side)");
    PictureView picture;
    // The pixels are borrowed, so the caller must hold the array as long as the picture is in use.
    // For a reversed array this is still the first element, and the strides below are negative.
    picture.data = static_cast<const uint8_t*>(array.data());
    picture.height = static_cast<int32_t>(array.shape(0));
    picture.width = static_cast<int32_t>(array.shape(1));
    picture.channels = dims == 2 ? 1 : static_cast<int>(array.shape(2));
    picture.rowStride = array.strides(0);
    picture.pixelStride = array.strides(1);
    // A 2-D array has no sample axis; the 1 lets ArraySource::Row recognise its contiguous rows.
    picture.sampleStride = dims == 3 ? array.strides(2) : 1;
    if (dims == 2) {
        if (palette.is_none()) throw py::value_error("an H x W array of palette indices needs a palette");
        // Converts what it can, a list of triples for example, to contiguous uint8. A failed
        // conversion gives an empty object rather than an exception, so that is tested before the
        // shape.
        const auto entries = py::array_t<uint8_t, py::array::c_style | py::array::forcecast>::ensure(palette);
        if (!entries || entries.ndim() != 2 || entries.shape(1) != 3 || entries.shape(0) < 1 || entries.shape(0) > 256)
            throw py::value_error("the palette must be N x 3 (red, green, blue) with 1 to 256 entries");
        // Copied, because the converted array may be a temporary that ends with this block.
        picture.palette.assign(entries.data(), entries.data() + entries.size());
    } else if (!palette.is_none()) {
        throw py::value_error("a palette goes only with an H x W array of palette indices");
    }
    return picture;
}

// A copy of the picture as the tool holds an image.
tool::Image ToolImageOf(const PictureView& picture) {
    tool::Image image;
    image.width = picture.width;
    image.height = picture.height;
    image.channels = picture.channels;
    // rowBytes() depends on the width and channels set above, so the resize has to follow them.
    image.pixels.resize(image.rowBytes() * static_cast<size_t>(image.height));
    uint8_t* out = image.pixels.data();
    // Walks the strides, so a sliced, flipped or transposed array ends up as packed rows, top row
    // first.
    for (int32_t y = 0; y < picture.height; ++y)
        for (int32_t x = 0; x < picture.width; ++x)
            for (int c = 0; c < picture.channels; ++c)
                *out++ = picture.data[y * picture.rowStride + x * picture.pixelStride + c * picture.sampleStride];
    for (size_t i = 0; i + 2 < picture.palette.size(); i += 3)
        image.palette.push_back({picture.palette[i], picture.palette[i + 1], picture.palette[i + 2]});
    return image;
}

// A view of the tool's image, which must outlive it.
PictureView ViewOf(const tool::Image& image, int32_t xDpi, int32_t yDpi) {
    PictureView picture;
    // The pixels are only pointed at, while the palette is copied into the view. The rows are
    // packed and sampleStride keeps its default of 1, so ArraySource can send them in place when
    // their length is a multiple of four.
    picture.data = image.pixels.data();
    picture.height = image.height;
    picture.width = image.width;
    picture.channels = image.channels;
    picture.rowStride = static_cast<ptrdiff_t>(image.rowBytes());
    picture.pixelStride = image.channels;
    for (const auto& entry : image.palette) picture.palette.insert(picture.palette.end(), entry.begin(), entry.end());
    picture.xDpi = xDpi;
    picture.yDpi = yDpi;
    return picture;
}

// Writes the picture as `bmpcodec encode` writes an image: the depth it
// chooses for auto, the image's own palette at 8 bits when it has at most
// 256 colours (only one of more is dithered), and the header with alpha bit
// fields at 32 bits unless `classicHeader`. Runs without the interpreter.
WriteOutcome WriteAsTheToolDoes(const refhost::ModuleLibrary& module, const PictureView& picture, int32_t depth,
                                bool classicHeader, const std::string* path) {
    // Declared outside the block below because `view` may point into them until WriteThroughModule
    // returns.
    tool::Image prepared;
    const PictureView* view = &picture;
    PictureView preparedView;
    // Only these cases need the tool's copy of the image: auto has to look at the pixels, and 8
    // bits need a palette that colour arrays lack. An RGB array at 24 bits, or indices at 8 bits,
    // goes to the module straight from the caller's memory.
    if (depth == tool::kDepthAuto || ((depth == kDepth8 || depth == kDepth8RLE) && picture.channels != 1)) {
        tool::PreparedImage choice = tool::PrepareForDepth(ToolImageOf(picture), depth);
        depth = choice.depth;
        // Moved out before the view is made: `choice` ends with this block, and a view of its
        // image would be left pointing at freed pixels.
        prepared = std::move(choice.image);
        preparedView = ViewOf(prepared, picture.xDpi, picture.yDpi);
        view = &preparedView;
    }
    tool::EncodeSettings settings;
    settings.depth = depth;
    // Uses the depth as settled above, so auto gets the alpha fields too when it ends at 32 bits
    // with alpha.
    settings.alphaBitFields = depth == kDepth32Alpha && !classicHeader;
    return WriteThroughModule(module, *view, settings, path);
}

int32_t DepthOf(const std::string& name) {
    int32_t depth = kDepth24;
    if (!tool::ParseDepth(name, &depth))
        throw py::value_error("depth must be \"auto\", \"8\", \"8rle\", \"16\", \"24\" or \"32\", not \"" + name + "\"");
    return depth;
}

py::object Write(const py::object& array, const std::string& depthName, const py::object& palette, int32_t xDpi,
                 int32_t yDpi, bool classicHeader, const py::object& path) {
    const int32_t depth = DepthOf(depthName);
    PictureView picture = PictureOf(array, palette);
    picture.xDpi = xDpi;
    picture.yDpi = yDpi;
    // The path is converted while the interpreter lock is held, since the block below may use only
    // C++ objects.
    const std::string target = path.is_none() ? std::string() : path.cast<std::string>();
    const refhost::ModuleLibrary& module = Module();
    WriteOutcome outcome;
    {
        py::gil_scoped_release unlocked;
        // A null path asks for the bytes in the outcome; otherwise they go to the file and the
        // function returns None.
        outcome = WriteAsTheToolDoes(module, picture, depth, classicHeader, path.is_none() ? nullptr : &target);
    }
    if (outcome.code != kVekOk) RaiseBmpError(outcome.code, outcome.reason);
    if (!path.is_none()) return py::none();
    return py::bytes(reinterpret_cast<const char*>(outcome.bytes.data()), outcome.bytes.size());
}

// A PNG, PPM, PGM or PAM file (told by its bytes) written as a BMP into
// `target`, as `bmpcodec encode` writes it: the tool's reader, its choice of
// depth, the resolution the file gives; the pixels go to the module through
// the binding's source.
void EncodeImageFile(const std::string& source, const std::string& target, const std::string& depthName,
                     bool classicHeader) {
    const int32_t depth = DepthOf(depthName);
    const refhost::ModuleLibrary& module = Module();
    std::string error;
    WriteOutcome outcome;
    {
        py::gil_scoped_release unlocked;
        std::vector<uint8_t> bytes;
        tool::Image image;
        if (tool::ReadWholeFile(source, &bytes, &error) && tool::DecodeImageBytes(bytes, &image, &error)) {
            const tool::ImageMetadata& metadata = image.metadata;
            int32_t xDpi = 72, yDpi = 72;
            // Both axes must give a resolution, or 72 dpi stands for both. A very low one could
            // round to 0, hence the minimum of 1.
            if (metadata.xPixelsPerMetre > 0 && metadata.yPixelsPerMetre > 0) {
                xDpi = std::max(1, tool::DotsPerInch(metadata.xPixelsPerMetre));
                yDpi = std::max(1, tool::DotsPerInch(metadata.yPixelsPerMetre));
            }
            // The image is moved from here, so `metadata`, a reference into it, must have been
            // read by now. Unlike WriteAsTheToolDoes, this prepares the image at any depth, as it
            // already owns a copy.
            tool::PreparedImage prepared = tool::PrepareForDepth(std::move(image), depth);
            tool::EncodeSettings settings;
            settings.depth = prepared.depth;
            settings.alphaBitFields = prepared.depth == kDepth32Alpha && !classicHeader;
            // The temporary view lasts until the call returns, and `prepared`, whose pixels it
            // points to, outlives it.
            outcome = WriteThroughModule(module, ViewOf(prepared.image, xDpi, yDpi), settings, &target);
        }
    }
    // Tested before the code: after a failed read or decode the module was not called, and the
    // outcome says nothing about it.
    if (!error.empty()) throw py::value_error(error);
    if (outcome.code != kVekOk) RaiseBmpError(outcome.code, outcome.reason);
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    // Buffered data may fail to reach the disk only at the close, so the result of fclose counts
    // as well. release() hands the file over for that and prevents a second close; after a short
    // write the pointer's deleter closes it instead.
    const bool ok = file && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size() &&
                    std::fclose(file.release()) == 0;
    // errno is read before the deleter runs, as closing the file there could change it.
    if (!ok) *error = path + ": cannot write the file: " + std::strerror(errno);
    return ok;
}

// An image written as a PNG, PPM or PAM file (format "png", ...) as
// `bmpcodec decode` writes it, with the resolution, colour space and
// profile of the BMP at `metadataFrom` when it is given.
void WriteImageFile(const std::string& path, const std::string& formatName, const py::object& array,
                    const py::object& palette, const py::object& metadataFrom) {
    // The format is found from a file extension, so a made-up name carries it. Other formats that
    // the lookup may know are turned away below.
    const tool::ImageFormat format = tool::FormatOfPath("x." + formatName);
    if (format != tool::ImageFormat::Png && format != tool::ImageFormat::Ppm && format != tool::ImageFormat::Pam)
        throw py::value_error("the format must be png, ppm or pam, not " + formatName);
    const PictureView picture = PictureOf(array, palette);
    const std::string bmp = metadataFrom.is_none() ? std::string() : metadataFrom.cast<std::string>();
    std::string error;
    bool ok = false;
    {
        py::gil_scoped_release unlocked;
        tool::Image image = ToolImageOf(picture);
        std::vector<uint8_t> bytes;
        ok = bmp.empty() || tool::ReadWholeFile(bmp, &bytes, &error);
        // Only the metadata is taken from that BMP; the pixels are those of the array.
        if (ok && !bmp.empty()) image.metadata = tool::ReadBmpMetadata(bytes).image;
        // The same vector receives the encoded image next, so the BMP's bytes are cleared out
        // first.
        bytes.clear();
        // Each step runs only if the one before succeeded, so `error` holds the message of the
        // first failure and no file is opened for an image that could not be encoded.
        ok = ok && tool::EncodeImageBytes(format, image, &bytes, &error) && WriteBytes(path, bytes, &error);
    }
    if (!ok) throw py::value_error(error);
}

}  // namespace
}  // namespace pybmp

PYBIND11_MODULE(_native, m) {
    using namespace pybmp;
    m.doc() = "The bridge between the bmpcodec package and the codec module.";
    // Runs while _native is still being imported, so bmpcodec._errors has to load without it. If
    // the import fails, importing _native fails too.
    py::object errorClass = py::module_::import("bmpcodec._errors").attr("BmpError");
    // release() gives up ownership without dropping the reference, which keeps the class alive for
    // the rest of the process.
    bmpErrorClass = errorClass.release();

    // Has to be called before the functions below can reach the codec; until then Module() raises
    // a RuntimeError.
    m.def("load", &Load, py::arg("path"), "Loads the codec module at path, once for the process.");
    m.def("read", &Read, py::arg("source"), py::arg("kind"), py::arg("max_pixels"),
          "Reads a BMP (a path as str, or a bytes-like object): (pixels, palette, dpi, bits_per_pixel, "
          "compression, header_size).");
    m.def("offer", &Offer, py::arg("source"),
          "What the reader offers for a BMP, from its headers alone: (kinds, width, height, bits_per_pixel, "
          "compression, header_size, the file's (x, y) dpi or zeros, its palette).");
    m.def("info", &Info, py::arg("source"), py::arg("name"),
          "What `bmpcodec info --json` says of a BMP, as the text of one JSON object.");
    m.def("write", &Write, py::arg("array"), py::arg("depth"), py::arg("palette"), py::arg("x_dpi"),
          py::arg("y_dpi"), py::arg("classic_header"), py::arg("path"),
          "Writes an array as a BMP: into the file at path, or returned as bytes when path is None.");
    m.def("encode_image_file", &EncodeImageFile, py::arg("source"), py::arg("target"), py::arg("depth"),
          py::arg("classic_header"), "Writes a PNG, PPM, PGM or PAM file as a BMP, as `bmpcodec encode` does.");
    m.def("write_image_file", &WriteImageFile, py::arg("path"), py::arg("format"), py::arg("array"),
          py::arg("palette"), py::arg("metadata_from"),
          "Writes a PNG, PPM or PAM file (format \"png\", ...) as `bmpcodec decode` does.");

    // Cast in the same way as in RaiseBmpError, so Python code can compare an error's code with
    // these numbers directly.
    m.attr("ERR_GENERIC") = static_cast<uint32_t>(kErrGeneric);
    m.attr("ERR_OUT_OF_MEMORY") = static_cast<uint32_t>(kErrOutOfMemory);
    m.attr("ERR_END_OF_DATA") = static_cast<uint32_t>(kErrEndOfData);
}
