// The compiled module's resources as the system reads them: dialog template
// 101 field by field (styles, ids, positions, sizes, texts, font, tab order)
// and the version resource's product name and version.
#include "tests/support/module_fixture.h"

#include <windows.h>

#include <cstring>
#include <ios>
#include <string>
#include <vector>

namespace {

// A reader of the packed 16-bit words of a dialog template.
class TemplateReader {
public:
    // The bytes are borrowed, not copied, so they must outlive the reader.
    TemplateReader(const void* data, size_t size) : base_(static_cast<const uint8_t*>(data)), size_(size) {}

    bool ok() const { return ok_; }
    // A read past the end gives 0 and clears ok_, so a caller can read a whole run of fields and
    // ask ok() once afterwards.
    uint16_t Word() {
        uint16_t value = 0;
        Copy(&value, 2);
        return value;
    }
    uint32_t Dword() {
        uint32_t value = 0;
        Copy(&value, 4);
        return value;
    }
    int16_t Short() { return static_cast<int16_t>(Word()); }
    // A NUL-terminated UTF-16 string, kept as text when it is ASCII.
    std::string Text() {
        std::string text;
        // A failed read gives 0 and clears ok_, so text cut off by the end of the data ends the
        // loop too. A unit from 0x80 up becomes one '?', which keeps the length.
        for (uint16_t c = Word(); ok_ && c != 0; c = Word()) text += c < 0x80 ? static_cast<char>(c) : '?';
        return text;
    }
    // A name or an ordinal: 0 for none, "#n" for ordinal n, else the name.
    std::string NameOrOrdinal() {
        uint16_t first = Word();
        if (first == 0) return "";
        if (first == 0xFFFF) return "#" + std::to_string(Word());
        // The word just read was the first character of a name, so step back and let Text read it
        // again. A failed read cannot get here: it gives 0 and has returned above.
        at_ -= 2;
        return Text();
    }
    // Rounds up to a multiple of 4 counted from the start of the template, not from the memory
    // address: 18 becomes 20, and 20 stays 20.
    void AlignToDword() { at_ = (at_ + 3) & ~size_t{3}; }
    // Moves without a bounds check; Copy tests the position at the next read.
    void Skip(size_t bytes) { at_ += bytes; }

private:
    void Copy(void* out, size_t bytes) {
        // Failure is sticky: after one read that would pass the end, the position stays put and
        // later reads fail too, even a shorter one that would still fit.
        if (!ok_ || at_ + bytes > size_) {
            ok_ = false;
            return;
        }
        std::memcpy(out, base_ + at_, bytes);
        at_ += bytes;
    }

