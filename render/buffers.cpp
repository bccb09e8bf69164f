// Vertex and index buffers and the indexed draw: the memory a model too large to hand over a
// face at a time lives in, and triangle lists drawn from it with the index range checked once.

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "render/device.h"
#include "render/draw_queue.h"
#include "render/rasterizer.h"

namespace {

// Has to stay a power of two, since Map_Big_Buffer rounds addresses with a bit mask made from it.
constexpr std::size_t Huge_Page = std::size_t{2} << 20;
constexpr std::size_t Small_Page = std::size_t{4} << 10;

// Rounds up to whole 4 KiB pages: 1,048,577 bytes become 1,052,672, and an exact multiple stays as
// it is. Mapping and unmapping both take their length from here, so the two agree.
std::size_t Mapped_Bytes(std::size_t bytes) {
    return (bytes + Small_Page - 1) / Small_Page * Small_Page;
}

// A mapping of its own, starting on a 2 MiB boundary so that every whole huge page of it can be
// one; the slack mapped for the alignment is given back at once.
void* Map_Big_Buffer(std::size_t bytes) {
    const std::size_t size = Mapped_Bytes(bytes);
    // The extra 2 MiB guarantees a 2 MiB boundary with `size` bytes after it, wherever the kernel
    // places the mapping.
    void* raw = ::mmap(nullptr, size + Huge_Page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    // Rounds up to the next boundary: a start of 0x7f0000201000 gives 0x7f0000400000, so 0x1FF000
    // bytes go back in front and 0x1000 behind. The test before the first munmap matters because a
    // start already on the boundary leaves a length of zero, which munmap refuses.
    const std::uintptr_t aligned = (start + Huge_Page - 1) & ~std::uintptr_t(Huge_Page - 1);
    if (aligned > start) ::munmap(raw, aligned - start);
    if (const std::size_t tail = start + size + Huge_Page - (aligned + size); tail > 0)
        ::munmap(reinterpret_cast<void*>(aligned + size), tail);
    // Only the whole huge pages are advised: a 5 MiB buffer gets the advice for its first 4 MiB,
    // one under 2 MiB for none. The result is ignored because a refusal just leaves ordinary
    // pages.
    if (size >= Huge_Page) ::madvise(reinterpret_cast<void*>(aligned), size / Huge_Page * Huge_Page, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

// The vertex buffers' write stamps, never the same twice in a process.
std::atomic<std::uint64_t> Next_Writes{1};

// Relaxed order is enough: the stamp has only to be unique, and no other memory is published
// through it.
std::uint64_t New_Writes() {
    return Next_Writes.fetch_add(1, std::memory_order_relaxed);
}

constexpr std::uint32_t Known_Usage = D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC;
constexpr std::uint32_t Known_Lock_Flags = D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE | D3DLOCK_READONLY;

// The lengths accepted are non-zero whole numbers of records, so 10 bytes of 4-byte indices are
// refused. Refusing zero also means Unlock has at least one index to measure.
bool Valid_Buffer(std::uint32_t length, std::uint32_t usage, std::int32_t pool, std::uint32_t record) {
    if (length == 0 || length > Max_Buffer_Bytes || length % record != 0) return false;
    return (usage & ~Known_Usage) == 0 && (pool == D3DPOOL_DEFAULT || pool == D3DPOOL_MANAGED);
}

// Allocates `count` records, or Err_Out_Of_Memory.
template <class Buffer, class Records>
std::int32_t Make_Buffer(std::size_t count, Records Buffer::*records,
                         std::unique_ptr<Buffer, Buffer_Release>& out) {
    try {
        // The buffer is built in a local owner and moved to `out` only once its records exist, so
        // a failed allocation leaves the caller's pointer untouched.
        std::unique_ptr<Buffer, Buffer_Release> buffer(new Buffer{});
        (buffer.get()->*records).resize(count);
        out = std::move(buffer);
    } catch (const std::bad_alloc&) {
        return Err_Out_Of_Memory;
    }
    return D3D_OK;
}

// The bytes offset..offset + size (size 0: to the end) of a buffer of `bytes`, whole records only.
template <class Records>
std::int32_t Lock_Records(Records& records, bool& locked, std::uint32_t offset, std::uint32_t size,
                          void** data, std::uint32_t flags) {
    using Record = typename Records::value_type;
    const std::uint64_t bytes = std::uint64_t(records.size()) * sizeof(Record);
    // Summed in 64 bits: offset 0xFFFFFFF0 plus size 0x20 would wrap to 0x10 in 32 bits and pass
    // the bounds test.
    const std::uint64_t end = size == 0 ? bytes : std::uint64_t(offset) + size;
    if (data == nullptr || locked || (flags & ~Known_Lock_Flags) != 0) return D3DERR_INVALIDCALL;
    // For a 40-byte index buffer, offset 8 with size 0 gives bytes 8 to 40, records 2 to 9. Offset
    // 40 with size 0 is refused as an empty range.
    if (offset % sizeof(Record) != 0 || end % sizeof(Record) != 0 || offset >= end || end > bytes)
        return D3DERR_INVALIDCALL;
    *data = records.data() + offset / sizeof(Record);
    // Set only after the checks, so a refused lock needs no Unlock and does not disturb one
    // already held.
    locked = true;
    return D3D_OK;
}

// The vertices a draw may name: the stream's records from base + min_index on, num_vertices of them.
bool Vertex_Range_Inside(const IDirect3DDevice8& device, std::uint32_t min_index,
                         std::uint32_t num_vertices) {
    // Base 100, min_index 5 and 10 vertices need at least 115 records. Stream0 is dereferenced
    // here, so the caller must have ruled out null.
    const std::uint64_t end = std::uint64_t(device.Base_Vertex_Index) + min_index + num_vertices;
    return num_vertices > 0 && end <= device.Stream0->Vertices.size();
}

// Whether every index of the draw lies in min_index..min_index + num_vertices - 1: at once from
// the smallest and largest index of the whole buffer when they fit, else by one pass over the
// draw's own indices.
bool Indices_Inside(const IDirect3DIndexBuffer8& buffer, std::size_t first, std::size_t count,
                    std::uint32_t min_index, std::uint32_t num_vertices) {
    // Needs a non-empty range inside the buffer, as the results of minmax_element are
    // dereferenced. With a buffer spanning 0 to 999, a draw naming vertices 0 to 999 passes at
    // once, while one naming 500 to 599 has its own indices scanned.
    const std::uint64_t end = std::uint64_t(min_index) + num_vertices;
    if (buffer.Min_Index >= min_index && buffer.Max_Index < end) return true;
    const auto [lo, hi] = std::minmax_element(buffer.Indices.begin() + std::ptrdiff_t(first),
                                              buffer.Indices.begin() + std::ptrdiff_t(first + count));
    return *lo >= min_index && *hi < end;
}

}  // namespace

void* Allocate_Buffer_Memory(std::size_t bytes) {
    if (bytes >= Big_Buffer_Bytes) return Map_Big_Buffer(bytes);
    // Zero bytes are asked for as one, so a null from calloc can only mean failure.
    void* memory = std::calloc(std::max<std::size_t>(bytes, 1), 1);
    if (memory == nullptr) throw std::bad_alloc();
    return memory;
}

// `bytes` must be the size given at allocation, because it alone decides between munmap and free.
void Free_Buffer_Memory(void* memory, std::size_t bytes) {
    if (memory == nullptr) return;
    if (bytes >= Big_Buffer_Bytes)
        ::munmap(memory, Mapped_Bytes(bytes));
    else
        std::free(memory);
}

void Buffer_Release::operator()(IDirect3DVertexBuffer8* buffer) const {
    delete buffer;
}

void Buffer_Release::operator()(IDirect3DIndexBuffer8* buffer) const {
    delete buffer;
}

std::int32_t CreateVertexBuffer(IDirect3DDevice8&, std::uint32_t length, std::uint32_t usage,
                                std::uint32_t fvf, std::int32_t pool, Vertex_Buffer_Ptr& buffer) {
    if (fvf != Lit_Vertex_Format || !Valid_Buffer(length, usage, pool, sizeof(Lit_Vertex)))
        return D3DERR_INVALIDCALL;
    const std::int32_t r = Make_Buffer(length / sizeof(Lit_Vertex), &IDirect3DVertexBuffer8::Vertices, buffer);
    // Stamped only on success; after a failure `buffer` may still be null.
    if (r == D3D_OK) buffer->Writes = New_Writes();
    return r;
}

std::int32_t CreateIndexBuffer(IDirect3DDevice8&, std::uint32_t length, std::uint32_t usage,
                               std::int32_t format, std::int32_t pool, Index_Buffer_Ptr& buffer) {
    if (format != D3DFMT_INDEX32 || !Valid_Buffer(length, usage, pool, sizeof(std::uint32_t)))
        return D3DERR_INVALIDCALL;
    return Make_Buffer(length / sizeof(std::uint32_t), &IDirect3DIndexBuffer8::Indices, buffer);
}

// Whatever is written under the lock is new to every snapped corner of the buffer's.
std::int32_t Lock(IDirect3DVertexBuffer8& buffer, std::uint32_t offset, std::uint32_t size, void** data,
                  std::uint32_t flags) {
    const std::int32_t r = Lock_Records(buffer.Vertices, buffer.Locked, offset, size, data, flags);
    // Read-only locks take a new stamp too; a refused lock keeps the old one.
    if (r == D3D_OK) buffer.Writes = New_Writes();
    return r;
}

std::int32_t Lock(IDirect3DIndexBuffer8& buffer, std::uint32_t offset, std::uint32_t size, void** data,
                  std::uint32_t flags) {
    const std::int32_t r = Lock_Records(buffer.Indices, buffer.Locked, offset, size, data, flags);
    // Kept for Unlock, which does not see the flags. A refused second lock must not change it, or
    // the first lock's writes could go unmeasured.
    if (r == D3D_OK) buffer.Read_Only = (flags & D3DLOCK_READONLY) != 0;
    return r;
}

std::int32_t Unlock(IDirect3DVertexBuffer8& buffer) {
    if (!buffer.Locked) return D3DERR_INVALIDCALL;
    buffer.Locked = false;
    return D3D_OK;
}

std::int32_t Unlock(IDirect3DIndexBuffer8& buffer) {
    if (!buffer.Locked) return D3DERR_INVALIDCALL;
    buffer.Locked = false;
    if (buffer.Read_Only) return D3D_OK;  // nothing written: the range found before still holds
    // The whole buffer is scanned, not just the locked part, because a partial write may have
    // replaced the old smallest or largest index. Each writing lock therefore costs one full pass.
    const auto [lo, hi] = std::minmax_element(buffer.Indices.begin(), buffer.Indices.end());
    buffer.Min_Index = *lo, buffer.Max_Index = *hi;
    return D3D_OK;
}

std::int32_t SetStreamSource(IDirect3DDevice8& device, std::uint32_t stream, IDirect3DVertexBuffer8* buffer,
                             std::uint32_t stride) {
    // A null buffer unbinds the stream, whatever the stride.
    if (stream != 0 || (buffer != nullptr && stride != sizeof(Lit_Vertex))) return D3DERR_INVALIDCALL;
    device.Stream0 = buffer;
    return D3D_OK;
}

std::int32_t SetIndices(IDirect3DDevice8& device, IDirect3DIndexBuffer8* buffer,
                        std::uint32_t base_vertex_index) {
    // Nothing is checked here: DrawIndexedPrimitive refuses a null buffer and tests the base
    // against the vertex buffer bound at that time.
    device.Indices = buffer;
    device.Base_Vertex_Index = base_vertex_index;
    return D3D_OK;
}

std::int32_t DrawIndexedPrimitive(IDirect3DDevice8& device, std::int32_t primitive_type,
                                  std::uint32_t min_index, std::uint32_t num_vertices,
                                  std::uint32_t start_index, std::uint32_t primitive_count) {
    if (!device.In_Scene || device.Vertex_Format != Lit_Vertex_Format) return D3DERR_INVALIDCALL;
    if (primitive_type != D3DPT_TRIANGLELIST || device.Stream0 == nullptr || device.Indices == nullptr)
        return D3DERR_INVALIDCALL;
    const IDirect3DVertexBuffer8& vertices = *device.Stream0;
    const IDirect3DIndexBuffer8& indices = *device.Indices;
    // While the index buffer is locked for writing, its Min_Index and Max_Index may not match its
    // contents; Unlock renews them.
    if (vertices.Locked || indices.Locked) return D3DERR_INVALIDCALL;
    // Returning here also keeps an empty range away from Indices_Inside.
    if (primitive_count == 0) return D3D_OK;
    // In 32 bits, 1,431,655,766 triangles would wrap to a count of 2 and pass the next test.
    const std::uint64_t count = std::uint64_t(primitive_count) * 3;
    if (std::uint64_t(start_index) + count > indices.Indices.size()) return D3DERR_INVALIDCALL;
    // Together these tests put each base[index] read below inside the vertex buffer, so the
    // drawing loop needs no checks of its own. The index range has to be proved first, since
    // Indices_Inside may read it.
    if (!Vertex_Range_Inside(device, min_index, num_vertices) ||
        !Indices_Inside(indices, start_index, std::size_t(count), min_index, num_vertices))
        return D3DERR_INVALIDCALL;
    if (!Device_Exposed(device)) return D3D_OK;  // a lost device accepts draws and discards them
    const Lit_Vertex* base = vertices.Vertices.data() + device.Base_Vertex_Index;
    const std::uint32_t* index = indices.Indices.data() + start_index;
    if (device.Queue) {
        // The queue gets the whole vertex array with the base apart, where the direct loop adds
        // the base to its pointer. The stamp tells it which contents these are.
        const List_Source source{vertices.Vertices.data(), vertices.Vertices.size(), device.Base_Vertex_Index,
                                 vertices.Writes};
        device.Drawn += Draw_List(*device.Queue, device.Target, device.Stage0, Current_Depth_Test(device),
                                  device.Render_States[D3DRS_SHADEMODE] == D3DSHADE_FLAT, source, min_index,
                                  std::uint64_t(min_index) + num_vertices, index, primitive_count);
        return D3D_OK;
    }
    for (std::uint32_t i = 0; i < primitive_count; ++i, index += 3)
        Draw_Device_Triangle(device, base[index[0]], base[index[1]], base[index[2]]);
    return D3D_OK;
}

void Share_Buffer_Device_Work(IDirect3DDevice8& device, IDirect3DVertexBuffer8& buffer, std::uint64_t count,
                              void (*piece)(void*, std::uint64_t, std::uint64_t, Buffer_Writes&), void* context) {
    if (count == 0) return;
    // Snapping alongside the writes needs both a queue and a held lock, whose stamp is passed on
    // below. Otherwise the pieces run plainly with an empty Buffer_Writes.
    if (!device.Queue || !buffer.Locked) {
        // Share_Device_Work's callback has no Buffer_Writes argument, so the piece and its context
        // travel in this struct. It lives on this stack frame, so the pieces must be finished when
        // that call returns.
        struct Plain {
            void (*Piece)(void*, std::uint64_t, std::uint64_t, Buffer_Writes&);
            void* Context;
        } plain{piece, context};
        Share_Device_Work(device, count,
                          [](void* c, std::uint64_t first, std::uint64_t end) {
                              // Made afresh for each piece, so pieces running at once share no
                              // state through it.
                              Buffer_Writes none{nullptr, 0};
                              const Plain& p = *static_cast<const Plain*>(c);
                              p.Piece(p.Context, first, end, none);
                          },
                          &plain);
        return;
    }
    const List_Source source{buffer.Vertices.data(), buffer.Vertices.size(), 0, buffer.Writes};
    Share_Out_Snapping(*device.Queue, device.Target, device.Stage0 != nullptr, Current_Depth_Test(device), source,
                       count, piece, context);
}

void Wrote(Buffer_Writes& writes, std::uint64_t first, std::uint64_t end) {
    Wrote_Records(writes, first, end);
}

// Without a queue the whole range is one call on the calling thread: a count of 1000 gives
// piece(context, 0, 1000), with the end exclusive. A piece must therefore not depend on how the
// range is split.
void Share_Device_Work(IDirect3DDevice8& device, std::uint64_t count, void (*piece)(void*, std::uint64_t, std::uint64_t),
                       void* context) {
    if (count == 0) return;
    if (device.Queue)
        Share_Out(*device.Queue, count, piece, context);
    else
        piece(context, 0, count);
}
