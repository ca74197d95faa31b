#include "einvoice/jbig2_image.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <jbig2.h>
// jbig2.h defines `inline` away where it is not a macro; C++ needs the keyword.
#undef inline

namespace jbig2_image {

namespace {

// An allocator that refuses to go past a byte budget, so a page header that
// promises a huge page costs nothing: the decoder fails its allocation.
struct Budget
{
    Jbig2Allocator base;
    size_t left;
};

// Each block carries its size in front, so free and realloc can give it back.
constexpr size_t kHeader = alignof(std::max_align_t);

void* budgetAlloc(Jbig2Allocator* a, size_t size)
{
    auto* budget = reinterpret_cast<Budget*>(a);
    if (size > budget->left)
        return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (!block)
        return nullptr;
    std::memcpy(block, &size, sizeof size);
    budget->left -= size;
    return block + kHeader;
}

void budgetFree(Jbig2Allocator* a, void* p)
{
    if (!p)
        return;
    auto* block = static_cast<unsigned char*>(p) - kHeader;
    size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    reinterpret_cast<Budget*>(a)->left += size;
    std::free(block);
}

void* budgetRealloc(Jbig2Allocator* a, void* p, size_t size)
{
    if (!p)
        return budgetAlloc(a, size);
    size_t old = 0;
    std::memcpy(&old, static_cast<unsigned char*>(p) - kHeader, sizeof old);
    void* fresh = budgetAlloc(a, size);
    if (!fresh)
        return nullptr;
    std::memcpy(fresh, p, old < size ? old : size);
    budgetFree(a, p);
    return fresh;
}

// The decoder's messages are not the user's: a file that fails is a file
// without a readable picture.
void quiet(void*, const char*, Jbig2Severity, uint32_t) {}

QImage decode(const QByteArray& bytes, Jbig2Options options, double pixelsLeft)
{
    // The page's bits and about as much again for the decoder's own work.
    Budget budget{{budgetAlloc, budgetFree, budgetRealloc},
                  static_cast<size_t>(pixelsLeft / 8 * 2) + (1u << 20)};
    Jbig2Ctx* ctx = jbig2_ctx_new(&budget.base, options, nullptr, quiet, nullptr);
    if (!ctx)
        return {};
    QImage picture;
    if (jbig2_data_in(ctx, reinterpret_cast<const unsigned char*>(bytes.constData()),
                      static_cast<size_t>(bytes.size())) >= 0) {
        Jbig2Image* page = jbig2_page_out(ctx);
        if (!page && jbig2_complete_page(ctx) >= 0) // a stream without its end-of-page
            page = jbig2_page_out(ctx);
        if (page && page->width > 0 && page->height > 0 &&
            double(page->width) * page->height <= pixelsLeft) {
            picture = QImage(static_cast<int>(page->width), static_cast<int>(page->height),
                             QImage::Format_Mono);
            picture.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)}); // a set bit is black
            const auto rowBytes = static_cast<size_t>((page->width + 7) / 8);
            for (uint32_t y = 0; y < page->height; ++y)
                std::memcpy(picture.scanLine(static_cast<int>(y)), page->data + y * page->stride,
                            rowBytes);
        }
        if (page)
            jbig2_release_page(ctx, page);
    }
    jbig2_ctx_free(ctx);
    return picture;
}

constexpr char kFileHeader[] = "\x97JB2\r\n\x1a\n";

} // namespace

QImage read(const QByteArray& bytes, double pixelsLeft)
{
    if (bytes.startsWith(QByteArray::fromRawData(kFileHeader, sizeof kFileHeader - 1)))
        return decode(bytes, Jbig2Options{}, pixelsLeft);
    return decode(bytes, JBIG2_OPTIONS_EMBEDDED, pixelsLeft);
}

} // namespace jbig2_image
