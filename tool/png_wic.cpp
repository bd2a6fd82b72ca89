// PNG through the Windows Imaging Component, a part of the system. Palette
// files stay indexed both ways (their transparency kept as the palette's
// alpha), grey files become indices into a palette of greys, everything else
// is read as 8-bit RGB or RGBA; palettes are written with the fewest bits
// per index they need, rows with the adaptive filter, and the resolution,
// an embedded profile or the sRGB tag are kept.
#include "tool/image_files.h"
#include "tool/image_writer.h"
#include "tool/png_chunks.h"
#include "tool/sample_scaling.h"

#include <wincodec.h>
#include <windows.h>

#include <cstring>

namespace tool {
namespace {

// A COM reference, released once.
template <class T>
class Com {
public:
    Com() = default;
    ~Com() {
        if (p_ != nullptr) p_->Release();
    }
    // A copy would release the same reference a second time.
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    T* operator->() const { return p_; }
    T* get() const { return p_; }
    // For calls that fill in a new reference. One already held is not released first, so each
    // object is filled at most once.
    T** out() { return &p_; }

private:
    T* p_ = nullptr;
};

// COM for the calling thread for the length of one call (workers call from
// threads of their own).
class ComScope {
public:
    ComScope() : result_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ~ComScope() {
        // Only a successful CoInitializeEx may be balanced. It fails when the thread already runs
        // COM in another mode; that COM stays usable and is not ours to close.
        if (SUCCEEDED(result_)) CoUninitialize();
    }

private:
    HRESULT result_;
};

// True means failure, so calls can be chained with ||: the first failing call stops the chain, and
// its text is the one left in `error`. On success `error` is untouched.
bool Failed(HRESULT result, const char* what, std::string* error) {
    if (SUCCEEDED(result)) return false;
    char text[96];
    std::snprintf(text, sizeof text, "%s (the imaging component answered 0x%08lX)", what, static_cast<unsigned long>(result));
    *error = text;
    return true;
}

// The frame's pixels in `format`, converted when the frame holds another.
bool CopyAs(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame, const WICPixelFormatGUID& format, UINT stride,
            Image* image, std::string* error) {
    // Lives outside the branch because `source` may point to it until CopyPixels has run.
    Com<IWICFormatConverter> converter;
    IWICBitmapSource* source = frame;
    WICPixelFormatGUID held;
    frame->GetPixelFormat(&held);
    // A caller that passes the frame's own format gets the stored samples without a converter.
    // Only the last resort in Decode asks for a different one.
    if (!IsEqualGUID(held, format)) {
        if (Failed(factory->CreateFormatConverter(converter.out()), "cannot convert the pixels", error) ||
            Failed(converter->Initialize(frame, format, WICBitmapDitherTypeNone, nullptr, 0, WICBitmapPaletteTypeCustom),
                   "cannot convert the pixels", error))
            return false;
        source = converter.get();
    }
    // The image's height must be set before the call; the width counts only through `stride`. Rows
    // come out `stride` bytes apart, with any padding bits still in them.
    std::vector<uint8_t> rows(static_cast<size_t>(stride) * static_cast<size_t>(image->height));
    if (Failed(source->CopyPixels(nullptr, stride, static_cast<UINT>(rows.size()), rows.data()), "cannot read the pixels", error))
        return false;
    image->pixels = std::move(rows);
    return true;
}

// Packed rows of `bits` per index (top bits first) as one byte per index.
void UnpackIndices(const std::vector<uint8_t>& rows, UINT stride, int bits, Image* image) {
    std::vector<uint8_t> indices(image->pixelCount());
    for (int32_t y = 0; y < image->height; ++y) {
        // Each row starts on a whole byte, so the bit position restarts at 0 for every row. With 2
        // bits, x = 5 is bit 10: byte 1, shifted right by 8 - 2 - 2 = 4 and masked with 3.
        const uint8_t* in = rows.data() + static_cast<size_t>(y) * stride;
        for (int32_t x = 0; x < image->width; ++x) {
            const int bit = x * bits;
            indices[static_cast<size_t>(y) * image->width + x] =
                static_cast<uint8_t>((in[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1));
        }
    }
    image->pixels = std::move(indices);
}

// Rows of `bits` a sample as copied (16-bit samples little-endian, as the
// component holds them) as the tool's image: grey as indices into a palette
// of its greys, 16-bit samples rounded to 8 bits, linear samples encoded
// with the sRGB curve; alpha only rounded.
void FinishNative(int bits, UINT stride, bool linear, Image* image) {
    // The caller sets channels, width and height first and leaves the copied rows in `pixels`;
    // they are replaced by tightly packed 8-bit samples.
    const size_t channels = static_cast<size_t>(image->channels);
    const size_t width = static_cast<size_t>(image->width);
    const auto table8 = ColourTable8(linear);
    // The table of 65536 entries is built only when there are 16-bit samples to look up.
    const std::vector<uint8_t> table16 = bits == 16 ? ColourTable16(linear) : std::vector<uint8_t>();
    std::vector<uint8_t> out(image->pixelCount() * channels);
    for (int32_t y = 0; y < image->height; ++y) {
        const uint8_t* in = image->pixels.data() + static_cast<size_t>(stride) * y;
        uint8_t* row = out.data() + width * channels * y;
        for (size_t i = 0; i < width * channels; ++i) {
            // Alpha is the fourth sample of each RGBA pixel. It bypasses the colour tables, as it
            // is a fraction of coverage and not light.
            const bool alpha = channels == 4 && i % 4 == 3;
            if (bits == 16) {
                // The bytes 0x34 0x12 give 0x1234.
                const uint32_t v = uint32_t{in[2 * i]} | uint32_t{in[2 * i + 1]} << 8;
                row[i] = alpha ? Alpha16To8(v) : table16[v];
            } else if (bits == 8) {
                // An 8-bit grey sample stays raw because it becomes an index; the curve goes into
                // the palette below. Applying the table here as well would encode linear greys
                // twice.
                row[i] = alpha || channels == 1 ? in[i] : table8[in[i]];
            } else {
                // Only grey gets here: the callers pass RGB and RGBA with 8 or 16 bits. The
                // unpacking is that of UnpackIndices.
                const size_t bit = i * static_cast<size_t>(bits);
                row[i] = static_cast<uint8_t>((in[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1));
            }
        }
    }
    image->pixels = std::move(out);
    if (channels != 1) return;
    // 16-bit greys were already reduced and encoded by table16, so their palette is the plain ramp
    // of 256 greys. The lower depths still need their levels spread over 0..255 and then encoded:
    // with 2 bits there are 4 levels, and v = 1 gives 255 / 3 = 85, v = 2 gives 170.
    const uint32_t levels = bits == 16 ? 256 : 1u << bits;
    for (uint32_t v = 0; v < levels; ++v) {
        const uint8_t grey = bits == 16 ? static_cast<uint8_t>(v) : table8[v * 255 / (levels - 1)];
        image->palette.push_back({grey, grey, grey});
    }
}

// Sets the size and metadata, then takes the first of three routes that fits the frame's format:
// indices with their palette, grey and true colour as stored, or a conversion to 8-bit RGB or
// RGBA. The stream reads `bytes` in place, so they must stay unchanged until the return; the
// locals are released in reverse order, the frame before the decoder and the stream.
bool Decode(IWICImagingFactory* factory, const std::vector<uint8_t>& bytes, Image* image, std::string* error) {
    Com<IWICStream> stream;
    Com<IWICBitmapDecoder> decoder;
    Com<IWICBitmapFrameDecode> frame;
    if (Failed(factory->CreateStream(stream.out()), "cannot read the PNG", error) ||
        Failed(stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size())),
               "cannot read the PNG", error) ||
        Failed(factory->CreateDecoder(GUID_ContainerFormatPng, nullptr, decoder.out()), "cannot read the PNG", error) ||
        Failed(decoder->Initialize(stream.get(), WICDecodeMetadataCacheOnLoad), "not a PNG file", error) ||
        Failed(decoder->GetFrame(0, frame.out()), "not a PNG file", error))
        return false;
    UINT width = 0, height = 0;
    frame->GetSize(&width, &height);
    // Checked before the size is narrowed to int32_t and before any buffer is made from it.
    if (!CheckImageSize(width, height, error)) return false;
    image->width = static_cast<int32_t>(width);
    image->height = static_cast<int32_t>(height);
    // The chunks are read from the bytes: not every system's component
    // reports them.
    const PngColourChunks chunks = ReadColourChunks(bytes);
    image->metadata.xPixelsPerMetre = chunks.xPixelsPerMetre;
    image->metadata.yPixelsPerMetre = chunks.yPixelsPerMetre;
    image->metadata.srgb = chunks.srgb;
    // An sRGB or iCCP chunk outranks gAMA, so a gamma of 1.0 counts only when neither is there.
    const bool linear = !chunks.srgb && !chunks.iccp && IsLinearGamma(chunks.gamma);

    WICPixelFormatGUID format;
    frame->GetPixelFormat(&format);
    struct Indexed {
        const GUID* format;
        int bits;
    };
    const Indexed kIndexed[] = {{&GUID_WICPixelFormat1bppIndexed, 1}, {&GUID_WICPixelFormat2bppIndexed, 2},
                                {&GUID_WICPixelFormat4bppIndexed, 4}, {&GUID_WICPixelFormat8bppIndexed, 8}};
    for (const Indexed& indexed : kIndexed) {
        if (!IsEqualGUID(format, *indexed.format)) continue;
        Com<IWICPalette> palette;
        UINT count = 0;
        if (Failed(factory->CreatePalette(palette.out()), "cannot read the palette", error) ||
            Failed(frame->CopyPalette(palette.get()), "cannot read the palette", error) ||
            Failed(palette->GetColorCount(&count), "cannot read the palette", error))
            return false;
        std::vector<WICColor> colours(count);
        // The vector has to be sized from GetColorCount first, since GetColors fills the caller's
        // array.
        palette->GetColors(count, colours.data(), &count);
        bool transparent = false;
        const auto table8 = ColourTable8(linear);
        for (WICColor colour : colours) {
            // A WICColor is 0xAARRGGBB: 0x80FF0000 is red 255, green 0, blue 0 with alpha 128. The
            // curve is applied to the palette entries, so the indices stay as they are.
            image->palette.push_back({table8[uint8_t(colour >> 16)], table8[uint8_t(colour >> 8)], table8[uint8_t(colour)]});
            image->paletteAlpha.push_back(uint8_t(colour >> 24));
            transparent = transparent || (colour >> 24) != 255;
        }
        // An empty paletteAlpha stands for a fully opaque palette; Encode likewise takes a missing
        // entry as 255.
        if (!transparent) image->paletteAlpha.clear();
        image->channels = 1;
        // Rounded up to whole bytes: 5 pixels of 2 bits are 10 bits, (10 + 7) / 8 = 2 bytes.
        const UINT stride = (width * static_cast<UINT>(indexed.bits) + 7) / 8;
        if (!CopyAs(factory, frame.get(), format, stride, image, error)) return false;
        // At 8 bits the stride equals the width, so the rows already hold one byte per index.
        if (indexed.bits < 8) UnpackIndices(image->pixels, stride, indexed.bits, image);
        return true;
    }
    // Grey and 16-bit formats are taken as stored and reduced here, the same
    // way as on every platform (not every system's component converts them).
    struct Native {
        const GUID* format;
        int channels;
        int bits;
    };
    const Native kNative[] = {
        {&GUID_WICPixelFormatBlackWhite, 1, 1}, {&GUID_WICPixelFormat2bppGray, 1, 2}, {&GUID_WICPixelFormat4bppGray, 1, 4},
        {&GUID_WICPixelFormat8bppGray, 1, 8},   {&GUID_WICPixelFormat16bppGray, 1, 16}, {&GUID_WICPixelFormat48bppRGB, 3, 16},
        {&GUID_WICPixelFormat64bppRGBA, 4, 16}, {&GUID_WICPixelFormat24bppRGB, 3, 8},   {&GUID_WICPixelFormat32bppRGBA, 4, 8},
    };
    for (const Native& native : kNative) {
        if (!IsEqualGUID(format, *native.format)) continue;
        // The bits of all channels count here: 5 pixels of 48 bits are 240 bits, 30 bytes.
        const UINT stride = (width * static_cast<UINT>(native.channels * native.bits) + 7) / 8;
        if (!CopyAs(factory, frame.get(), format, stride, image, error)) return false;
        // Has to be set before FinishNative, which works out its row length and the place of alpha
        // from it.
        image->channels = native.channels;
        FinishNative(native.bits, stride, linear, image);
        return true;
    }
    Com<IWICComponentInfo> info;
    Com<IWICPixelFormatInfo2> pixelInfo;
    // Stays TRUE when the component cannot describe the format: an unneeded alpha channel costs
    // memory, while a dropped one would lose transparency.
    BOOL alpha = TRUE;
    if (SUCCEEDED(factory->CreateComponentInfo(format, info.out())) &&
        SUCCEEDED(info->QueryInterface(IID_IWICPixelFormatInfo2, reinterpret_cast<void**>(pixelInfo.out()))))
        pixelInfo->SupportsTransparency(&alpha);
    image->channels = alpha ? 4 : 3;
    const UINT stride = width * static_cast<UINT>(image->channels);
    if (!CopyAs(factory, frame.get(), alpha ? GUID_WICPixelFormat32bppRGBA : GUID_WICPixelFormat24bppRGB, stride, image,
                error))
        return false;
    // The conversion gives 8-bit samples but leaves linear light as it is, so the curve is still
    // applied here.
    FinishNative(8, stride, linear, image);
    return true;
}

void SetOption(IPropertyBag2* options, const wchar_t* name, VARTYPE type, BYTE value) {
    PROPBAG2 option = {};
    option.pstrName = const_cast<LPOLESTR>(name);
    VARIANT v;
    VariantInit(&v);
    v.vt = type;
    v.bVal = value;
    options->Write(1, &option, &v);
}

// The image's rows as the encoder takes them: packed indices, BGR or BGRA.
std::vector<uint8_t> EncoderRows(const Image& image, int bits, UINT* stride) {
    // `bits` counts only for an indexed image; RGB and RGBA keep one byte a sample and have red
    // and blue swapped, to match the BGR formats chosen in Encode.
    const size_t width = static_cast<size_t>(image.width);
    *stride = image.indexed() ? static_cast<UINT>((width * bits + 7) / 8) : static_cast<UINT>(width * image.channels);
    // Must start as zeros, because the indices are ORed into their bytes and the padding bits at a
    // row's end are not written.
    std::vector<uint8_t> rows(static_cast<size_t>(*stride) * static_cast<size_t>(image.height), 0);
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t* in = image.pixels.data() + image.rowBytes() * static_cast<size_t>(y);
        uint8_t* out = rows.data() + static_cast<size_t>(*stride) * y;
        for (size_t x = 0; x < width; ++x) {
            if (image.indexed()) {
                // With 4 bits, x = 2 is bit 8, the upper half of byte 1, and x = 3 is bit 12, its
                // lower half. An index must be below 1 << bits, or it would spill into the pixel
                // before it.
                const size_t bit = x * bits;
                out[bit / 8] = static_cast<uint8_t>(out[bit / 8] | in[x] << (8 - bits - bit % 8));
            } else {
                const uint8_t* p = in + x * image.channels;
                uint8_t* q = out + x * image.channels;
                q[0] = p[2];
                q[1] = p[1];
                q[2] = p[0];
                if (image.channels == 4) q[3] = p[3];
            }
        }
    }
    return rows;
}

// The component wants its calls in this order: options, Initialize, size, pixel format, palette
// and resolution, pixels, then the commit of the frame and last that of the encoder. The finished
// file is gathered in memory and copied to `bytes`.
bool Encode(IWICImagingFactory* factory, const Image& image, std::vector<uint8_t>* bytes, std::string* error) {
    // Created with TRUE below, so the stream owns its global memory and frees it on the last
    // release; nothing here may free it as well.
    Com<IStream> memory;
    Com<IWICBitmapEncoder> encoder;
    Com<IWICBitmapFrameEncode> frame;
    Com<IPropertyBag2> options;
    if (Failed(CreateStreamOnHGlobal(nullptr, TRUE, memory.out()), "out of memory", error) ||
        Failed(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.out()), "cannot make the PNG", error) ||
        Failed(encoder->Initialize(memory.get(), WICBitmapEncoderNoCache), "cannot make the PNG", error) ||
        Failed(encoder->CreateNewFrame(frame.out(), options.out()), "cannot make the PNG", error))
        return false;
    // Options count only when they are in the bag before the frame's Initialize takes it.
    SetOption(options.get(), L"FilterOption", VT_UI1, WICPngFilterAdaptive);
    SetOption(options.get(), L"InterlaceOption", VT_BOOL, 0);
    if (Failed(frame->Initialize(options.get()), "cannot make the PNG", error) ||
        Failed(frame->SetSize(static_cast<UINT>(image.width), static_cast<UINT>(image.height)), "cannot make the PNG", error))
        return false;
    const size_t entries = image.palette.size();
    // PNG has no depths between these: 3 entries take 2 bits, 5 take 4 and 17 take 8.
    const int bits = entries <= 2 ? 1 : entries <= 4 ? 2 : entries <= 16 ? 4 : 8;
    // Looked up by the number of bits, so only 1, 2, 4 and 8 hold a format; `bits` has no other
    // value.
    const GUID* kIndexed[] = {nullptr, &GUID_WICPixelFormat1bppIndexed, &GUID_WICPixelFormat2bppIndexed, nullptr,
                              &GUID_WICPixelFormat4bppIndexed, nullptr, nullptr, nullptr, &GUID_WICPixelFormat8bppIndexed};
    WICPixelFormatGUID format = image.indexed() ? *kIndexed[bits]
                                : image.channels == 4 ? GUID_WICPixelFormat32bppBGRA : GUID_WICPixelFormat24bppBGR;
    // SetPixelFormat may replace the format by the nearest one it supports. The rows are packed
    // for the one asked for, so a replacement has to be refused and not written.
    const WICPixelFormatGUID wanted = format;
    if (Failed(frame->SetPixelFormat(&format), "cannot make the PNG", error)) return false;
    if (!IsEqualGUID(format, wanted)) {
        *error = "the imaging component cannot write this kind of PNG";
        return false;
    }
    if (image.indexed()) {
        Com<IWICPalette> palette;
        std::vector<WICColor> colours;
        for (size_t i = 0; i < entries; ++i) {
            const auto& e = image.palette[i];
            // paletteAlpha may be shorter than the palette or empty; entries past its end are
            // opaque.
            const WICColor alpha = i < image.paletteAlpha.size() ? image.paletteAlpha[i] : 255;
            colours.push_back(alpha << 24 | WICColor{e[0]} << 16 | WICColor{e[1]} << 8 | e[2]);
        }
        if (Failed(factory->CreatePalette(palette.out()), "cannot make the palette", error) ||
            Failed(palette->InitializeCustom(colours.data(), static_cast<UINT>(colours.size())), "cannot make the palette", error) ||
            Failed(frame->SetPalette(palette.get()), "cannot make the palette", error))
            return false;
    }
    // The component takes dots per inch, and an inch is 0.0254 m: 2835 per metre gives about 72.
    // Without both values no resolution is set.
    if (image.metadata.xPixelsPerMetre > 0 && image.metadata.yPixelsPerMetre > 0)
        frame->SetResolution(image.metadata.xPixelsPerMetre * 0.0254, image.metadata.yPixelsPerMetre * 0.0254);
    UINT stride = 0;
    std::vector<uint8_t> rows = EncoderRows(image, bits, &stride);
    if (Failed(frame->WritePixels(static_cast<UINT>(image.height), stride, static_cast<UINT>(rows.size()), rows.data()),
               "cannot make the PNG", error) ||
        Failed(frame->Commit(), "cannot make the PNG", error) || Failed(encoder->Commit(), "cannot make the PNG", error))
        return false;
    // The memory block can be larger than what was written to it, so the file's length is taken
    // from Stat and not from the block.
    HGLOBAL global = nullptr;
    STATSTG stat = {};
    if (Failed(GetHGlobalFromStream(memory.get(), &global), "cannot make the PNG", error) ||
        Failed(memory->Stat(&stat, STATFLAG_NONAME), "cannot make the PNG", error))
        return false;
    const auto* data = static_cast<const uint8_t*>(GlobalLock(global));
    // Failed returns true for this code, so the result is false with the error text set.
    if (data == nullptr) return !Failed(E_OUTOFMEMORY, "cannot make the PNG", error);
    // Copied while the block is locked; it goes away with the stream on return.
    bytes->assign(data, data + stat.cbSize.QuadPart);
    GlobalUnlock(global);
    // Not every system's component writes colour chunks: they are added here.
    AddColourChunks(image.metadata, bytes);
    return true;
}