    const uint8_t* base_;
    size_t size_;
    size_t at_ = 0;
    bool ok_ = true;
};

struct Item {
    uint32_t style, exStyle;
    int16_t x, y, cx, cy;
    uint16_t id;
    // Both are in NameOrOrdinal's form: "#128" is ordinal 128, and an empty string means none.
    std::string className, text;
};

struct Dialog {
    uint32_t style = 0, exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::string menu, className, caption, font;
    uint16_t pointSize = 0;
    std::vector<Item> items;
};

// The data carries no field names, so the order of the reads is the format: moving or dropping one
// shifts everything after it. On false, *dialog holds whatever was read before the end was hit,
// with zeros after it. Bytes left over after the last item are not looked at.
bool Parse(const void* data, size_t size, Dialog* dialog) {
    TemplateReader in(data, size);
    dialog->style = in.Dword();
    dialog->exStyle = in.Dword();
    uint16_t count = in.Word();
    dialog->x = in.Short();
    dialog->y = in.Short();
    dialog->cx = in.Short();
    dialog->cy = in.Short();
    dialog->menu = in.NameOrOrdinal();
    dialog->className = in.NameOrOrdinal();
    dialog->caption = in.Text();
    // The point size and font name are present only with this style bit. Reading them without it
    // would take the first item's bytes for text.
    if (dialog->style & DS_SETFONT) {
        dialog->pointSize = in.Word();
        dialog->font = in.Text();
    }
    // The count comes from the data itself, so a failed read also ends the loop; otherwise a bad
    // count could add up to 65535 empty items.
    for (uint16_t i = 0; i < count && in.ok(); ++i) {
        // Items start on a 4-byte boundary, while the strings before them can end on any even
        // offset.
        in.AlignToDword();
        Item item{};
        item.style = in.Dword();
        item.exStyle = in.Dword();
        item.x = in.Short();
        item.y = in.Short();
        item.cx = in.Short();
        item.cy = in.Short();
        item.id = in.Word();
        item.className = in.NameOrOrdinal();
        item.text = in.NameOrOrdinal();
        in.Skip(in.Word());  // creation data
        dialog->items.push_back(item);
    }
    return in.ok();
}

// The module mapped as data: its resources without running its code.
struct ModuleData {
    // Resource pointers taken from this mapping are good only while the object lives.
    HMODULE module = LoadLibraryExA(testing::TheModule().path().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ~ModuleData() {
        if (module != nullptr) FreeLibrary(module);
    }
};

std::string VersionString(const std::vector<char>& info, const char* name) {
    char* value = nullptr;
    UINT length = 0;
    // Only the string table 040904B0 is searched, so a string stored under another table comes
    // back as "(none)".
    std::string path = std::string("\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueA(info.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) || value == nullptr)
        return "(none)";
    return std::string(value);
}

}  // namespace

TEST_CASE("dialog template 101 is the BMP Options dialog, field by field") {
    ModuleData data;
    REQUIRE(data.module != nullptr);
    HRSRC found = FindResourceA(data.module, MAKEINTRESOURCEA(101), MAKEINTRESOURCEA(5));  // RT_DIALOG
    REQUIRE(found != nullptr);
    HGLOBAL loaded = LoadResource(data.module, found);
    REQUIRE(loaded != nullptr);
    Dialog dialog;
    // The resource's own size is the reader's limit, so a truncated template fails here instead of
    // being read beyond its end.
    REQUIRE(Parse(LockResource(loaded), SizeofResource(data.module, found), &dialog));

    CHECK(dialog.style == 0x80C800C0u);
    CHECK(dialog.exStyle == 0);
    CHECK(dialog.x == 0);
    CHECK(dialog.y == 0);
    CHECK(dialog.cx == 153);
    CHECK(dialog.cy == 87);
    CHECK(dialog.menu == "");
    CHECK(dialog.className == "");
    CHECK(dialog.caption == "BMP Options");
    CHECK(dialog.pointSize == 8);
    CHECK(dialog.font == "MS Sans Serif");

    // In tab order; #128 is the system's button class, #130 its static class.
    const Item want[] = {
        {0x50030001u, 0, 35, 66, 50, 14, 1, "#128", "OK"},
        {0x50010000u, 0, 90, 66, 50, 14, 2, "#128", "Cancel"},
        {0x50020009u, 0, 51, 7, 89, 10, 1000, "#128", "8-Bit Uncompressed"},
        {0x50000009u, 0, 51, 18, 89, 10, 1001, "#128", "8-Bit Compressed"},
        {0x50000009u, 0, 51, 28, 89, 10, 1002, "#128", "16-Bit"},
        {0x50000009u, 0, 51, 39, 89, 10, 1003, "#128", "24-Bit"},
        {0x50000009u, 0, 51, 50, 89, 10, 1004, "#128", "32-Bit with Alpha"},
        {0x50020000u, 0, 7, 7, 42, 8, 0xFFFF, "#130", "Color Depth:"},
    };
    // The loop indexes both arrays up to 8, so the count must hold first. The order counts as
    // well: the group bit 0x20000 on the first radio button and again on the label makes the five
    // radio buttons between them one group.
    REQUIRE(dialog.items.size() == 8);
    for (size_t i = 0; i < 8; ++i) {
        const Item& have = dialog.items[i];
        const Item& w = want[i];
        CAPTURE(w.text);
        CHECK_MESSAGE(have.style == w.style, "have style 0x" << std::hex << have.style << ", want 0x" << w.style);
        CHECK(have.exStyle == w.exStyle);
        CHECK(have.id == w.id);
        CHECK(have.className == w.className);
        CHECK(have.text == w.text);
        CHECK_MESSAGE((have.x == w.x && have.y == w.y && have.cx == w.cx && have.cy == w.cy),
                      "have " << have.x << "," << have.y << " " << have.cx << "x" << have.cy);
    }
}

TEST_CASE("the version resource names the product and its version, and nothing else") {
    const std::string path = testing::TheModule().path();
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    REQUIRE(size > 0);
    std::vector<char> info(size);
    REQUIRE(GetFileVersionInfoA(path.c_str(), 0, size, info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The pointer leads into info, which has to stay alive and unchanged while fixed is used.
    REQUIRE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    REQUIRE(fixed != nullptr);
    CHECK(fixed->dwSignature == 0xFEEF04BDu);
    // Major goes in the high 16 bits and minor in the low ones, so 1.2 would be 0x00010002.
    CHECK(fixed->dwFileVersionMS == ((BMP_EXPECTED_MAJOR << 16) | BMP_EXPECTED_MINOR));
    // The patch number takes the high half, and the low half must be 0: patch 3 would be
    // 0x00030000.
    CHECK(fixed->dwFileVersionLS == (BMP_EXPECTED_PATCH << 16));
    CHECK(fixed->dwProductVersionMS == fixed->dwFileVersionMS);
    CHECK(fixed->dwProductVersionLS == fixed->dwFileVersionLS);
    CHECK(fixed->dwFileType == VFT_DLL);

    CHECK(VersionString(info, "ProductName") == "BMP codec");
    CHECK(VersionString(info, "ProductVersion") == BMP_EXPECTED_VERSION);
    CHECK(VersionString(info, "FileVersion") == BMP_EXPECTED_VERSION);
    CHECK(VersionString(info, "OriginalFilename") == "bmpcodec.dll");
    for (const char* absent : {"CompanyName", "LegalCopyright", "LegalTrademarks", "Comments"}) {
        CAPTURE(absent);
        CHECK(VersionString(info, absent) == "(none)");
    }
}
