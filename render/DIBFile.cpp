// BMP file images: reading (with the checks that keep a malformed file from
// being stored), writing, by path through the file prompt, through an
// archive, and from a Qt resource.
#include "render/Archive.h"
#include "render/DIB.h"
#include "render/DIBPal.h"
#include "render/File.h"

#include "platform/gdi/Prompts.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

static_assert(std::endian::native == std::endian::little,
              "BMP headers are read and written as little-endian memory images");

namespace {

constexpr std::uint16_t kBmpMagic = 0x4D42;  // "BM"
constexpr long long kFileHeaderBytes = sizeof(BITMAPFILEHEADER);
constexpr long long kInfoHeaderBytes = sizeof(BITMAPINFOHEADER);
constexpr long long kCoreHeaderBytes = sizeof(BITMAPCOREHEADER);
constexpr long long kDataOffset = kFileHeaderBytes + static_cast<long long>(sizeof(BITMAPINFO));
constexpr long long kMaxImageBytes = std::numeric_limits<int>::max();

bool ReadExact(CFile* file, void* buffer, long long count)
{
    return file->Read(buffer, count) == count;
}

// The info header after the file header, a core header converted to it;
// false when short or of another size. *headerBytes: its size in the file.
bool ReadInfoHeader(CFile* file, BITMAPINFOHEADER* header, long long* headerBytes)
{
    std::memset(header, 0, sizeof *header);
    std::uint32_t size = 0;
    if (!ReadExact(file, &size, sizeof size))
        return false;
    *headerBytes = size;
    if (size == kInfoHeaderBytes) {
        header->biSize = size;
        return ReadExact(file, reinterpret_cast<BYTE*>(header) + sizeof size,
                         kInfoHeaderBytes - static_cast<long long>(sizeof size));
    }
    if (size != kCoreHeaderBytes)
        return false;
    BITMAPCOREHEADER core{};
    core.bcSize = size;
    if (!ReadExact(file, reinterpret_cast<BYTE*>(&core) + sizeof size,
                   kCoreHeaderBytes - static_cast<long long>(sizeof size)))
        return false;
    header->biSize = static_cast<std::uint32_t>(kInfoHeaderBytes);
    header->biWidth = core.bcWidth;
    header->biHeight = core.bcHeight;
    header->biPlanes = core.bcPlanes;
    header->biBitCount = core.bcBitCount;
    return true;
}

// Bytes of pixel data the header declares (rows padded to 4 times the
// height), or -1 when the header is one this reader refuses.
long long DeclaredImageBytes(const BITMAPINFOHEADER& h)
{
    const int bits = h.biBitCount;
    const bool knownDepth = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24
        || bits == 32;
    if (!knownDepth || h.biCompression != BI_RGB || h.biWidth < 0 || h.biHeight < 0)
        return -1;
    // Rows without pixels (or pixels without rows) hold nothing but would
    // still be walked row by row.
    if ((h.biWidth == 0) != (h.biHeight == 0))
        return -1;
    const long long rowBytes = ((static_cast<long long>(h.biWidth) * bits + 31) / 32) * 4;
    if (rowBytes > kMaxImageBytes)
        return -1;
    const long long total = rowBytes * h.biHeight;
    return total > kMaxImageBytes ? -1 : total;
}

// Reads n colour entries from the file's position into info: RGBQUADs, or
// RGB triples for a core file.
bool ReadColorTable(CFile* file, int n, bool core, BITMAPINFO* info)
{
    if (!core)
        return ReadExact(file, info->bmiColors, 4LL * n);
    for (int i = 0; i < n; ++i) {
        BYTE triple[3];
        if (!ReadExact(file, triple, sizeof triple))
            return false;
        info->bmiColors[i] = RGBQUAD{triple[0], triple[1], triple[2], 0};
    }
    return true;
}

// The filter of the open and save prompts.
std::vector<std::pair<QString, QString>> ImageFilters()
{
    return {{QStringLiteral("Image files (*.DIB, *.BMP)"), QStringLiteral("*.DIB;*.BMP")},
            {QStringLiteral("All files (*.*)"), QStringLiteral("*.*")}};
}

// path, or when path is null or empty the answer of a prompt for an existing
// file to read (open) or a file to write; an empty string when the prompt was
// cancelled.
QString ChoosePath(const char* path, bool open)
{
    if (path != nullptr && *path != '\0')
        return QFile::decodeName(path);
    CFileDialogRequest request;
    request.m_filters = ImageFilters();
    request.m_open = open;
    request.m_mustExist = open;
    return PromptForFile(request).value_or(QString());
}

}  // namespace