template <class Work>
bool WithFactory(std::string* error, Work work) {
    // Declared before the factory so that it is destroyed after it: every COM reference must be
    // released before CoUninitialize. `work` must therefore not keep the factory or anything made
    // from it.
    ComScope com;
    Com<IWICImagingFactory> factory;
    if (Failed(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(factory.out())),
               "the Windows Imaging Component is not available", error))
        return false;
    return work(factory.get());
}

}  // namespace

bool DecodePng(const std::vector<uint8_t>& bytes, Image* image, std::string* error) {
    // Decoded aside and moved over at the end, so a failure leaves the caller's image as it was.
    Image decoded;
    if (!WithFactory(error, [&](IWICImagingFactory* factory) { return Decode(factory, bytes, &decoded, error); }))
        return false;
    *image = std::move(decoded);
    return true;
}

namespace {

// The imaging component takes the image whole: the rows are gathered, and
// the file made and handed on at the end.
class WicPngWriter : public ImageWriter {
public:
    // The sink is only referred to and must outlive the writer.
    explicit WicPngWriter(ByteSink& sink) : sink_(sink) {}
    bool Begin(const Image& header, std::string*) override {
        // Row takes its length from this header, so Begin has to come first.
        image_ = header.Header();
        image_.pixels.reserve(header.rowBytes() * static_cast<size_t>(header.height));
        return true;
    }
    bool Row(const uint8_t* row, std::string*) override {
        // Rows are appended as they arrive, so they must come top row first, and all `height` of
        // them before End, which reads that many.
        image_.pixels.insert(image_.pixels.end(), row, row + image_.rowBytes());
        return true;
    }
    bool End(std::string* error) override {
        std::vector<uint8_t> bytes;
        if (!WithFactory(error, [&](IWICImagingFactory* factory) { return Encode(factory, image_, &bytes, error); }))
            return false;
        // The sink is first written to here, so a failed encoding leaves nothing in it.
        if (sink_.Write(bytes.data(), bytes.size())) return true;
        *error = "cannot write the image";
        return false;
    }

private:
    ByteSink& sink_;
    Image image_;
};

}  // namespace

std::unique_ptr<ImageWriter> MakePngWriter(ByteSink& sink) { return std::make_unique<WicPngWriter>(sink); }

}  // namespace tool