BOOL CDIB::ReadFrom(CFile* file)
{
    if (file == nullptr)
        return FALSE;
    const long long start = file->GetPosition();
    const long long length = file->GetLength();
    BITMAPFILEHEADER fh{};
    if (start < 0 || length < start || !ReadExact(file, &fh, kFileHeaderBytes) || fh.bfType != kBmpMagic)
        return FALSE;
    BITMAPINFOHEADER header{};
    long long headerBytes = 0;
    if (!ReadInfoHeader(file, &header, &headerBytes))
        return FALSE;
    const int n = ColorTableEntries(&header);
    const long long declared = DeclaredImageBytes(header);
    // The pixel data lies after the headers, within the file, and holds at
    // least the rows the header declares.
    const long long offBits = fh.bfOffBits;
    const long long imageBytes = static_cast<long long>(fh.bfSize) - offBits;
    if (n > 256 || declared < 0 || offBits < kFileHeaderBytes + headerBytes || imageBytes < declared
        || imageBytes > length - start - offBits)
        return FALSE;

    std::unique_ptr<BITMAPINFO> info(new (std::nothrow) BITMAPINFO{});
    if (!info)
        return FALSE;
    info->bmiHeader = header;
    if (!ReadColorTable(file, n, headerBytes == kCoreHeaderBytes, info.get()))
        return FALSE;
    std::unique_ptr<BYTE[]> bits(new (std::nothrow) BYTE[static_cast<std::size_t>(imageBytes)]);
    if (!bits || !file->Seek(start + offBits) || !ReadExact(file, bits.get(), imageBytes))
        return FALSE;
    Attach(info.release(), bits.release(), true);
    return TRUE;
}

BOOL CDIB::WriteTo(CFile* file)
{
    if (file == nullptr || m_pInfo == nullptr || m_pBits == nullptr)
        return FALSE;
    const long long imageBytes = static_cast<long long>(GetRowBytes()) * GetHeight();
    if (imageBytes < 0 || imageBytes > std::numeric_limits<std::uint32_t>::max() - kDataOffset)
        return FALSE;
    BITMAPFILEHEADER fh{};
    fh.bfType = kBmpMagic;
    fh.bfSize = static_cast<std::uint32_t>(imageBytes + kDataOffset);
    fh.bfOffBits = static_cast<std::uint32_t>(kDataOffset);
    const bool ok = file->Write(&fh, kFileHeaderBytes) && file->Write(m_pInfo, sizeof(BITMAPINFO))
        && file->Write(m_pBits, imageBytes) && file->Flush();
    return ok ? TRUE : FALSE;
}

BOOL CDIB::LoadFromPath(const char* path)
{
    const QString chosen = ChoosePath(path, true);
    CFile file;
    if (chosen.isEmpty() || !file.Open(chosen, CFile::modeRead))
        return FALSE;
    const BOOL ok = ReadFrom(&file);
    file.Close();
    return ok;
}

BOOL CDIB::SaveToPath(const char* path)
{
    const QString chosen = ChoosePath(path, false);
    if (chosen.isEmpty())
        return FALSE;
    CFile file;
    if (!file.Open(chosen, CFile::modeCreate | CFile::modeReadWrite)) {
        ShowMessage(QStringLiteral("Failed to open file"));
        return FALSE;
    }
    const BOOL written = WriteTo(&file);
    // Data the file still buffers can fail to reach the disk at close.
    const bool closed = file.Close();
    if (!written || !closed) {
        ShowMessage(QStringLiteral("Failed to save file"));
        return FALSE;
    }
    return TRUE;
}

void CDIB::Serialize(CArchive& ar)
{
    ar.Flush();
    const BOOL ok = ar.IsLoading() ? ReadFrom(ar.GetFile()) : WriteTo(ar.GetFile());
    if (!ok)
        ar.SetFailed();
}

BOOL CDIB::LoadFromResource(unsigned int id)
{
    QFile resource(QStringLiteral(":/DIB/%1").arg(id));
    if (!resource.open(QIODevice::ReadOnly))
        return FALSE;
    const QByteArray bytes = resource.readAll();
    CMemoryFile image(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return CDIB::ReadFrom(&image);
}

BOOL CDIBSurface::LoadFromPath(const char* path)
{
    CDIB picture;
    CDIBPal palette;
    if (!picture.LoadFromPath(path) || !palette.CreateFromDIB(&picture)
        || !Create(picture.GetWidth(), picture.GetHeight(), &palette))
        return FALSE;
    // The palette dies with this call: the surface keeps its colours in the
    // colour table, not a pointer to it.
    m_hPalette = nullptr;
    // Surfaces here are true-colour, so the picture goes in through its
    // colour table rather than byte by byte.
    picture.Draw(GetMemDC(), 0, 0);
    GetMemDC()->Flush();
    return TRUE;
}
